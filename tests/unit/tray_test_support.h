// Shared pieces of the tray tests: icon files written at test time, the
// taskbar theme value set and restored, a recorder of the exact records
// handed to the shell, and questions to the real notification area.
#ifndef TESTS_UNIT_TRAY_TEST_SUPPORT_H_
#define TESTS_UNIT_TRAY_TEST_SUPPORT_H_

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "tray/tray_icon.h"

namespace tray_test {

// A fresh folder under the temporary directory, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, base);
    EXPECT_GT(length, 0u);
    path_ = std::wstring(base, length) + L"tovarin-tray-" +
            std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++Counter());
    EXPECT_TRUE(::CreateDirectoryW(path_.c_str(), nullptr)) << ::GetLastError();
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
          continue;
        }
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          (void)::DeleteFileW(path.c_str());
        }
      } while (::FindNextFileW(search, &found));
      (void)::FindClose(search);
    }
    (void)::RemoveDirectoryW(folder.c_str());
  }

  std::wstring path_;
};

// Creates or replaces a file with exactly `bytes`.
inline void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << ::GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(
      ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// A 16x16 icon file of one opaque colour: an icon directory with one 32-bit
// image (the bitmap header's height counts the colour and mask halves).
inline void WriteSolidIcon(const std::wstring& path, uint8_t red, uint8_t green, uint8_t blue) {
  constexpr uint32_t kSide = 16;
  constexpr uint32_t kPixelBytes = kSide * kSide * 4;
  constexpr uint32_t kMaskBytes = kSide * 4;  // one bit per pixel, rows padded to 32 bits
  constexpr uint32_t kImageBytes = 40 + kPixelBytes + kMaskBytes;
  std::vector<uint8_t> bytes;
  auto put16 = [&bytes](uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  };
  auto put32 = [&put16](uint32_t value) {
    put16(value & 0xffff);
    put16(value >> 16);
  };
  put16(0);  // reserved
  put16(1);  // icon
  put16(1);  // one image
  bytes.push_back(kSide);
  bytes.push_back(kSide);
  bytes.push_back(0);  // no palette
  bytes.push_back(0);
  put16(1);   // planes
  put16(32);  // bits per pixel
  put32(kImageBytes);
  put32(22);  // offset of the image
  put32(40);  // BITMAPINFOHEADER
  put32(kSide);
  put32(kSide * 2);
  put16(1);
  put16(32);
  for (int i = 0; i < 6; ++i) {
    put32(0);  // compression, sizes, resolutions, colours
  }
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    bytes.insert(bytes.end(), {blue, green, red, 0xff});
  }
  bytes.insert(bytes.end(), kMaskBytes, 0);
  WriteFileBytes(path, bytes);
}

// True while `icon` is a live icon handle; false once it was destroyed.
inline bool IconIsAlive(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) {
    return false;
  }
  if (info.hbmColor != nullptr) {
    (void)::DeleteObject(info.hbmColor);
  }
  if (info.hbmMask != nullptr) {
    (void)::DeleteObject(info.hbmMask);
  }
  return true;
}

// The colour at the centre of an icon, drawn on white.
inline COLORREF IconColour(HICON icon) {
  const HDC screen = ::GetDC(nullptr);
  const HDC dc = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 32);
  const HGDIOBJ old = ::SelectObject(dc, bitmap);
  const RECT all{0, 0, 32, 32};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  const COLORREF colour = ::GetPixel(dc, 8, 8);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

