// The tray icon on a real window, with icon files written at test time, the
// real theme value, the real notification area and real menus. The records
// handed to the shell are watched through the tray's one seam, on their way
// to it; what the icon reports goes to a recording listener.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "common/modal_loops.h"
#include "common/utf.h"
#include "inside_loop.h"
#include "standin/apps/probe/probe_menu_chooser.h"
#include "standin/apps/probe/probe_protocol.h"
#include "tray/sha1.h"
#include "tray/tray_callback.h"
#include "tray/tray_icon.h"
#include "tray/tray_icon_guid.h"
#include "tray_test_support.h"

namespace {

using bridge_test::HookedWindow;
using tray_test::ExpectSameRecord;
using tray_test::IconColour;
using tray_test::IconIsAlive;
using tray_test::IdentityRecord;
using tray_test::MenuWatcher;
using tray_test::ShellCall;
using tray_test::ShellHoldsIcon;
using tray_test::ShellRecorder;
using tray_test::TaskbarTheme;
using tray_test::TempFolder;
using tray_test::WriteSolidIcon;

// Three distinct solid colours let IconColour tell which file an image came from: red marks the
// plain file, blue the dark variant, and green a rewritten or third file.
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Splits a COLORREF into the three channels WriteSolidIcon takes, so kRed is written as 200, 0, 0.
void WriteIcon(const std::wstring& path, COLORREF colour) {
  WriteSolidIcon(path, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Only the icon path and tooltip are set. Every other field keeps the TraySettings default, so
// there is no menu unless WithMenu adds one. An empty tooltip is the default.
TraySettings Settings(std::wstring icon, std::wstring tooltip = L"") {
  TraySettings settings;
  settings.icon_path = AsUtf16(icon);
  settings.tooltip = AsUtf16(tooltip);
  return settings;
}

// What the icon reported.
class RecordingListener : public TrayListener {
 public:
  // The tests expect zero or one click per callback, never more, so the count shows a click
  // reported twice.
  void OnTrayClicked() override { ++clicks; }
  void OnTrayMenuChosen(int32_t id) override { chosen.push_back(id); }

  int clicks = 0;
  std::vector<int32_t> chosen;
};

// The icon's callback as the shell sends it; what it reported.
RecordingListener Callback(TrayIcon& tray, LPARAM lparam, WPARAM wparam = kTrayIconId) {
  RecordingListener listener;
  EXPECT_EQ(tray.HandleWindowMessage(kTrayCallbackMessage, wparam, lparam, listener),
            std::optional<LRESULT>(0));
  return listener;
}

// A version-4 callback: the event and the icon's id in lParam, the anchor in
// wParam.
RecordingListener Version4Callback(TrayIcon& tray, UINT event, POINT anchor = {}) {
  // MAKEWPARAM keeps only the low 16 bits of each coordinate, so a negative anchor travels in
  // two's complement. For example, x = -10 goes as 0xfff6, and ReadTrayCallback is expected to
  // read it back as -10.
  return Callback(tray, MAKELPARAM(event, kTrayIconId),
                  MAKEWPARAM(static_cast<WORD>(anchor.x), static_cast<WORD>(anchor.y)));
}

// Opens the menu as a right click on the icon does: the id reported as
// chosen, or 0 when none was.
int32_t OpenMenu(TrayIcon& tray) {
  // The menu runs and closes within this one call, so the listener already holds the choice when
  // it returns. A chooser or watcher armed beforehand is what picks or dismisses the entry.
  const RecordingListener listener = Callback(tray, WM_RBUTTONUP);
  // A right click opens the menu and must never also count as a click.
  EXPECT_EQ(listener.clicks, 0);
  // One opening of the menu can report at most one chosen id.
  EXPECT_LE(listener.chosen.size(), 1u);
  return listener.chosen.empty() ? 0 : listener.chosen.front();
}

// The system's light or dark mode flipped.
void ThemeChanged(TrayIcon& tray) {
  // The colour-set name is what lParam points to when the light or dark mode switches. It is
  // static so the pointer stays valid for the whole call.
  static const wchar_t kColorSet[] = L"ImmersiveColorSet";
  RecordingListener listener;
  // Left for the engine and the window too.
  EXPECT_EQ(
      tray.HandleWindowMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kColorSet), listener),
      std::nullopt);
}

// The icon's identity for the process under test: the exact record of a
// delete, and the start of every other record.
const std::wstring kExecutable = L"C:\\Program Files\\Tovarin\\tovarin.exe";
// kGuid is derived once from this path and instance id. Every expected record built with the
// default identity names this GUID.
constexpr uint64_t kInstanceId = 1234567;
// The dereference relies on a non-empty path yielding a GUID; an empty path yields none, as the
// last GUID test shows.
const GUID kGuid = *TrayIconGuid(kExecutable, kInstanceId);

// With a GUID, uFlags is replaced by NIF_GUID alone and guidItem names the icon. With nullopt, the
// record keeps IdentityRecord's identity by window and id, as the plain-id fallback of a refused
// add expects.
NOTIFYICONDATAW Named(HWND window, std::optional<GUID> guid = kGuid) {
  NOTIFYICONDATAW data = IdentityRecord(window);
  if (guid) {
    data.uFlags = NIF_GUID;
    data.guidItem = *guid;
  }
  return data;
}

// This is the expected record of an add or modify. It layers the message, icon, tip and show-tip
// flags on top of the identity.
NOTIFYICONDATAW IconRecord(HWND window,
                           HICON icon,
                           const std::wstring& tip,
                           std::optional<GUID> guid = kGuid) {
  NOTIFYICONDATAW data = Named(window, guid);
  data.uFlags |= NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  // This is the callback message number the tray is expected to hand the shell in every add and
  // modify record.
  data.uCallbackMessage = 0x8001;
  data.hIcon = icon;
  // The copy writes no terminator. The units after the tip are whatever IdentityRecord left there.
  // Tips here are at most 127 units, so the last of szTip's 128 units is never written.
  tip.copy(data.szTip, tip.size());
  return data;
}

// This is the expected record of a notification. The title goes into szInfoTitle (64 units) and
// the body into szInfo (256 units), which is why the cut limits below are 63 and 255.
NOTIFYICONDATAW BalloonRecord(HWND window,
                              const std::wstring& title,
                              const std::wstring& body,
                              std::optional<GUID> guid = kGuid) {
  NOTIFYICONDATAW data = Named(window, guid);
  data.uFlags |= NIF_INFO;
  data.dwInfoFlags = 0x81;
  title.copy(data.szInfoTitle, title.size());
  body.copy(data.szInfo, body.size());
  return data;
}

// The version record carries only the identity and uVersion 4. Version 4 is the form whose
// callbacks put the event and id in lParam and the anchor in wParam.
NOTIFYICONDATAW VersionRecord(HWND window, std::optional<GUID> guid = kGuid) {
  NOTIFYICONDATAW data = Named(window, guid);
  data.uVersion = 4;
  return data;
}

// Sizes are asserted first, so the indexed loop never reads past either vector. The trace numbers
// calls from 1, in the order the shell received them.
void ExpectCalls(const std::vector<ShellCall>& calls,
                 const std::vector<std::pair<DWORD, NOTIFYICONDATAW>>& expected) {
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "shell call " << i + 1);
    EXPECT_EQ(calls[i].message, expected[i].first);
    ExpectSameRecord(calls[i].data, expected[i].second);
  }
}

