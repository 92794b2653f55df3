// What each method of the "app/desktop" channel reads from its arguments:
// entries that are missing or of another kind take their defaults. The typed
// lookups they are built on come first.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/encodable_lookup.h"
#include "bridge/method_arguments.h"
#include "encodable_literals.h"

namespace {

// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;

// Text beyond ASCII, as the channel carries it and as Windows takes it.
constexpr char kCyrillicUtf8[] = "\xD0\x9A\xD0\xB5\xD1\x81\xD1\x82\xD1\x80\xD0\xB0 \xC3\xBC";
// The same text as kCyrillicUtf8, so each case can check the UTF-8 to UTF-16 conversion.
constexpr wchar_t kCyrillicUtf16[] = L"\u041a\u0435\u0441\u0442\u0440\u0430 \u00fc";

// One entry of each value kind, plus an int32 key and a list key. It is built once, and every case
// looks up in the same map.
const EncodableMap& SampleMap() {
  static const EncodableMap map{
      {EncodableValue("title"), EncodableValue("Kestrane")},
      {EncodableValue("on"), EncodableValue(true)},
      {EncodableValue("off"), EncodableValue(false)},
      {EncodableValue("one"), EncodableValue(int32_t{1})},
      {EncodableValue("big"), EncodableValue(int64_t{1})},
      {EncodableValue("ratio"), EncodableValue(1.5)},
      {EncodableValue("bytes"), EncodableValue(std::vector<uint8_t>{1})},
      {EncodableValue("none"), EncodableValue()},
      {EncodableValue("nested"), EncodableValue(EncodableMap{})},
      {EncodableValue("items"), EncodableValue(EncodableList{EncodableValue(1), "a"})},
      {EncodableValue(int32_t{5}), EncodableValue("five")},
      {EncodableValue(EncodableList{"key"}), EncodableValue("list key")},
  };
  return map;
}

// Expected results of the three lookups for a key; nullopt where the lookup must find nothing.
struct LookupCase {
  const char* key;
  std::optional<std::string> string;
  std::optional<bool> boolean;
  std::optional<EncodableList> list;
};

// The key must match a string key exactly, case included, and the value must hold exactly the
// requested alternative. So int32 1 is no bool, null is nothing, and the int32 key 5 and the list
// key are not found by "5" or "key".
TEST(BridgeMethodArgumentsTest, LookupFindsOnlyTheExactAlternativeUnderAStringKey) {
  const LookupCase cases[] = {
      {"title", "Kestrane", std::nullopt, std::nullopt},
      {"on", std::nullopt, true, std::nullopt},
      {"off", std::nullopt, false, std::nullopt},
      {"items", std::nullopt, std::nullopt, EncodableList{EncodableValue(1), "a"}},
      {"one", std::nullopt, std::nullopt, std::nullopt},
      {"big", std::nullopt, std::nullopt, std::nullopt},
      {"ratio", std::nullopt, std::nullopt, std::nullopt},
      {"bytes", std::nullopt, std::nullopt, std::nullopt},
      {"none", std::nullopt, std::nullopt, std::nullopt},
      {"nested", std::nullopt, std::nullopt, std::nullopt},
      {"Title", std::nullopt, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
      {"5", std::nullopt, std::nullopt, std::nullopt},
      {"key", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetString(SampleMap(), c.key), c.string);
    EXPECT_EQ(GetBool(SampleMap(), c.key), c.boolean);
    EXPECT_EQ(GetList(SampleMap(), c.key), c.list);
  }
}

TEST(BridgeMethodArgumentsTest, FindAlternativeTellsInt32FromInt64) {
  // Returns a pointer into the map's own value, or nullptr. The int64 under "big" is not returned
  // as an int32.
  const int32_t* one = FindAlternative<int32_t>(SampleMap(), "one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, 1);
  EXPECT_EQ(FindAlternative<int32_t>(SampleMap(), "big"), nullptr);
}

struct NotifyCase {
  const char* name;
  EncodableMap map;
  std::wstring title;
  std::wstring body;
};

// Strings become UTF-16. A malformed byte becomes U+FFFD, and the embedded NUL is kept, giving
// length 3. Anything else, including a wrong key kind or key case, leaves the field empty.
TEST(BridgeMethodArgumentsTest, NotifyReadsTitleAndBodyStrings) {
  const NotifyCase cases[] = {
      {"both", {{"title", "Kestrane"}, {"body", "Connected"}}, L"Kestrane", L"Connected"},
      {"none", {}, L"", L""},
      {"non-ASCII", {{"title", kCyrillicUtf8}, {"body", ""}}, kCyrillicUtf16, L""},
      {"malformed UTF-8", {{"title", "a\xFF"}}, L"a\xFFFD", L""},
      {"embedded NUL", {{"body", std::string("a\0b", 3)}}, L"", std::wstring(L"a\0b", 3)},
      {"wrong kinds", {{"title", int32_t{5}}, {"body", EncodableList{"Connected"}}}, L"", L""},
      {"null values", {{"title", EncodableValue()}, {"body", EncodableValue()}}, L"", L""},
      {"keys differ in case", {{"Title", "x"}, {"BODY", "y"}}, L"", L""},
      {"keys of another kind",
       {{int32_t{1}, "x"}, {EncodableValue(EncodableList{"body"}), "y"}},
       L"",
       L""},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NotifyArguments read = ReadNotifyArguments(c.map);
    EXPECT_EQ(read.title, c.title);
    EXPECT_EQ(read.body, c.body);
  }
}

struct AutostartCase {
  const char* name;
  EncodableMap map;
  bool enabled;
  std::wstring command;
};

// The two entries are read independently: a wrong command kind still leaves "enabled" true. Only
// an actual bool counts for "enabled", so the integer 1 and the string "true" read as false.
TEST(BridgeMethodArgumentsTest, AutostartReadsAnExactBoolAndACommandString) {
  const AutostartCase cases[] = {
      {"enabled",
       {{"enabled", true}, {"command", "C:\\k.exe --autostart"}},
       true,
       L"C:\\k.exe --autostart"},
      {"disabled", {{"enabled", false}, {"command", "C:\\k.exe"}}, false, L"C:\\k.exe"},
      {"none", {}, false, L""},
      {"enabled as the integer 1", {{"enabled", int32_t{1}}}, false, L""},
      {"enabled as a string", {{"enabled", "true"}}, false, L""},
      {"command not a string", {{"enabled", true}, {"command", int64_t{5}}}, true, L""},
      {"non-ASCII command", {{"command", kCyrillicUtf8}}, false, kCyrillicUtf16},
  };
  for (const AutostartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AutostartArguments read = ReadAutostartArguments(c.map);
    EXPECT_EQ(read.enabled, c.enabled);
    EXPECT_EQ(read.command, c.command);
  }
}

struct PickProgramCase {
  const char* name;
  std::optional<EncodableValue> arguments;  // empty: the call carries none
  bool dialog;
  std::wstring title;
  std::wstring label;
};

// Every map gives a dialog, its wrong-kind entries taking empty defaults. Anything else, including
// no arguments, null or a list holding a map, gives nullopt.
TEST(BridgeMethodArgumentsTest, PickProgramShowsADialogOnlyForAMap) {
  const PickProgramCase cases[] = {
      {"title and label",
       EncodableValue(EncodableMap{{"title", kCyrillicUtf8}, {"label", "Programs"}}), true,
       kCyrillicUtf16, L"Programs"},
      {"empty map", EncodableValue(EncodableMap{}), true, L"", L""},
      {"wrong kinds", EncodableValue(EncodableMap{{"title", true}, {"label", 1.5}}), true, L"",
       L""},
      {"no arguments", std::nullopt, false, L"", L""},
      {"null", EncodableValue(), false, L"", L""},
      {"a string", EncodableValue("Choose"), false, L"", L""},
      {"a list holding a map", EncodableValue(EncodableList{EncodableMap{{"title", "x"}}}), false,
       L"", L""},
  };
  for (const PickProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PickProgramArguments> read =
        ReadPickProgramArguments(c.arguments ? &*c.arguments : nullptr);
    ASSERT_EQ(read.has_value(), c.dialog);
    if (read) {
      EXPECT_EQ(read->title, c.title);
      EXPECT_EQ(read->label, c.label);
    }
  }
}

}  // namespace
