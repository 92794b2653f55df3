// The host's end of the "app/desktop" channel: answers the application's
// method calls, holds the tray state, hooks the main window's messages and
// sends the desktop events.
#ifndef BRIDGE_DESKTOP_BRIDGE_H_
#define BRIDGE_DESKTOP_BRIDGE_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result.h>

#include "runner/unique_handle.h"
#include "tray/tray_menu_item.h"

// Identity and callback message of the one notification-area icon.
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

class DesktopBridge {
 public:
  // `messenger` outlives the bridge; `window` is the main window.
  DesktopBridge(flutter::BinaryMessenger* messenger, HWND window, uint64_t instance_id);
  ~DesktopBridge();

  DesktopBridge(const DesktopBridge&) = delete;
  DesktopBridge& operator=(const DesktopBridge&) = delete;

  // Answers one call of the application, exactly once, before returning.
  void HandleMethodCall(const flutter::MethodCall<flutter::EncodableValue>& call,
                        std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  // Offered every message of the main window first; a value means handled.
  std::optional<LRESULT> HandleWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void BringToFront();

  // Fire and forget: no reply is awaited.
  void SendEvent(const std::string& name,
                 std::unique_ptr<flutter::EncodableValue> arguments = nullptr);

  void SetTray(const flutter::EncodableMap& settings);
  void LoadThemedTrayIcon();
  void UpdateTrayIcon();
  void RemoveTrayIcon();
  void ShowNotification(const std::wstring& title, const std::wstring& body);

  void SetAutostart(bool enabled, const std::wstring& command);
  // True when the shell reports success.
  bool OpenUrl(const std::wstring& link);
  // The chosen file's path, or empty when nothing was chosen.
  std::wstring PickProgram(const std::wstring& title, const std::wstring& label);

 private:
  void ApplyMinimumTrackSize(MINMAXINFO* info) const;
  void RecheckTrayTheme();
  void HandleTrayCallback(UINT event);
  void ShowTrayMenu();

  HWND window_;
  std::unique_ptr<flutter::MethodChannel<flutter::EncodableValue>> channel_;
  bool quitting_ = false;
  bool icon_added_ = false;
  UniqueHIcon icon_;
  std::wstring loaded_icon_path_;
  std::wstring icon_path_;
  std::wstring tooltip_;
  bool rtl_ = false;
  std::vector<TrayMenuItem> menu_items_;
  UINT taskbar_created_message_;
  UINT activate_message_;
  uint64_t instance_id_;
};

#endif  // BRIDGE_DESKTOP_BRIDGE_H_