// A hidden window owning the icon, a folder of icon files, a known theme.
class TrayIconTest : public ::testing::Test {
 protected:
  // Both the plain and the dark file exist and the theme is light. So each test starts on the red
  // plain image, and a test that wants the dark one calls theme_.Dark().
  TrayIconTest() {
    WriteIcon(plain_, kRed);
    WriteIcon(dark_, kBlue);
    theme_.Light();
  }

  // The ResidentIcon is created once before the suite's first test and deleted after its last, so
  // it outlives every fixture.
  static void SetUpTestSuite() { resident_ = new tray_test::ResidentIcon(); }
  static void TearDownTestSuite() {
    delete resident_;
    resident_ = nullptr;
  }

  HWND hwnd() const { return window_.hwnd(); }

  // This is shared by every test of the suite, and set only by SetUpTestSuite.
  static tray_test::ResidentIcon* resident_;
  ModalLoops modal_loops_;
  HookedWindow window_;
  TempFolder folder_;
  // Members initialise in declaration order. folder_ must come before plain_ and dark_, whose
  // paths are built from it.
  const std::wstring plain_ = folder_ / L"tray.ico";
  const std::wstring dark_ = folder_ / L"tray-dark.ico";
  TaskbarTheme theme_;
  ShellRecorder shell_;
};

// This is the out-of-class definition the static member needs; it starts null until SetUpTestSuite
// runs.
tray_test::ResidentIcon* TrayIconTest::resident_ = nullptr;

TEST_F(TrayIconTest, HandsTheShellTheExactRecords) {
  // This fails early if the headers give the record another size than the one the expected records
  // are built against.
  ASSERT_EQ(sizeof(NOTIFYICONDATAW), 976u);
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  // Before any Apply there is no icon, so a notification has nothing to attach to and no shell
  // call is made.
  tray.ShowNotification(L"Before", L"any icon");
  EXPECT_TRUE(shell_.Take().empty());

  // The first Apply that loads an image makes exactly two calls, in this order: the add, then the
  // version.
  tray.Apply(Settings(plain_, L"Tovarin \u2013 connected"));
  ASSERT_NE(tray.image(), nullptr);
  ExpectCalls(shell_.Take(),
              {{NIM_ADD, IconRecord(hwnd(), tray.image(), L"Tovarin \u2013 connected")},
               {NIM_SETVERSION, VersionRecord(hwnd())}});
  EXPECT_TRUE(ShellHoldsIcon(hwnd()));

  // Once the icon is added, a later Apply only modifies it.
  tray.Apply(Settings(plain_, L"Tovarin"));
  ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), tray.image(), L"Tovarin")}});

  tray.ShowNotification(L"Connected", L"Traffic goes through Frankfurt");
  // An empty title and body still go to the shell as their own modify; nothing is skipped for
  // being empty.
  tray.ShowNotification(L"", L"");
  ExpectCalls(shell_.Take(),
              {{NIM_MODIFY, BalloonRecord(hwnd(), L"Connected", L"Traffic goes through Frankfurt")},
               {NIM_MODIFY, BalloonRecord(hwnd(), L"", L"")}});

  // The delete carries the identity alone, with no icon, tip or message.
  tray.RemoveTrayIcon();
  ExpectCalls(shell_.Take(), {{NIM_DELETE, Named(hwnd())}});
  EXPECT_FALSE(ShellHoldsIcon(hwnd()));

  // After removal, a notification and a second removal each send nothing. This is why the recorder
  // is empty.
  tray.ShowNotification(L"After", L"removal");
  tray.RemoveTrayIcon();
  EXPECT_TRUE(shell_.Take().empty());
}

// Each case pairs a text with the exact text the shell must receive after cutting. The name shows
// in the failure trace.
struct CutCase {
  const char* name;
  std::wstring text;
  std::wstring expected;
};

std::wstring Units(size_t count, wchar_t unit = L'a') {
  return std::wstring(count, unit);
}

// The pair is one character outside the basic plane, so its two units must never be split by a
// cut.
const std::wstring kPair = L"\U0001F600";  // two UTF-16 units

// Each case is built around limit, the number of units that fit before the terminator. For limit
// 127, "a pair across the limit" is 126 units plus a pair, 128 in all. Cutting at 127 would leave
// a lone high surrogate, so the whole pair goes and 126 units remain.
std::vector<CutCase> CutCases(size_t limit) {
  return {
      {"fits", Units(limit), Units(limit)},
      {"one unit over", Units(limit + 1), Units(limit)},
      {"far over", Units(limit * 3), Units(limit)},
      {"a pair across the limit goes whole", Units(limit - 1) + kPair, Units(limit - 1)},
      {"a pair just inside stays", Units(limit - 2) + kPair + L"b", Units(limit - 2) + kPair},
      {"pairs only",
       [&] {
         std::wstring text;
         // This stops at limit + 4 units or more. For limit 127 that is 66 pairs, 132 units, well
         // over the limit.
         while (text.size() < limit + 4) {
           text += kPair;
         }
         return text;
       }(),
       [&] {
         std::wstring text;
         // This adds a pair only while both of its units still fit. For odd limits this gives 127
         // → 63 pairs (126 units), 63 → 31 pairs and 255 → 127 pairs.
         while (text.size() + 2 <= limit) {
           text += kPair;
         }
         return text;
       }()},
  };
}

TEST_F(TrayIconTest, CutsTooltipTitleAndBodyWithoutSplittingASurrogatePair) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(Settings(plain_));
  // The icon must be added first. Only then does each later call reach the shell as a modify whose
  // text can be checked.
  ASSERT_TRUE(tray.icon_added());
  (void)shell_.Take();

  // The limits are one unit under szTip's 128, szInfoTitle's 64 and szInfo's 256, leaving room for
  // the terminator.
  for (const CutCase& c : CutCases(127)) {
    SCOPED_TRACE(std::string("tooltip: ") + c.name);
    tray.Apply(Settings(plain_, c.text));
    ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), tray.image(), c.expected)}});
  }
  for (const CutCase& c : CutCases(63)) {
    SCOPED_TRACE(std::string("title: ") + c.name);
    tray.ShowNotification(c.text, L"body");
    ExpectCalls(shell_.Take(), {{NIM_MODIFY, BalloonRecord(hwnd(), c.expected, L"body")}});
  }
  for (const CutCase& c : CutCases(255)) {
    SCOPED_TRACE(std::string("body: ") + c.name);
    tray.ShowNotification(L"title", c.text);
    ExpectCalls(shell_.Take(), {{NIM_MODIFY, BalloonRecord(hwnd(), L"title", c.expected)}});
  }
}

