#include "tray/tray_icon.h"

#include <cwchar>
#include <utility>

#include "common/frozen_names.h"
#include "common/registered_message.h"
#include "common/utf.h"
#include "tray/tray_callback.h"
#include "tray/tray_icon_guid.h"

namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kSystemUsesLightTheme[] = L"SystemUsesLightTheme";
constexpr wchar_t kDarkSuffix[] = L"-dark";
// The setting name that WM_SETTINGCHANGE carries when light/dark mode flips.
constexpr wchar_t kColorSetSetting[] = L"ImmersiveColorSet";

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool FileExists(const std::wstring& path) {
  // Anything of that name counts, a folder too.
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsColorSetChange(LPARAM lparam) {
  const auto* setting = reinterpret_cast<const wchar_t*>(lparam);
  return setting != nullptr && std::wcscmp(setting, kColorSetSetting) == 0;
}

}  // namespace

std::wstring DarkVariantPath(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) {
    return {};
  }
  return path.substr(0, dot) + kDarkSuffix + path.substr(dot);
}

bool TaskbarUsesLightTheme() {
  DWORD light = 0;
  DWORD size = sizeof(light);
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kSystemUsesLightTheme,
                                        RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light != 0;
}

UINT TrayMenuFlags(bool drop_right_aligned, bool rtl) {
  UINT flags = TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD | TPM_TOPALIGN;
  flags |= drop_right_aligned ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  if (rtl) {
    flags |= TPM_LAYOUTRTL;
  }
  return flags;
}

size_t TruncatedLength(const std::wstring& text, size_t capacity) {
  if (capacity == 0) {
    return 0;
  }
  const size_t limit = capacity - 1;
  if (text.size() <= limit) {
    return text.size();
  }
  // Cutting between the two halves of a pair would leave a lone high
  // surrogate, which the shell shows as a broken character.
  if (limit > 0 && IsHighSurrogate(text[limit - 1]) && IsLowSurrogate(text[limit])) {
    return limit - 1;
  }
  return limit;
}

UINT WindowDpi(HWND window) {
  const UINT dpi = ::GetDpiForWindow(window);
  return dpi != 0 ? dpi : ::GetDpiForSystem();
}

TrayIcon::TrayIcon(HWND window,
                   const std::wstring& executable_path,
                   uint64_t instance_id,
                   ModalLoops& modal_loops,
                   ShellNotifyIcon notify_icon)
    : window_(window),
      modal_loops_(modal_loops),
      shell_(window, TrayIconGuid(executable_path, instance_id), std::move(notify_icon)),
      // A failed registration gives 0, which matches no message.
      taskbar_created_message_(::RegisterWindowMessageW(kTaskbarCreatedMessageName)),
      dpi_(WindowDpi(window)) {}

TrayIcon::~TrayIcon() {
  RemoveTrayIcon();
}

std::optional<LRESULT> TrayIcon::HandleWindowMessage(UINT message,
                                                     WPARAM wparam,
                                                     LPARAM lparam,
                                                     TrayListener& listener) {
  if (message == kTrayCallbackMessage) {
    HandleCallback(wparam, lparam, listener);
    return 0;
  }
  if (message == WM_ENDSESSION && wparam != FALSE) {
    // The process is ended soon after: the icon goes first, so that it never
    // outlives it. Left unhandled: the session watch waits for the
    // application.
    RemoveTrayIcon();
    return std::nullopt;
  }
  if (message == WM_DPICHANGED) {
    // Both halves hold the same DPI. Left unhandled: the window takes its
    // new size too.
    ChangeDpi(LOWORD(wparam));
    return std::nullopt;
  }
  if (message == WM_SETTINGCHANGE) {
    if (IsColorSetChange(lparam)) {
      RecheckTheme();
    }
    // Left unhandled either way: the engine and the window follow the theme
    // too.
    return std::nullopt;
  }
  // Registered ids are only known at run time, so they cannot be cases.
  if (IsRegisteredMessage(message, taskbar_created_message_)) {
    RestoreAfterTaskbarRestart();
    return 0;
  }
  return std::nullopt;
}

