#include "tray/tray_icon.h"

#include <cwchar>
#include <utility>

#include "common/frozen_names.h"
#include "common/registered_message.h"
#include "diagnostics/log.h"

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

TrayIcon::TrayIcon(HWND window, ModalLoops& modal_loops, ShellNotifyIcon notify_icon)
    : window_(window),
      modal_loops_(modal_loops),
      notify_icon_(std::move(notify_icon)),
      // A failed registration gives 0, which matches no message.
      taskbar_created_message_(::RegisterWindowMessageW(kTaskbarCreatedMessageName)) {}

TrayIcon::~TrayIcon() {
  RemoveTrayIcon();
}

std::optional<LRESULT> TrayIcon::HandleWindowMessage(UINT message,
                                                     WPARAM,
                                                     LPARAM lparam,
                                                     TrayListener& listener) {
  if (message == kTrayCallbackMessage) {
    // Only the low word is the event; the icon id is not looked at.
    HandleCallback(LOWORD(lparam), listener);
    return 0;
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

void TrayIcon::HandleCallback(UINT event, TrayListener& listener) {
  switch (event) {
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      if (const int id = ShowMenu(); id != 0) {
        listener.OnTrayMenuChosen(id);
      }
      break;
    case WM_LBUTTONUP:
    case NIN_BALLOONUSERCLICK:
      listener.OnTrayClicked();
      break;
    default:
      // Moves, presses and double clicks are consumed without effect.
      break;
  }
}

void TrayIcon::Apply(const TraySettings& settings) {
  settings_ = settings;
  LoadThemedTrayIcon();
  UpdateTrayIcon();
}

void TrayIcon::LoadThemedTrayIcon() {
  std::wstring candidate = settings_.icon_path;
  if (!TaskbarUsesLightTheme()) {
    std::wstring dark = DarkVariantPath(candidate);
    if (!dark.empty() && FileExists(dark)) {
      candidate = std::move(dark);
    }
  }
  if (candidate == loaded_icon_path_) {
    return;
  }
  // The small-icon size is read at each load: it follows the DPI.
  auto* loaded = static_cast<HICON>(::LoadImageW(nullptr, candidate.c_str(), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE));
  if (loaded == nullptr) {
    // The old image and its path stay: an unloadable file is not reported.
    return;
  }
  icon_.reset(loaded);
  loaded_icon_path_ = std::move(candidate);
}

NOTIFYICONDATAW TrayIcon::IdentityRecord() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kTrayIconId;
  return data;
}

void TrayIcon::UpdateTrayIcon() {
  // Without an image there is no icon to put into the tray.
  if (!icon_) {
    return;
  }
  NOTIFYICONDATAW data = IdentityRecord();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_.get();
  CopyTruncated(data.szTip, settings_.tooltip);
  if (icon_added_) {
    // A refused modify leaves the icon as it was; the next update retries.
    if (!notify_icon_(NIM_MODIFY, &data)) {
      LogSystemFailure("Shell_NotifyIconW(NIM_MODIFY)", ::GetLastError());
    }
    return;
  }
  if (notify_icon_(NIM_ADD, &data)) {
    icon_added_ = true;
    return;
  }
  // A shell that still holds our icon (a taskbar-created broadcast that did
  // not come from a new taskbar) refuses the add; the icon is in the tray all
  // the same, and must count as added so that balloons and removal reach it.
  icon_added_ = notify_icon_(NIM_MODIFY, &data) != FALSE;
  if (!icon_added_) {
    LogSystemFailure("Shell_NotifyIconW(NIM_ADD)", ::GetLastError());
  }
}

void TrayIcon::RemoveTrayIcon() {
  if (!icon_added_) {
    return;
  }
  NOTIFYICONDATAW data = IdentityRecord();
  // A refused delete leaves nothing to retry: the shell drops the icon with
  // the window anyway.
  if (!notify_icon_(NIM_DELETE, &data)) {
    LogSystemFailure("Shell_NotifyIconW(NIM_DELETE)", ::GetLastError());
  }
  icon_added_ = false;
}

void TrayIcon::ShowNotification(const std::wstring& title, const std::wstring& body) {
  if (!icon_added_) {
    return;
  }
  NOTIFYICONDATAW data = IdentityRecord();
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  CopyTruncated(data.szInfoTitle, title);
  CopyTruncated(data.szInfo, body);
  // A refused balloon is dropped; the application is not told.
  if (!notify_icon_(NIM_MODIFY, &data)) {
    LogSystemFailure("Shell_NotifyIconW(NIF_INFO)", ::GetLastError());
  }
}

int TrayIcon::ShowMenu() {
  const UniqueHMenu menu = BuildPopupMenu(settings_.menu_items);
  if (!menu) {
    return 0;
  }
  POINT cursor{};
  // Without a position the menu opens at the screen's corner, still usable.
  (void)::GetCursorPos(&cursor);
  // The menu closes on a click elsewhere only when its owner is in front;
  // when the shell refuses, the menu still opens.
  (void)::SetForegroundWindow(window_);
  const UINT flags = TrayMenuFlags(::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0, settings_.rtl);
  BOOL id = 0;
  {
    // EndMenu ends the menu this thread tracks, and this is the only one.
    const ModalLoops::Scope loop = modal_loops_.Enter([] { (void)::EndMenu(); });
    id = ::TrackPopupMenu(menu.get(), flags, cursor.x, cursor.y, 0, window_, nullptr);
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
  // The new taskbar knows no icons: add ours again instead of modifying it.
  icon_added_ = false;
  UpdateTrayIcon();
}