TEST_F(TrayIconTest, LoadsTheImageAtTheSmallIconSizeOfTheDpi) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(Settings(plain_));
  // GetIconInfo hands back its own copies of the colour and mask bitmaps. The caller deletes them,
  // as the two lines below do.
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(tray.image(), &info));
  BITMAP colour{};
  ASSERT_NE(::GetObjectW(info.hbmColor, sizeof(colour), &colour), 0);
  (void)::DeleteObject(info.hbmColor);
  (void)::DeleteObject(info.hbmMask);
  // The image is loaded at the small-icon size the system reports, not at the file's own size.
  EXPECT_EQ(colour.bmWidth, ::GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(colour.bmHeight, ::GetSystemMetrics(SM_CYSMICON));
  // This check runs only when the variable is set. The width must then be 16 scaled by dpi / 96,
  // multiplied before dividing. For example, 144 gives 16 * 144 / 96 = 24.
  if (const char* expected_dpi = std::getenv("TOVARIN_EXPECTED_DPI")) {
    EXPECT_EQ(::GetSystemMetrics(SM_CXSMICON), 16 * std::atoi(expected_dpi) / 96);
  }
}

TEST_F(TrayIconTest, TruncationCutsOnlyBetweenTheHalvesOfAPair) {
  struct Case {
    std::wstring text;
    size_t capacity;
    size_t length;
  };
  // Capacity counts the terminator, so capacity n allows n - 1 units. "ab" plus a pair into 4
  // would keep 3 units and end on a high surrogate, so only 2 remain. Capacities 0 and 1 both give
  // 0. The string literal is split after \xD800 because a following "c" would otherwise be read as
  // part of the hex escape.
  const Case cases[] = {
      {L"abc", 0, 0},
      {L"abc", 1, 0},
      {L"abc", 4, 3},
      {L"abcd", 4, 3},
      {L"ab\U0001F600", 4, 2},
      {L"\U0001F600", 2, 0},
      {L"\U0001F600", 3, 2},
      // Lone surrogates of the text itself are cut like any other unit.
      {L"ab\xD800"
       L"c",
       4, 3},
      {L"ab\xDC00\xDC00", 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " units into " << c.capacity);
    // TruncatedLength returns a count of units, not the cut text.
    EXPECT_EQ(TruncatedLength(c.text, c.capacity), c.length);
  }
}

// The "-dark" suffix goes before the last '.' anywhere in the path, even one in a folder name. A
// path with no '.' at all, or an empty one, yields an empty path, meaning there is no variant.
TEST_F(TrayIconTest, DarkVariantGoesBeforeTheLastDotOfTheWholePath) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\app\\tray.ico", L"C:\\app\\tray-dark.ico"},
      {L"C:\\my.app\\tray", L"C:\\my-dark.app\\tray"},
      {L"C:\\app\\tray.v2.ico", L"C:\\app\\tray.v2-dark.ico"},
      {L"C:\\app\\tray.", L"C:\\app\\tray-dark."},
      {L".ico", L"-dark.ico"},
      {L"C:\\app\\tray", L""},
      {L"", L""},
  };
  for (const auto& [path, dark] : cases) {
    // The path is converted to UTF-8 only so the trace can print it.
    SCOPED_TRACE(ToUtf8(path));
    EXPECT_EQ(DarkVariantPath(path), dark);
  }
}

// theme sets the taskbar value for the case, dark_file says whether the variant file exists, and
// chooses_dark is the expected outcome.
struct ThemeCase {
  const char* name;
  std::function<void(const TaskbarTheme&)> theme;
  bool dark_file;
  bool chooses_dark;
};

// In these cases, a missing value and a text value both count as dark, while the value Light()
// writes and the number 2 count as light. A dark taskbar with no variant file falls back to the
// plain file.
TEST_F(TrayIconTest, ChoosesTheDarkImageOnlyOnADarkTaskbarWhenItExists) {
  const ThemeCase cases[] = {
      {"no theme value", [](const TaskbarTheme& t) { t.Remove(); }, true, true},
      {"dark", [](const TaskbarTheme& t) { t.Dark(); }, true, true},
      {"a text value is unreadable, so dark", [](const TaskbarTheme& t) { t.SetText(L"1"); }, true,
       true},
      {"light", [](const TaskbarTheme& t) { t.Light(); }, true, false},
      {"any other number is light", [](const TaskbarTheme& t) { t.Set(2); }, true, false},
      {"dark without a dark file", [](const TaskbarTheme& t) { t.Dark(); }, false, false},
  };
  for (const ThemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps an earlier case's dark file from being found.
    TempFolder folder;
    const std::wstring plain = folder / L"tray.ico";
    WriteIcon(plain, kRed);
    if (c.dark_file) {
      WriteIcon(folder / L"tray-dark.ico", kBlue);
    }
    // The theme is set before the icon exists, so the very first Apply already chooses by it.
    c.theme(theme_);
    TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());

    tray.Apply(Settings(plain));

    // loaded_icon_path names the file the shown image was actually read from.
    EXPECT_EQ(tray.loaded_icon_path(), c.chooses_dark ? folder / L"tray-dark.ico" : plain);
    ASSERT_NE(tray.image(), nullptr);
    EXPECT_EQ(IconColour(tray.image()), c.chooses_dark ? kBlue : kRed);
  }
}

TEST_F(TrayIconTest, DarkVariantRulesMeetTheFileSystem) {
  // With the taskbar dark, every Apply below looks for a variant first.
  theme_.Dark();
  // A '.' only in a folder name: the variant is looked for in another folder.
  ASSERT_TRUE(::CreateDirectoryW((folder_ / L"my.app").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((folder_ / L"my-dark.app").c_str(), nullptr));
  WriteIcon(folder_ / L"my.app\\tray", kRed);
  WriteIcon(folder_ / L"my-dark.app\\tray", kBlue);
  // No '.' at all: never a dark variant, even when a "-dark" file exists.
  WriteIcon(folder_ / L"plain", kRed);
  WriteIcon(folder_ / L"plain-dark", kBlue);

  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  // Here the last '.' is in the folder name, so the variant path points into the sibling folder
  // my-dark.app, and that file is loaded.
  tray.Apply(Settings(folder_ / L"my.app\\tray"));
  EXPECT_EQ(tray.loaded_icon_path(), folder_ / L"my-dark.app\\tray");
  EXPECT_EQ(IconColour(tray.image()), kBlue);

  // "plain" has no '.', so "plain-dark" is never looked for even though it exists, and the red
  // file loads.
  tray.Apply(Settings(folder_ / L"plain"));
  EXPECT_EQ(tray.loaded_icon_path(), folder_ / L"plain");
  EXPECT_EQ(IconColour(tray.image()), kRed);

  // Anything of the dark name counts, a folder too: it is chosen, cannot be
  // loaded, and the image shown stays.
  WriteIcon(folder_ / L"other.ico", kGreen);
  ASSERT_TRUE(::CreateDirectoryW((folder_ / L"other-dark.ico").c_str(), nullptr));
  const HICON shown = tray.image();
  tray.Apply(Settings(folder_ / L"other.ico"));
  EXPECT_EQ(tray.image(), shown);
  // The loaded path still names the last file read successfully, not other.ico, which was asked
  // for.
  EXPECT_EQ(tray.loaded_icon_path(), folder_ / L"plain");
}

TEST_F(TrayIconTest, ThemeChangeSwapsTheImageOnlyWhenTheChosenFileChanges) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  // With no icon path applied yet there is no chosen file to change, so nothing is sent.
  ThemeChanged(tray);
  EXPECT_TRUE(shell_.Take().empty()) << "no icon named yet";

  tray.Apply(Settings(plain_, L"tip"));
  const HICON light_image = tray.image();
  EXPECT_EQ(IconColour(light_image), kRed);
  (void)shell_.Take();

  // The theme is unchanged, so the chosen file is the same; no image is reloaded and no modify is
  // sent.
  ThemeChanged(tray);
  EXPECT_TRUE(shell_.Take().empty()) << "same theme, same file";

  theme_.Dark();
  ThemeChanged(tray);
  // The chosen file became dark_, so the image is reloaded and sent as a modify that keeps the
  // tooltip.
  ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), tray.image(), L"tip")}});
  EXPECT_EQ(IconColour(tray.image()), kBlue);
  EXPECT_FALSE(IconIsAlive(light_image)) << "the replaced image is destroyed";

  // With only the plain file there is nothing to swap to.
  ASSERT_TRUE(::DeleteFileW(dark_.c_str()));
  theme_.Light();
  ThemeChanged(tray);
  // With the dark file gone, going light chooses the plain file again, which differs from the
  // loaded dark one, so there is a modify.
  ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), tray.image(), L"tip")}});
  const HICON plain_image = tray.image();
  theme_.Dark();
  ThemeChanged(tray);
  // Going dark without a dark file leaves the plain file chosen. The file is unchanged, so no call
  // is made and the handle is the same.
  EXPECT_TRUE(shell_.Take().empty());
  EXPECT_EQ(tray.image(), plain_image);
}

