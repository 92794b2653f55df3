#include <variant>

#include "bridge/desktop_bridge.h"
#include "bridge/encodable_lookup.h"
#include "bridge/url_opener.h"
#include "bridge/utf.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Absent arguments count as arguments of the wrong kind.
template <typename T>
const T* ArgumentsAs(const EncodableValue* arguments) {
  return arguments == nullptr ? nullptr : std::get_if<T>(arguments);
}

std::wstring StringOrEmpty(const EncodableMap& map, const std::string& key) {
  return ToUtf16(GetString(map, key).value_or(std::string()));
}

}  // namespace

void DesktopBridge::HandleMethodCall(
    const flutter::MethodCall<EncodableValue>& call,
    std::unique_ptr<flutter::MethodResult<EncodableValue>> result) {
  const std::string& method = call.method_name();
  const EncodableValue* arguments = call.arguments();
  const EncodableMap* map = ArgumentsAs<EncodableMap>(arguments);

  if (method == "setTray") {
    if (map == nullptr) {
      result->Error("bad_args", "setTray expects a map");
      return;
    }
    SetTray(*map);
    result->Success();
  } else if (method == "notify") {
    if (map == nullptr) {
      result->Error("bad_args", "notify expects a map");
      return;
    }
    const std::wstring body = StringOrEmpty(*map, "body");
    const std::wstring title = StringOrEmpty(*map, "title");
    ShowNotification(title, body);
    result->Success();
  } else if (method == "setAutostart") {
    if (map == nullptr) {
      result->Error("bad_args", "setAutostart expects a map");
      return;
    }
    const std::wstring command = StringOrEmpty(*map, "command");
    const bool enabled = GetBool(*map, "enabled").value_or(false);
    SetAutostart(enabled, command);
    result->Success();
  } else if (method == "openUrl") {
    const std::string* link = ArgumentsAs<std::string>(arguments);
    if (link == nullptr) {
      result->Error("bad_args", "openUrl expects a string");
    } else if (!IsHttpUrl(*link)) {
      result->Error("bad_url", "only http and https links are opened");
    } else if (!OpenUrl(ToUtf16(*link))) {
      result->Error("open_failed", "the system could not open the link");
    } else {
      result->Success();
    }
  } else if (method == "pickProgram") {
    std::wstring path;
    if (map != nullptr) {
      const std::wstring label = StringOrEmpty(*map, "label");
      const std::wstring title = StringOrEmpty(*map, "title");
      path = PickProgram(title, label);
    }
    if (path.empty()) {
      result->Success();
    } else {
      result->Success(EncodableValue(ToUtf8(path)));
    }
  } else if (method == "show") {
    BringToFront();
    result->Success();
  } else if (method == "hide") {
    (void)::ShowWindow(window_, SW_HIDE);
    result->Success();
  } else if (method == "quit") {
    quitting_ = true;
    RemoveTrayIcon();
    result->Success();
    // Posted, not sent: the reply goes out before the window starts closing.
    (void)::PostMessageW(window_, WM_CLOSE, 0, 0);
  } else {
    result->NotImplemented();
  }
}