void TrayIcon::HandleCallback(WPARAM wparam, LPARAM lparam, TrayListener& listener) {
  const TrayCallback callback = ReadTrayCallback(wparam, lparam);
  POINT point{callback.anchor.x, callback.anchor.y};
  switch (callback.action) {
    case TrayAction::kClick:
      listener.OnTrayClicked();
      return;
    case TrayAction::kMenuAtCursor:
      // Without a position the menu opens at the screen's corner, still
      // usable.
      (void)::GetCursorPos(&point);
      break;
    case TrayAction::kMenuAtAnchor:
      break;
    case TrayAction::kNone:
      // Moves, presses and double clicks are consumed without effect.
      return;
  }
  if (const int id = ShowMenu(point); id != 0) {
    listener.OnTrayMenuChosen(id);
  }
}

void TrayIcon::Apply(const TraySettings& settings) {
  settings_ = settings;
  LoadThemedTrayIcon();
  UpdateTrayIcon();
}

void TrayIcon::LoadThemedTrayIcon() {
  std::wstring candidate = AsWide(settings_.icon_path);
  if (!TaskbarUsesLightTheme()) {
    std::wstring dark = DarkVariantPath(candidate);
    if (!dark.empty() && FileExists(dark)) {
      candidate = std::move(dark);
    }
  }
  if (candidate == loaded_icon_path_) {
    return;
  }
  UniqueHIcon loaded = LoadImageFile(candidate);
  if (!loaded) {
    // The old image and its path stay: an unloadable file is not reported.
    return;
  }
  icon_ = std::move(loaded);
  loaded_icon_path_ = std::move(candidate);
}

UniqueHIcon TrayIcon::LoadImageFile(const std::wstring& path) const {
  return UniqueHIcon(static_cast<HICON>(
      ::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, ::GetSystemMetricsForDpi(SM_CXSMICON, dpi_),
                   ::GetSystemMetricsForDpi(SM_CYSMICON, dpi_), LR_LOADFROMFILE)));
}

void TrayIcon::ReloadImage() {
  if (!icon_) {
    return;
  }
  if (UniqueHIcon reloaded = LoadImageFile(loaded_icon_path_)) {
    icon_ = std::move(reloaded);
  }
}

void TrayIcon::ChangeDpi(UINT dpi) {
  if (dpi == 0) {
    return;
  }
  dpi_ = dpi;
  ReloadImage();
  UpdateTrayIcon();
}

void TrayIcon::UpdateTrayIcon() {
  // Without an image there is no icon to put into the tray.
  if (!icon_) {
    return;
  }
  NOTIFYICONDATAW data = shell_.Record();
  // Version 4 hides the standard tooltip unless it is asked for.
  data.uFlags |= NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_.get();
  CopyTruncated(data.szTip, AsWide(settings_.tooltip));
  shell_.Show(data);
}

void TrayIcon::RemoveTrayIcon() {
  shell_.Remove();
}

void TrayIcon::ShowNotification(const std::wstring& title, const std::wstring& body) {
  NOTIFYICONDATAW data = shell_.Record();
  data.uFlags |= NIF_INFO;
  data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  CopyTruncated(data.szInfoTitle, title);
  CopyTruncated(data.szInfo, body);
  shell_.Modify(data);
}

int TrayIcon::ShowMenu(POINT point) {
  const UniqueHMenu menu = BuildPopupMenu(settings_.menu_items);
  if (!menu) {
    return 0;
  }
  // The menu takes the keyboard, and closes on a click elsewhere, only when
  // its owner is in front; when the shell refuses, the menu still opens.
  (void)::SetForegroundWindow(window_);
  const UINT flags = TrayMenuFlags(::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0, settings_.rtl);
  BOOL id = 0;
  {
    // EndMenu ends the menu this thread tracks, and this is the only one.
    const ModalLoops::Scope loop = modal_loops_.Enter([] { (void)::EndMenu(); });
    id = ::TrackPopupMenu(menu.get(), flags, point.x, point.y, 0, window_, nullptr);
  }
  // Lets the shell see the menu's loop end, so that the next click on the
  // icon opens the menu again; nothing to do if the queue is full.
  (void)::PostMessageW(window_, WM_NULL, 0, 0);
  return id;
}

void TrayIcon::RecheckTheme() {
  if (settings_.icon_path.empty()) {
    return;
  }
  const std::wstring previous = loaded_icon_path_;
  LoadThemedTrayIcon();
  if (loaded_icon_path_ != previous) {
    UpdateTrayIcon();
  }
}

void TrayIcon::RestoreAfterTaskbarRestart() {
  // A taskbar often starts anew after the display's scale changed: the image
  // is loaded again at the DPI of now.
  dpi_ = WindowDpi(window_);
  ReloadImage();
  // The new taskbar knows no icons: add ours again instead of modifying it.
  shell_.Forget();
  UpdateTrayIcon();
}