TEST_F(TrayIconTest, KeepsTheLoadedImageWhenNoNewOneCanBeLoaded) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  // A missing file gives no image, and without an image no add is tried.
  tray.Apply(Settings(folder_ / L"missing.ico", L"first"));
  EXPECT_EQ(tray.image(), nullptr);
  EXPECT_TRUE(shell_.Take().empty()) << "no icon without an image";

  // This is the first loadable image, so the icon is added here rather than modified.
  tray.Apply(Settings(plain_, L"second"));
  const HICON image = tray.image();
  ExpectCalls(shell_.Take(), {{NIM_ADD, IconRecord(hwnd(), image, L"second")},
                              {NIM_SETVERSION, VersionRecord(hwnd())}});

  // The same path is not read again, even when the file changed.
  WriteIcon(plain_, kGreen);
  // The path is unchanged, so the green rewrite is not read. Only the tooltip changes, and this is
  // the first modify checked below.
  tray.Apply(Settings(plain_, L"third"));
  EXPECT_EQ(tray.image(), image);
  EXPECT_EQ(IconColour(image), kRed);

  // Without "icon", or with one that cannot be loaded, the image stays, while
  // the tooltip follows each call (and goes when left out).
  tray.Apply(Settings(L"", L"fourth"));
  tray.Apply(Settings(folder_ / L"missing.ico", L"fifth"));
  const std::string not_an_icon = "not an icon";
  // The bytes are plain text, so the file exists but cannot be loaded as an icon.
  tray_test::WriteFileBytes(folder_ / L"broken.ico", {not_an_icon.begin(), not_an_icon.end()});
  tray.Apply(Settings(folder_ / L"broken.ico", L"sixth"));
  // An empty tooltip is still sent, as an empty tip, rather than keeping "sixth".
  tray.Apply(Settings(L""));
  ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), image, L"third")},
                              {NIM_MODIFY, IconRecord(hwnd(), image, L"fourth")},
                              {NIM_MODIFY, IconRecord(hwnd(), image, L"fifth")},
                              {NIM_MODIFY, IconRecord(hwnd(), image, L"sixth")},
                              {NIM_MODIFY, IconRecord(hwnd(), image, L"")}});
  EXPECT_EQ(tray.image(), image);
  // The image was never replaced, so it must still be a live handle.
  EXPECT_TRUE(IconIsAlive(image));
}

// Each case scripts the shell's answers to one add and lists the calls that add must make in
// answer.
struct RefusedAddCase {
  const char* name;
  // The shell's answers, in order, to the calls of one add.
  std::vector<bool> answers;
  // The calls of that add: a message and whether the record names the GUID.
  std::vector<std::pair<DWORD, bool>> calls;
  // This is what icon_added must report once the add is over.
  bool added;
  // The GUID names the icon from then on.
  bool keeps_guid;
};

TEST_F(TrayIconTest, ARefusedAddTriesTheGuidEveryWayThenThePlainIdForTheRun) {
  // The ladder runs as follows: add by GUID; if refused, modify by GUID; if refused, delete by
  // GUID and add again; if refused, add by the plain id; and once an add or modify is taken, set
  // the version by that same identity. In the fourth case, four refusals use up the GUID tries,
  // the fifth answer takes the plain-id add and the sixth the version.
  const RefusedAddCase cases[] = {
      {"taken at once", {true, true}, {{NIM_ADD, true}, {NIM_SETVERSION, true}}, true, true},
      {"the shell holds the icon already: modified",
       {false, true, true},
       {{NIM_ADD, true}, {NIM_MODIFY, true}, {NIM_SETVERSION, true}},
       true,
       true},
      {"a ghost that cannot be modified: deleted and added again",
       {false, false, true, true, true},
       {{NIM_ADD, true},
        {NIM_MODIFY, true},
        {NIM_DELETE, true},
        {NIM_ADD, true},
        {NIM_SETVERSION, true}},
       true,
       true},
      {"the GUID belongs to another path: the plain id",
       {false, false, false, false, true, true},
       {{NIM_ADD, true},
        {NIM_MODIFY, true},
        {NIM_DELETE, true},
        {NIM_ADD, true},
        {NIM_ADD, false},
        {NIM_SETVERSION, false}},
       true,
       false},
      {"no shell at all: the GUID stays for the next try",
       std::vector<bool>(6, false),
       {{NIM_ADD, true},
        {NIM_MODIFY, true},
        {NIM_DELETE, true},
        {NIM_ADD, true},
        {NIM_ADD, false},
        {NIM_MODIFY, false}},
       false,
       true},
  };
  for (const RefusedAddCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ShellCall> later_calls;
    HICON image = nullptr;
    {
      // Each case has its own recorder, so scripts and recorded calls never carry over between
      // cases.
      ShellRecorder shell;
      shell.GoOffline();
      TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell.Seam());
      // The answers are set just before the Apply whose calls they answer, one answer per call in
      // order.
      shell.Script(c.answers);

      tray.Apply(Settings(plain_, L"tip"));
      image = tray.image();
      const std::vector<ShellCall> calls = shell.Take();
      ASSERT_EQ(calls.size(), c.calls.size());
      for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "shell call " << i + 1);
        const auto [message, with_guid] = c.calls[i];
        const std::optional<GUID> guid = with_guid ? std::optional<GUID>(kGuid) : std::nullopt;
        EXPECT_EQ(calls[i].message, message);
        // A version call expects the version record, a delete only the identity, and an add or
        // modify the full icon record, each under the identity this call used.
        ExpectSameRecord(calls[i].data, message == NIM_SETVERSION ? VersionRecord(hwnd(), guid)
                                        : message == NIM_DELETE
                                            ? Named(hwnd(), guid)
                                            : IconRecord(hwnd(), image, L"tip", guid));
      }
      EXPECT_EQ(tray.icon_added(), c.added);

      // What follows names the icon as the add left it.
      tray.ShowNotification(L"t", L"b");
      tray.Apply(Settings(plain_, L"tip"));
      tray.RemoveTrayIcon();
      later_calls = shell.Take();
    }
    // keeps_guid decides whether later records name the GUID or fall back to the plain id.
    const std::optional<GUID> guid = c.keeps_guid ? std::optional<GUID>(kGuid) : std::nullopt;
    if (c.added) {
      ExpectCalls(later_calls, {{NIM_MODIFY, BalloonRecord(hwnd(), L"t", L"b", guid)},
                                {NIM_MODIFY, IconRecord(hwnd(), image, L"tip", guid)},
                                {NIM_DELETE, Named(hwnd(), guid)}});
    } else {
      // No balloon without an icon; the next update adds it afresh, by its GUID.
      ExpectCalls(later_calls, {{NIM_ADD, IconRecord(hwnd(), image, L"tip")},
                                {NIM_SETVERSION, VersionRecord(hwnd())},
                                {NIM_DELETE, Named(hwnd())}});
    }
  }
}