// Sets "SystemUsesLightTheme" for the test and puts back what was there.
class TaskbarTheme {
 public:
  static constexpr wchar_t kKey[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  static constexpr wchar_t kValue[] = L"SystemUsesLightTheme";

  TaskbarTheme() {
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_ANY, &saved_type_, nullptr, &size) ==
        ERROR_SUCCESS) {
      saved_.emplace(size);
      if (::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_ANY, &saved_type_, saved_->data(),
                         &size) != ERROR_SUCCESS) {
        saved_.reset();
      }
    }
  }
  ~TaskbarTheme() {
    if (saved_) {
      (void)::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, saved_type_, saved_->data(),
                              static_cast<DWORD>(saved_->size()));
    } else {
      Remove();
    }
  }
  TaskbarTheme(const TaskbarTheme&) = delete;
  TaskbarTheme& operator=(const TaskbarTheme&) = delete;

  void Set(DWORD value) const {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &value, sizeof(value)),
              ERROR_SUCCESS);
  }
  void SetText(const std::wstring& text) const {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  void Remove() const { (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }
  void Light() const { Set(1); }
  void Dark() const { Set(0); }

 private:
  DWORD saved_type_ = REG_NONE;
  std::optional<std::vector<BYTE>> saved_;
};

// One call to the shell as the tray made it.
struct ShellCall {
  DWORD message;
  NOTIFYICONDATAW data;
};

// Keeps every record handed to the shell; answers from a script (true/false
// per call) while it lasts, then passes the record on to the real
// notification area or, offline, says yes.
class ShellRecorder {
 public:
  ShellNotifyIcon Seam() {
    return [this](DWORD message, NOTIFYICONDATAW* data) -> BOOL {
      calls_.push_back({message, *data});
      if (!script_.empty()) {
        const bool answer = script_.front();
        script_.erase(script_.begin());
        return answer ? TRUE : FALSE;
      }
      if (offline_) {
        return TRUE;
      }
      return ::Shell_NotifyIconW(message, data);
    };
  }

  void Script(std::vector<bool> answers) { script_ = std::move(answers); }
  void GoOffline() { offline_ = true; }
  const std::vector<ShellCall>& calls() const { return calls_; }
  std::vector<ShellCall> Take() { return std::exchange(calls_, {}); }

 private:
  std::vector<ShellCall> calls_;
  std::vector<bool> script_;
  bool offline_ = false;
};

// The record as the tray must hand it over: zero but for what is set here.
inline NOTIFYICONDATAW IdentityRecord(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kTrayIconId;
  return data;
}

// Every member, each text buffer in full (past its terminator too), so a
// stray member or a stray unit anywhere in the record shows.
inline void ExpectSameRecord(const NOTIFYICONDATAW& actual, const NOTIFYICONDATAW& expected) {
  auto whole = [](const auto& field) {
    return std::wstring(field, sizeof(field) / sizeof(field[0]));
  };
  EXPECT_EQ(actual.cbSize, expected.cbSize);
  EXPECT_EQ(actual.hWnd, expected.hWnd);
  EXPECT_EQ(actual.uID, expected.uID);
  EXPECT_EQ(actual.uFlags, expected.uFlags);
  EXPECT_EQ(actual.uCallbackMessage, expected.uCallbackMessage);
  EXPECT_EQ(actual.hIcon, expected.hIcon);
  EXPECT_EQ(whole(actual.szTip), whole(expected.szTip));
  EXPECT_EQ(actual.dwState, expected.dwState);
  EXPECT_EQ(actual.dwStateMask, expected.dwStateMask);
  EXPECT_EQ(whole(actual.szInfo), whole(expected.szInfo));
  EXPECT_EQ(actual.uTimeout, expected.uTimeout);
  EXPECT_EQ(whole(actual.szInfoTitle), whole(expected.szInfoTitle));
  EXPECT_EQ(actual.dwInfoFlags, expected.dwInfoFlags);
  EXPECT_EQ(std::memcmp(&actual.guidItem, &expected.guidItem, sizeof(GUID)), 0);
  EXPECT_EQ(actual.hBalloonIcon, expected.hBalloonIcon);
}

// Whether the real notification area holds the icon (window, 1): a modify
// that changes nothing succeeds only for an icon it knows.
inline bool ShellHoldsIcon(HWND window) {
  NOTIFYICONDATAW data = IdentityRecord(window);
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// An icon of a window of its own that stays in the tray while a suite runs.
// Wine hides its tray window when the last icon goes, which costs about 2 s
// each time; with this one in place, the tests' own icons come and go freely.
class ResidentIcon {
 public:
  ResidentIcon()
      : window_(::CreateWindowExW(0,
                                  L"STATIC",
                                  L"Resident tray icon",
                                  WS_POPUP,
                                  0,
                                  0,
                                  0,
                                  0,
                                  nullptr,
                                  nullptr,
                                  ::GetModuleHandleW(nullptr),
                                  nullptr)),
        image_(static_cast<HICON>(
            ::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED))) {
    NOTIFYICONDATAW data = IdentityRecord(window_.get());
    data.uFlags = NIF_ICON;
    data.hIcon = image_;
    added_ = window_ && ::Shell_NotifyIconW(NIM_ADD, &data);
  }
  ~ResidentIcon() {
    if (added_) {
      NOTIFYICONDATAW data = IdentityRecord(window_.get());
      (void)::Shell_NotifyIconW(NIM_DELETE, &data);
    }
  }
  ResidentIcon(const ResidentIcon&) = delete;
  ResidentIcon& operator=(const ResidentIcon&) = delete;

 private:
  UniqueHwnd window_;
  HICON image_;  // shared, never destroyed
  bool added_ = false;
};

// What a re-created taskbar knows of the icon: nothing.
inline void ForgetIcon(HWND window) {
  NOTIFYICONDATAW data = IdentityRecord(window);
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &data));
}

