/*
 * Wraps the Win32 calls the demo needs: UTF-8 and UTF-16 conversion both ways, the paths of the
 * host executable and of this library's assets, the current user's Run value, and logging to
 * standard error. The conversions, ModulePath and ReadRunValue first find out the size they need
 * and then fill a buffer of that size. Failures give an empty string or nothing, never an error.
 */
#include "demo_system.h"

#include <windows.h>

#include <vector>

namespace demo {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Kestrane VPN";

// Starts at MAX_PATH and doubles while the name fills the whole buffer, which is how truncation
// shows; 0 means failure and gives an empty path.
std::wstring ModulePath(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      return std::wstring(buffer.data(), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Finds the module that holds this function's code, so this library rather than the host, without
// taking a reference.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ThisModule), &module)) {
    return nullptr;
  }
  return module;
}

// The folder without a trailing separator; empty when the path has no separator.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

// Two passes: the first call only measures the UTF-16 length, the second fills a string of exactly
// that size; a failed measure gives an empty string.
std::wstring ToWide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  // The same input that was just measured: it fits.
  (void)::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Same two-pass scheme as ToWide, measuring UTF-8 bytes instead.
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return {};
  }
  std::string utf8(static_cast<size_t>(length), '\0');
  // The same input that was just measured: it fits.
  (void)::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring ExecutablePath() {
  return ModulePath(nullptr);
}

std::wstring AssetPath(const wchar_t* name) {
  // This library is data\app.so; the assets are in data\flutter_assets.
  const std::wstring data = FolderOf(ModulePath(ThisModule()));
  return data + L"\\flutter_assets\\" + name;
}

std::optional<std::wstring> ReadRunValue() {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size comes in bytes, terminator included; one spare character keeps the buffer ending in a
  // null for the wstring constructor. If the value grows between the two calls, the second fails
  // and nothing is returned.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1);
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, data.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data.data());
}

void Log(const std::string& line) {
  const std::string text = "demo: " + line + "\n";
  // A process without a standard error handle logs nothing.
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD written = 0;
  // Without a standard error stream the log has nowhere to go.
  (void)::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace demo