TEST_F(TrayIconTest, AddsAgainAfterAFailedAddOnTheNextUpdate) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  // Six refusals use up the whole ladder, as in the no-shell case above, so the add ends unadded.
  shell_.Script(std::vector<bool>(6, false));
  tray.Apply(Settings(plain_, L"tip"));
  ASSERT_FALSE(tray.icon_added());
  (void)shell_.Take();

  // With the scripted answers used up, the next Apply tries a fresh add by GUID. The real shell
  // takes it, as ShellHoldsIcon confirms.
  tray.Apply(Settings(plain_, L"tip"));
  ExpectCalls(shell_.Take(), {{NIM_ADD, IconRecord(hwnd(), tray.image(), L"tip")},
                              {NIM_SETVERSION, VersionRecord(hwnd())}});
  EXPECT_TRUE(tray.icon_added());
  EXPECT_TRUE(ShellHoldsIcon(hwnd()));
}

TEST_F(TrayIconTest, GoingAwayRemovesTheIconAndDestroysTheImage) {
  HICON image = nullptr;
  {
    TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
    tray.Apply(Settings(plain_, L"tip"));
    image = tray.image();
    ASSERT_TRUE(ShellHoldsIcon(hwnd()));
    (void)shell_.Take();
  }
  ExpectCalls(shell_.Take(), {{NIM_DELETE, Named(hwnd())}});
  EXPECT_FALSE(ShellHoldsIcon(hwnd()));
  EXPECT_FALSE(IconIsAlive(image));
}

TEST_F(TrayIconTest, MenuFlagsAreRightButtonNoNotifyReturnCommandPlusAlignmentAndDirection) {
  // The base value is the same in all four cases; right alignment and right-to-left layout are
  // each added on their own.
  EXPECT_EQ(TrayMenuFlags(false, false), 0x0182u);
  EXPECT_EQ(TrayMenuFlags(true, false), 0x0182u | TPM_RIGHTALIGN);
  EXPECT_EQ(TrayMenuFlags(false, true), 0x0182u | TPM_LAYOUTRTL);
  EXPECT_EQ(TrayMenuFlags(true, true), 0x0182u | TPM_RIGHTALIGN | TPM_LAYOUTRTL);
}

TrayMenuItem Entry(int32_t id, std::wstring label, bool enabled = true) {
  TrayMenuItem item;
  item.id = id;
  item.label = AsUtf16(label);
  item.enabled = enabled;
  return item;
}

// Only the separator flag is set; the id and label keep their defaults.
TrayMenuItem Separator() {
  TrayMenuItem item;
  item.separator = true;
  return item;
}

// The submenu's own id is never reported: choosing path "4" alone yields 0 in the choice test.
TrayMenuItem Submenu(int32_t id, std::wstring label, std::vector<TrayMenuItem> children) {
  TrayMenuItem item = Entry(id, std::move(label));
  item.children = std::move(children);
  return item;
}

// The menu of the probe's scenes: entries 2 and 4.2 are separators, 3 and
// 4.3 greyed, 5 carries no id (the application's was beyond 32 bits), 6 a
// negative one.
std::vector<TrayMenuItem> MenuItems() {
  return {Entry(1, L"Connect"),
          Separator(),
          Entry(3, L"Greyed", false),
          Submenu(99, L"Servers",
                  {Entry(7, L"Frankfurt"), Separator(), Entry(8, L"Closed", false),
                   Submenu(98, L"More", {Entry(10, L"Tokyo")})}),
          Entry(0, L"Too big"),
          Entry(-3, L"Negative"),
          Entry(12, L"Checked")};
}

// The settings are taken by value so one call adds the menu and layout without changing the
// caller's copy.
TraySettings WithMenu(TraySettings settings, bool rtl = false) {
  settings.menu_items = MenuItems();
  settings.rtl = rtl;
  return settings;
}

// path is a dotted list of 1-based positions, and "4.4.1" reaches Tokyo: the fourth top entry, its
// fourth child, that child's first. command is the id expected, or 0 when none is reported.
struct ChoiceCase {
  const char* path;
  int command;
};

TEST_F(TrayIconTest, TheMenuReportsTheEntryChosenAsAKeyboardUserWould) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(WithMenu(Settings(plain_, L"tip")));
  // Separators, greyed entries, submenu headers and id 0 report 0. A negative id is reported as is
  // (-3). Paths "0" and "8" fall outside the seven top entries, and "1.1" asks for a child of a
  // leaf, so each gives 0.
  const ChoiceCase cases[] = {
      {"1", 1},      {"2", 0}, {"3", 0},  {"4", 0},  {"4.1", 7}, {"4.2", 0}, {"4.3", 0},
      {"4.4.1", 10}, {"5", 0}, {"6", -3}, {"7", 12}, {"0", 0},   {"8", 0},   {"1.1", 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.path);
    probe::MenuChooser chooser;
    // Arming must succeed before the menu opens, or the case would wait on a menu nobody closes.
    ASSERT_TRUE(chooser.Arm(*probe::ParseMenuPath(c.path)));
    EXPECT_EQ(OpenMenu(tray), c.command);
  }
}

struct PlacementCase {
  const char* name;
  BOOL drop_right_aligned;
  bool rtl;
};

