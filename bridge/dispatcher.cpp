#include <memory>
#include <utility>
#include <variant>

#include "bridge/autostart.h"
#include "bridge/desktop_bridge.h"
#include "bridge/method_arguments.h"
#include "bridge/program_picker.h"
#include "bridge/tray_arguments.h"
#include "bridge/url_opener.h"
#include "common/utf.h"
#include "diagnostics/log.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

enum class ArgumentKind {
  kMap,
  kString,
  // The handler looks at the arguments itself, or ignores them.
  kAnything,
};

bool HoldsKind(const EncodableValue* arguments, ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::kMap:
      return arguments != nullptr && std::holds_alternative<EncodableMap>(*arguments);
    case ArgumentKind::kString:
      return arguments != nullptr && std::holds_alternative<std::string>(*arguments);
    case ArgumentKind::kAnything:
      return true;
  }
  return false;
}

const char* KindName(ArgumentKind kind) {
  return kind == ArgumentKind::kString ? "a string" : "a map";
}

}  // namespace

struct DesktopBridge::Method {
  const char* name;
  ArgumentKind kind;
  void (DesktopBridge::*handler)(const EncodableValue* arguments, Result& result);
  // In place of `handler`, for a method answered when its work ends, after
  // its handler has returned.
  void (DesktopBridge::*late_handler)(const EncodableValue* arguments,
                                      std::unique_ptr<Result> result) = nullptr;
};

const DesktopBridge::Method* DesktopBridge::FindMethod(const std::string& name) {
  static const Method kMethods[] = {
      {"setTray", ArgumentKind::kMap, &DesktopBridge::HandleSetTray},
      {"notify", ArgumentKind::kMap, &DesktopBridge::HandleNotify},
      {"setAutostart", ArgumentKind::kMap, &DesktopBridge::HandleSetAutostart},
      {"getAutostart", ArgumentKind::kAnything, &DesktopBridge::HandleGetAutostart},
      {"openUrl", ArgumentKind::kString, &DesktopBridge::HandleOpenUrl},
      {"pickProgram", ArgumentKind::kAnything, &DesktopBridge::HandlePickProgram},
      {"show", ArgumentKind::kAnything, &DesktopBridge::HandleShow},
      {"hide", ArgumentKind::kAnything, &DesktopBridge::HandleHide},
      {"quit", ArgumentKind::kAnything, &DesktopBridge::HandleQuit},
      {"getDiagnostics", ArgumentKind::kAnything, &DesktopBridge::HandleGetDiagnostics},
      {"checkForUpdate", ArgumentKind::kAnything, nullptr, &DesktopBridge::HandleCheckForUpdate},
      {"downloadUpdate", ArgumentKind::kAnything, nullptr, &DesktopBridge::HandleDownloadUpdate},
      {"cancelUpdate", ArgumentKind::kAnything, &DesktopBridge::HandleCancelUpdate},
      {"installUpdate", ArgumentKind::kAnything, &DesktopBridge::HandleInstallUpdate},
  };
  for (const Method& method : kMethods) {
    if (name == method.name) {
      return &method;
    }
  }
  return nullptr;
}

void DesktopBridge::HandleMethodCall(const flutter::MethodCall<EncodableValue>& call,
                                     std::unique_ptr<Result> result) {
  const Method* method = FindMethod(call.method_name());
  if (method == nullptr) {
    result->NotImplemented();
    return;
  }
  if (!HoldsKind(call.arguments(), method->kind)) {
    result->Error("bad_args", call.method_name() + " expects " + KindName(method->kind));
    return;
  }
  if (method->late_handler != nullptr) {
    (this->*method->late_handler)(call.arguments(), std::move(result));
    return;
  }
  (this->*method->handler)(call.arguments(), *result);
}

void DesktopBridge::HandleSetTray(const EncodableValue* arguments, Result& result) {
  // After "quit" nothing new starts: the icon, removed then, is never added
  // back (it would outlive the process in the tray).
  if (quit_) {
    result.Success();
    return;
  }
  tray_.Apply(ReadTraySettings(std::get<EncodableMap>(*arguments)));
  result.Success();
}

void DesktopBridge::HandleNotify(const EncodableValue* arguments, Result& result) {
  if (quit_) {
    result.Success();
    return;
  }
  const NotifyArguments notice = ReadNotifyArguments(std::get<EncodableMap>(*arguments));
  tray_.ShowNotification(notice.title, notice.body);
  result.Success();
}

void DesktopBridge::HandleSetAutostart(const EncodableValue* arguments, Result& result) {
  const AutostartArguments autostart = ReadAutostartArguments(std::get<EncodableMap>(*arguments));
  SetAutostart(autostart.enabled, autostart.command);
  result.Success();
}

void DesktopBridge::HandleOpenUrl(const EncodableValue* arguments, Result& result) {
  const std::string& link = std::get<std::string>(*arguments);
  if (!IsHttpUrl(link)) {
    result.Error("bad_url", "only http and https links are opened");
    return;
  }
  // After "quit" the shell's activation of the browser would be new work:
  // answered null, nothing opened.
  if (!quit_ && !OpenUrl(window_.Handle(), ToUtf16(link))) {
    result.Error("open_failed", "the system could not open the link");
    return;
  }
  result.Success();
}

void DesktopBridge::HandlePickProgram(const EncodableValue* arguments, Result& result) {
  if (quit_) {
    result.Success();
    return;
  }
  // Counted until answered, not only while the dialog shows: a close that
  // ends the dialog is carried out after the answer has gone out.
  const ModalLoops::Scope call = modal_loops_.Enter(nullptr);
  std::wstring path;
  if (const std::optional<PickProgramArguments> dialog = ReadPickProgramArguments(arguments)) {
    path = PickProgram(window_.Handle(), dialog->title, dialog->label, modal_loops_);
  }
  if (path.empty()) {
    result.Success();
  } else {
    result.Success(EncodableValue(ToUtf8(path)));
  }
}

void DesktopBridge::HandleShow(const EncodableValue*, Result& result) {
  window_.BringToFront();
  result.Success();
}

void DesktopBridge::HandleHide(const EncodableValue*, Result& result) {
  window_.Hide();
  result.Success();
}

void DesktopBridge::HandleQuit(const EncodableValue*, Result& result) {
  Quit(result);
}

void DesktopBridge::Quit(Result& result) {
  LogEvent(LogLevel::kInfo, "quit");
  quit_ = true;
  tray_.RemoveTrayIcon();
  EndUpdates();
  result.Success();
  // The window only asks itself to close: the reply goes out before it
  // starts closing, and the window goes once no frame is on the stack.
  window_.Quit();
}