// Watches the popup menus this thread shows, from a thread timer that fires
// inside the menu's own loop: what it saw of each, and, when asked, it
// dismisses each menu with Esc as soon as it has looked at it.
class MenuWatcher {
 public:
  struct Seen {
    RECT rect;
    LONG_PTR ex_style;
    // The menu and every submenu in it, at any depth.
    std::vector<HMENU> menus;
  };

  explicit MenuWatcher(bool dismiss) : dismiss_(dismiss) {
    Current() = this;
    timer_ = ::SetTimer(nullptr, 0, 5, &MenuWatcher::OnTimer);
    EXPECT_NE(timer_, 0u);
  }
  ~MenuWatcher() {
    (void)::KillTimer(nullptr, timer_);
    Current() = nullptr;
  }
  MenuWatcher(const MenuWatcher&) = delete;
  MenuWatcher& operator=(const MenuWatcher&) = delete;

  // The first look at each menu that opened, in order.
  const std::vector<Seen>& seen() const { return seen_; }
  std::vector<Seen> Take() { return std::exchange(seen_, {}); }

 private:
  static MenuWatcher*& Current() {
    static MenuWatcher* current = nullptr;
    return current;
  }

  static void AddTree(HMENU menu, std::vector<HMENU>& menus) {
    menus.push_back(menu);
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      if (const HMENU submenu = ::GetSubMenu(menu, i)) {
        AddTree(submenu, menus);
      }
    }
  }

  static BOOL CALLBACK Look(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<MenuWatcher*>(param);
    wchar_t name[16] = {};
    if (!::IsWindowVisible(window) || ::GetClassNameW(window, name, 16) == 0 ||
        std::wstring(name) != L"#32768") {
      return TRUE;
    }
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
    if (menu != self->last_menu_) {
      self->last_menu_ = menu;
      Seen seen{};
      (void)::GetWindowRect(window, &seen.rect);
      seen.ex_style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
      AddTree(menu, seen.menus);
      self->seen_.push_back(std::move(seen));
    }
    if (self->dismiss_) {
      (void)::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
    }
    return FALSE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (MenuWatcher* self = Current()) {
      (void)::EnumThreadWindows(::GetCurrentThreadId(), &MenuWatcher::Look,
                                reinterpret_cast<LPARAM>(self));
    }
  }

  bool dismiss_;
  UINT_PTR timer_ = 0;
  HMENU last_menu_ = nullptr;
  std::vector<Seen> seen_;
};

}  // namespace tray_test

#endif  // TESTS_UNIT_TRAY_TEST_SUPPORT_H_