TEST_F(TrayIconTest, MenuOpensAtTheCursorAlignedAndLaidOutAsAsked) {
  // The system-wide alignment is saved here and put back after the loop, since each case changes
  // it for the whole session.
  BOOL saved_alignment = FALSE;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETMENUDROPALIGNMENT, 0, &saved_alignment, 0));
  const PlacementCase cases[] = {
      {"left aligned", FALSE, false},
      {"right aligned", TRUE, false},
      // Right to left mirrors the alignment: under Wine such a menu hangs to
      // the left of the cursor unless it was right-aligned as well.
      {"right to left", FALSE, true},
      {"right aligned and right to left", TRUE, true},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        ::SystemParametersInfoW(SPI_SETMENUDROPALIGNMENT, c.drop_right_aligned, nullptr, 0));
    // This confirms the setting took effect before judging where the menu lands.
    ASSERT_EQ(::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0, c.drop_right_aligned != FALSE);
    TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
    tray.Apply(WithMenu(Settings(plain_, L"tip"), c.rtl));
    // The old-form right click opens the menu at the cursor, so the cursor is put at a known
    // point.
    ASSERT_TRUE(::SetCursorPos(500, 300));
    // The watcher records each menu window and closes it, which is why OpenMenu returns 0.
    MenuWatcher watcher(/*dismiss=*/true);

    EXPECT_EQ(OpenMenu(tray), 0);

    ASSERT_EQ(watcher.seen().size(), 1u);
    const RECT rect = watcher.seen()[0].rect;
    EXPECT_EQ(rect.top, 300);
    // Right alignment and right-to-left each flip the side once, so together they cancel.
    // Right-aligned alone hangs left and pins rect.right to 500; both together pin rect.left to
    // 500.
    const bool hangs_left = (c.drop_right_aligned != FALSE) != c.rtl;
    EXPECT_EQ(hangs_left ? rect.right : rect.left, 500);
    // A right-to-left menu's window must carry the mirrored-layout extended style, and only then.
    EXPECT_EQ((watcher.seen()[0].ex_style & WS_EX_LAYOUTRTL) != 0, c.rtl);
  }
  ASSERT_TRUE(::SystemParametersInfoW(SPI_SETMENUDROPALIGNMENT, saved_alignment, nullptr, 0));
}

TEST_F(TrayIconTest, ReleasesEveryImageAndMenuOverThousandsOfCalls) {
  // The two files alternate, so every Apply changes the path and loads a new image. 2000 / 40
  // gives 50 openings of three menus each: the top level, Servers and More, 150 in all.
  constexpr int kCalls = 2000;
  constexpr int kCallsPerMenu = 40;
  const std::wstring other = folder_ / L"other.ico";
  WriteIcon(other, kGreen);
  // Handles are the point here, not the shell's own pace.
  shell_.GoOffline();
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  MenuWatcher watcher(/*dismiss=*/true);
  HICON previous = nullptr;
  size_t menus_checked = 0;
  for (int i = 0; i < kCalls; ++i) {
    tray.Apply(WithMenu(Settings(i % 2 == 0 ? plain_ : other, L"tip " + std::to_wstring(i))));
    // A new handle on every call shows the image really was reloaded.
    ASSERT_NE(tray.image(), previous) << i;
    if (previous != nullptr) {
      // The image just replaced must already be destroyed, not left for the end.
      ASSERT_FALSE(IconIsAlive(previous)) << i;
    }
    previous = tray.image();
    if (i % kCallsPerMenu == 0) {
      EXPECT_EQ(OpenMenu(tray), 0);
      for (const MenuWatcher::Seen& seen : watcher.Take()) {
        // The watcher recorded three menus: the top level and its two nested submenus.
        ASSERT_EQ(seen.menus.size(), 3u);
        for (const HMENU menu : seen.menus) {
          // Once the menu has closed, none of its three handles may still be a menu.
          ASSERT_FALSE(::IsMenu(menu)) << i;
          ++menus_checked;
        }
      }
    }
    (void)shell_.Take();
  }
  EXPECT_EQ(menus_checked, 3u * kCalls / kCallsPerMenu);
}

struct CallbackCase {
  const char* name;
  LPARAM lparam;
  int clicks;
};

TEST_F(TrayIconTest, EveryCallbackIsConsumedAndOneClickIsReportedOnce) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(WithMenu(Settings(plain_, L"tip")));
  // Any menu that opens is seen and closed, so a wrong one cannot hang.
  MenuWatcher watcher(/*dismiss=*/true);
  // The version-4 form puts the event in the low word of lParam and the icon's id in the high
  // word.
  const auto v4 = [](UINT event) { return MAKELPARAM(event, kTrayIconId); };
  // In the old form only the button release and a balloon click count. In version 4 only select,
  // key select and a balloon click count. An lParam whose high word is another id is neither form,
  // so nothing counts.
  const CallbackCase cases[] = {
      {"left button up", WM_LBUTTONUP, 1},
      {"balloon click", NIN_BALLOONUSERCLICK, 1},
      {"left button down", WM_LBUTTONDOWN, 0},
      {"double click", WM_LBUTTONDBLCLK, 0},
      {"right button down", WM_RBUTTONDOWN, 0},
      {"mouse move", WM_MOUSEMOVE, 0},
      {"balloon shown", NIN_BALLOONSHOW, 0},
      {"balloon timeout", NIN_BALLOONTIMEOUT, 0},
      // Version 4: the release comes before NIN_SELECT, which alone counts.
      {"v4 select", v4(NIN_SELECT), 1},
      {"v4 Enter or Space", v4(NIN_KEYSELECT), 1},
      {"v4 balloon click", v4(NIN_BALLOONUSERCLICK), 1},
      {"v4 left button up", v4(WM_LBUTTONUP), 0},
      {"v4 left button down", v4(WM_LBUTTONDOWN), 0},
      {"v4 right button up", v4(WM_RBUTTONUP), 0},
      {"v4 mouse move", v4(WM_MOUSEMOVE), 0},
      // Neither form: the id of an icon that is not ours.
      {"another icon's id", MAKELPARAM(WM_LBUTTONUP, kTrayIconId + 1), 0},
      {"another icon's select", MAKELPARAM(NIN_SELECT, kTrayIconId + 1), 0},
  };
  for (const CallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The default wParam is the icon id. No event here reads an anchor, so its value does not
    // matter for the version-4 cases.
    const RecordingListener listener = Callback(tray, c.lparam);
    EXPECT_EQ(listener.clicks, c.clicks);
    EXPECT_TRUE(listener.chosen.empty());
  }
  EXPECT_TRUE(watcher.seen().empty()) << "no menu for any of them";
}

// ReadTrayCallback is checked directly, with no window or shell involved.
TEST_F(TrayIconTest, TheCallbacksFormDecidesWhatItAsksFor) {
  struct Case {
    const char* name;
    WPARAM wparam;
    LPARAM lparam;
    TrayAction action;
    POINT anchor;
  };
  // In the old form the event fills lParam whole, so its high word is 0, and version-4 events such
  // as NIN_SELECT mean nothing there. Only the version-4 context menu takes an anchor; its wParam
  // words are read as signed, so 0xfff6 and 0xffec give -10 and -20. A high word of 2 is neither 0
  // nor the icon's id, so it asks for nothing.
  const Case cases[] = {
      {"old click", 0, WM_LBUTTONUP, TrayAction::kClick, {}},
      {"old right click", 0, WM_RBUTTONUP, TrayAction::kMenuAtCursor, {}},
      {"old context menu", 0, WM_CONTEXTMENU, TrayAction::kMenuAtCursor, {}},
      {"old form knows no select", 0, NIN_SELECT, TrayAction::kNone, {}},
      {"v4 select", MAKEWPARAM(11, 30), MAKELPARAM(NIN_SELECT, 1), TrayAction::kClick, {}},
      {"v4 key select", 0, MAKELPARAM(NIN_KEYSELECT, 1), TrayAction::kClick, {}},
      {"v4 context menu",
       MAKEWPARAM(11, 30),
       MAKELPARAM(WM_CONTEXTMENU, 1),
       TrayAction::kMenuAtAnchor,
       {11, 30}},
      // A monitor left of and above the primary one.
      {"v4 context menu at negative coordinates",
       MAKEWPARAM(0xfff6, 0xffec),
       MAKELPARAM(WM_CONTEXTMENU, 1),
       TrayAction::kMenuAtAnchor,
       {-10, -20}},
      {"v4 right button up",
       MAKEWPARAM(11, 30),
       MAKELPARAM(WM_RBUTTONUP, 1),
       TrayAction::kNone,
       {}},
      {"another id", MAKEWPARAM(11, 30), MAKELPARAM(WM_CONTEXTMENU, 2), TrayAction::kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrayCallback callback = ReadTrayCallback(c.wparam, c.lparam);
    EXPECT_EQ(callback.action, c.action);
    EXPECT_EQ(callback.anchor.x, c.anchor.x);
    EXPECT_EQ(callback.anchor.y, c.anchor.y);
  }
}

TEST_F(TrayIconTest, Version4ContextMenuOpensAtTheAnchorAndTakesTheKeyboard) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(WithMenu(Settings(plain_, L"tip")));
  // The cursor is set away from the anchor, so a menu opened at 700, 400 proves the anchor and not
  // the cursor was used.
  ASSERT_TRUE(::SetCursorPos(500, 300));
  // The side the menu hangs from follows the current system alignment, read here once for the
  // check below.
  const bool hangs_left = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0;
  {
    // The watcher is scoped to close this first menu only. It is gone before the chooser drives
    // the second opening.
    MenuWatcher watcher(/*dismiss=*/true);
    const RecordingListener listener = Version4Callback(tray, WM_CONTEXTMENU, {700, 400});
    EXPECT_TRUE(listener.chosen.empty());
    ASSERT_EQ(watcher.seen().size(), 1u);
    const RECT rect = watcher.seen()[0].rect;
    EXPECT_EQ(rect.top, 400);
    EXPECT_EQ(hangs_left ? rect.right : rect.left, 700);
  }
  // Down to the second enabled entry past a separator, and Enter: nothing but
  // keys, as a keyboard user tours the menu.
  probe::MenuChooser chooser;
  ASSERT_TRUE(chooser.Arm(*probe::ParseMenuPath("4.4.1")));
  const RecordingListener listener = Version4Callback(tray, WM_CONTEXTMENU, {700, 400});
  // Tokyo's id alone is reported, and a menu choice never also counts as a click.
  EXPECT_EQ(listener.chosen, std::vector<int32_t>{10});
  EXPECT_EQ(listener.clicks, 0);
}

struct PassCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

TEST_F(TrayIconTest, MessagesOfOtherPartsPassUntouched) {
  static const wchar_t kColorSetLower[] = L"immersivecolorset";
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(Settings(plain_, L"tip"));
  (void)shell_.Take();
  // A setting change whose lParam is 0 carries no name. The registered activation message has its
  // own number, distinct from the tray's callback.
  const PassCase cases[] = {
      {"other setting", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kColorSetLower)},
      {"setting change without a name", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
      {"close", WM_CLOSE, 0, 0},
      {"minimum size", WM_GETMINMAXINFO, 0, 0},
      {"session end", WM_QUERYENDSESSION, 0, 0},
      {"activation", ::RegisterWindowMessageW(L"ZODEzedev.Activate"), 1, 0},
      {"next application message", WM_APP + 2, 0, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingListener listener;
    // nullopt means the tray left the message for the window's own handling.
    EXPECT_EQ(tray.HandleWindowMessage(c.message, c.wparam, c.lparam, listener), std::nullopt);
    EXPECT_EQ(listener.clicks, 0);
    EXPECT_TRUE(listener.chosen.empty());
  }
  // None of these messages may lead to a shell call.
  EXPECT_TRUE(shell_.Take().empty());
}

// The side of an icon's colour bitmap, in pixels.
int IconSide(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) {
    return 0;
  }
  BITMAP colour{};
  const int read = ::GetObjectW(info.hbmColor, sizeof(colour), &colour);
  (void)::DeleteObject(info.hbmColor);
  (void)::DeleteObject(info.hbmMask);
  return read != 0 ? colour.bmWidth : 0;
}

// The icons Wine's notification area shows, counted as its icon windows.
int TrayIconWindowCount() {
  // When Wine's standalone tray window is missing, tray is null and the loop condition stops
  // before counting, so the result is 0.
  const HWND tray = ::FindWindowW(L"__winex11_standalone_tray", nullptr);
  int count = 0;
  for (HWND icon = ::FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr);
       tray != nullptr && icon != nullptr;
       icon = ::FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr)) {
    ++count;
  }
  return count;
}

TEST_F(TrayIconTest, ADpiChangeReloadsTheImageAtItsSizeAndKeepsOneIcon) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  RecordingListener listener;
  // The suggested rectangle is passed as WM_DPICHANGED's lParam, as the system would pass it to
  // the window.
  RECT suggested{0, 0, 820, 680};
  // wParam carries the new DPI in both words, for x and for y.
  const auto dpi_changed = [&](UINT dpi) {
    // Left for the window too: it takes its new size.
    EXPECT_EQ(tray.HandleWindowMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                       reinterpret_cast<LPARAM>(&suggested), listener),
              std::nullopt);
  };
  // Other icons may already be shown, such as the suite's resident one, so counts are taken
  // relative to this baseline.
  const int icons_before = TrayIconWindowCount();

  // Before there is an image: nothing for the shell, and the first image comes
  // at the new size.
  dpi_changed(144);
  EXPECT_TRUE(shell_.Take().empty());
  tray.Apply(Settings(plain_, L"tip"));
  // The first image is loaded at the size for 144, taken from the earlier change.
  EXPECT_EQ(IconSide(tray.image()), ::GetSystemMetricsForDpi(SM_CXSMICON, 144));
  ASSERT_EQ(shell_.Take().size(), 2u) << "the add and the version";
  ASSERT_EQ(TrayIconWindowCount(), icons_before + 1);

  // 96 appears twice. A change to the same DPI still reloads the image and sends a modify.
  for (const UINT dpi : {192u, 120u, 96u, 96u}) {
    SCOPED_TRACE(dpi);
    const HICON before = tray.image();
    dpi_changed(dpi);
    EXPECT_EQ(IconSide(tray.image()), ::GetSystemMetricsForDpi(SM_CXSMICON, dpi));
    EXPECT_FALSE(IconIsAlive(before)) << "the image of the old size is destroyed";
    ExpectCalls(shell_.Take(), {{NIM_MODIFY, IconRecord(hwnd(), tray.image(), L"tip")}});
    // Each change modifies the one icon, so the count never rises above the baseline plus one.
    EXPECT_EQ(TrayIconWindowCount(), icons_before + 1);
  }
  // The reloads read the same plain file, so the colour stays red.
  EXPECT_EQ(IconColour(tray.image()), kRed);
  EXPECT_EQ(listener.clicks, 0);
}

TEST(TrayIconGuidTest, Sha1MatchesKnownDigestsAcrossThePaddingBoundaries) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // 55 bytes still take their length in the same block, 56 to 64 need a
  // second one; 1,000 spans many blocks.
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
  };
  for (const Case& c : cases) {
    const Sha1Digest digest =
        Sha1(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    std::string hex;
    // Each byte becomes two lowercase hex digits, high nibble first, to compare with the expected
    // strings.
    for (const uint8_t byte : digest) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 0xf];
    }
    // The size is printed because the long inputs would make the failure message unreadable.
    EXPECT_EQ(hex, c.digest) << c.input.size() << " bytes";
  }
}

TEST(TrayIconGuidTest, IsTheNameBasedUuidOfTheUpperCasedPathAndTheInstance) {
  // The published example of a name-based UUID: the DNS namespace and
  // "python.org".
  const uint8_t dns[16] = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                           0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  const std::string python = "python.org";
  // The namespace's 16 bytes and then the name's bytes are what the UUID is derived from.
  const GUID example = NameBasedGuid(dns, std::vector<uint8_t>(python.begin(), python.end()));
  EXPECT_EQ(example,
            (GUID{0x886313e1, 0x3b8a, 0x5372, {0x9b, 0x90, 0x0c, 0x9a, 0xee, 0x19, 0x9e, 0x5d}}));

  // Pinned: the shell keeps the user's choice under this GUID, so it may
  // never change from one version of the host to the next.
  EXPECT_EQ(kGuid,
            (GUID{0x50145396, 0xc12e, 0x5572, {0x8d, 0x62, 0x01, 0x1a, 0x5d, 0x9b, 0x4d, 0xa1}}));
}

TEST(TrayIconGuidTest, StaysForTheSameInstallAndDiffersForAnother) {
  struct Case {
    const char* name;
    std::wstring path;
    uint64_t instance_id;
    bool same;
  };
  // Letter case in the path makes no difference. A path missing only its last letter, another
  // folder, or the next instance id each give another GUID.
  const Case cases[] = {
      {"a restart, or an upgrade in place", kExecutable, kInstanceId, true},
      {"the same path in other letters", L"c:\\program files\\TOVARIN\\Tovarin.EXE", kInstanceId,
       true},
      {"another install folder", L"D:\\Tovarin\\tovarin.exe", kInstanceId, false},
      {"another data directory", kExecutable, kInstanceId + 1, false},
      {"a path that only ends the same", L"C:\\Program Files\\Tovarin\\tovarin.ex", kInstanceId,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<GUID> guid = TrayIconGuid(c.path, c.instance_id);
    ASSERT_TRUE(guid.has_value());
    EXPECT_EQ(*guid == kGuid, c.same);
    // The top four bits of Data3 carry the UUID's version, 5 here.
    EXPECT_EQ(guid->Data3 >> 12, 5) << "a name-based (SHA-1) UUID";
    // The top two bits of Data4[0] are binary 10, the standard variant, which reads as 2.
    EXPECT_EQ(guid->Data4[0] >> 6, 2) << "of the standard variant";
  }
  EXPECT_FALSE(TrayIconGuid(L"", kInstanceId).has_value()) << "no path, no GUID";
}

TEST_F(TrayIconTest, TaskbarRestartPutsTheIconBackAndKeepsItCounted) {
  // No seam is passed, so the records go to the shell without passing through shell_.
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_);
  tray.Apply(Settings(plain_, L"tip"));
  ASSERT_TRUE(ShellHoldsIcon(hwnd()));
  const UINT taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  RecordingListener listener;

  // A new taskbar knows no icons; it often comes with another scale, so the
  // image is loaded again at the window's DPI.
  RECT suggested{0, 0, 820, 680};
  (void)tray.HandleWindowMessage(WM_DPICHANGED, MAKEWPARAM(192, 192),
                                 reinterpret_cast<LPARAM>(&suggested), listener);
  const HICON before = tray.image();
  // The shell drops the icon without the tray knowing, as a fresh taskbar would.
  tray_test::ForgetIcon(hwnd());
  ASSERT_FALSE(ShellHoldsIcon(hwnd()));
  // The taskbar message is consumed with 0 and the icon is added back.
  EXPECT_EQ(tray.HandleWindowMessage(taskbar_created, 0, 0, listener), std::optional<LRESULT>(0));
  EXPECT_TRUE(ShellHoldsIcon(hwnd()));
  // The image from before the restart was replaced and destroyed.
  EXPECT_FALSE(IconIsAlive(before));
  EXPECT_EQ(IconSide(tray.image()), ::GetSystemMetricsForDpi(SM_CXSMICON, WindowDpi(hwnd())));

  // The message again while the shell still holds the icon, as Wine's own
  // broadcast does: the add is refused, yet the icon must still be removable.
  EXPECT_EQ(tray.HandleWindowMessage(taskbar_created, 0, 0, listener), std::optional<LRESULT>(0));
  EXPECT_TRUE(ShellHoldsIcon(hwnd()));
  // The refused add must not clear the added state; otherwise RemoveTrayIcon would send nothing
  // and the icon would stay behind.
  EXPECT_TRUE(tray.icon_added());
  tray.RemoveTrayIcon();
  EXPECT_FALSE(ShellHoldsIcon(hwnd()));
  EXPECT_EQ(listener.clicks, 0);
}

TEST_F(TrayIconTest, TheMenusLoopIsCountedAndEndsWithNothingChosenWhenEnded) {
  TrayIcon tray(hwnd(), kExecutable, kInstanceId, modal_loops_, shell_.Seam());
  tray.Apply(WithMenu(Settings(plain_, L"tip")));
  // dismiss is false, so the watcher records the menu but leaves it open; only the ender closes
  // it.
  MenuWatcher watcher(/*dismiss=*/false);
  // The ender is given a condition, that the watcher has seen the menu, and EndMenu as the way to
  // end the loop, so the menu closes with nothing chosen.
  test_support::LoopEnder ender(
      modal_loops_, [&watcher] { return !watcher.seen().empty(); }, [] { (void)::EndMenu(); });

  EXPECT_EQ(OpenMenu(tray), 0);

  EXPECT_EQ(watcher.seen().size(), 1u);
  // The menu's loop was counted in modal_loops_ while it ran, at depth 1.
  EXPECT_EQ(ender.depth_seen(), 1u);
  // After the menu closes, the count is back to 0.
  EXPECT_EQ(modal_loops_.depth(), 0u);
}

}  // namespace
