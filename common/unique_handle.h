// Move-only owners for Win32 handles and COM pointers.
#ifndef COMMON_UNIQUE_HANDLE_H_
#define COMMON_UNIQUE_HANDLE_H_

#include <objbase.h>
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <winhttp.h>
#include <wtsapi32.h>

#include <utility>

// Owns one handle of the kind described by Traits:
//   using pointer = ...;              the handle type
//   static pointer Invalid();         the value that owns nothing
//   static void Close(pointer);       releases a valid handle
template <typename Traits>
class UniqueHandle {
 public:
  using pointer = typename Traits::pointer;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(pointer value) noexcept : value_(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  pointer get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }

  // Releases the owned handle and takes `value`.
  void reset(pointer value = Traits::Invalid()) noexcept {
    pointer old = std::exchange(value_, value);
    if (old != Traits::Invalid()) {
      Traits::Close(old);
    }
  }

  pointer release() noexcept { return std::exchange(value_, Traits::Invalid()); }

  // For out-parameters: releases the current handle first.
  pointer* put() noexcept {
    reset();
    return &value_;
  }

 private:
  pointer value_ = Traits::Invalid();
};

namespace handle_traits {

struct Kernel {
  using pointer = HANDLE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::CloseHandle(h); }
};

// Files and other handles whose failure value is INVALID_HANDLE_VALUE, not null.
struct File {
  using pointer = HANDLE;
  static pointer Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(pointer h) { ::CloseHandle(h); }
};

// FindFirstFileW's searches.
struct FindFile {
  using pointer = HANDLE;
  static pointer Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(pointer h) { ::FindClose(h); }
};

struct RegistryKey {
  using pointer = HKEY;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::RegCloseKey(h); }
};

struct Menu {
  using pointer = HMENU;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::DestroyMenu(h); }
};

struct Icon {
  using pointer = HICON;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::DestroyIcon(h); }
};

struct Window {
  using pointer = HWND;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::DestroyWindow(h); }
};

struct Module {
  using pointer = HMODULE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::FreeLibrary(h); }
};

struct BCryptAlgorithm {
  using pointer = BCRYPT_ALG_HANDLE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::BCryptCloseAlgorithmProvider(h, 0); }
};

struct BCryptKey {
  using pointer = BCRYPT_KEY_HANDLE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::BCryptDestroyKey(h); }
};

struct BCryptHash {
  using pointer = BCRYPT_HASH_HANDLE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::BCryptDestroyHash(h); }
};

// Sessions, connections and requests alike.
struct WinHttp {
  using pointer = HINTERNET;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::WinHttpCloseHandle(h); }
};

// A window's registration for the session's notifications (lock, unlock).
struct SessionNotification {
  using pointer = HWND;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer h) { ::WTSUnRegisterSessionNotification(h); }
};

template <typename T>
struct LocalMemory {
  using pointer = T;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer p) { ::LocalFree(reinterpret_cast<HLOCAL>(p)); }
};

template <typename T>
struct CoTaskMemory {
  using pointer = T;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer p) { ::CoTaskMemFree(p); }
};

}  // namespace handle_traits

using UniqueKernelHandle = UniqueHandle<handle_traits::Kernel>;
using UniqueFile = UniqueHandle<handle_traits::File>;
using UniqueFindFile = UniqueHandle<handle_traits::FindFile>;
using UniqueHKey = UniqueHandle<handle_traits::RegistryKey>;
using UniqueHMenu = UniqueHandle<handle_traits::Menu>;
using UniqueHIcon = UniqueHandle<handle_traits::Icon>;
using UniqueHwnd = UniqueHandle<handle_traits::Window>;
using UniqueHModule = UniqueHandle<handle_traits::Module>;
using UniqueBCryptAlgorithm = UniqueHandle<handle_traits::BCryptAlgorithm>;
using UniqueBCryptKey = UniqueHandle<handle_traits::BCryptKey>;
using UniqueBCryptHash = UniqueHandle<handle_traits::BCryptHash>;
using UniqueWinHttp = UniqueHandle<handle_traits::WinHttp>;
using UniqueSessionNotification = UniqueHandle<handle_traits::SessionNotification>;
template <typename T>
using UniqueLocalPtr = UniqueHandle<handle_traits::LocalMemory<T>>;
template <typename T>
using UniqueCoTaskMemPtr = UniqueHandle<handle_traits::CoTaskMemory<T>>;

// Owns one reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  void reset() noexcept {
    if (ptr_ != nullptr) {
      std::exchange(ptr_, nullptr)->Release();
    }
  }

  // For out-parameters of creation functions: releases the current object.
  T** put() noexcept {
    reset();
    return &ptr_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

 private:
  T* ptr_ = nullptr;
};

// Initialises COM for this thread as a single-threaded apartment and
// uninitialises it only when that initialisation succeeded (S_FALSE, "already
// initialised", also counts and must be balanced).
class ScopedComApartment {
 public:
  ScopedComApartment() noexcept
      : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ScopedComApartment(const ScopedComApartment&) = delete;
  ScopedComApartment& operator=(const ScopedComApartment&) = delete;
  ~ScopedComApartment() { Uninitialize(); }

  bool initialized() const noexcept { return initialized_; }

  void Uninitialize() noexcept {
    if (std::exchange(initialized_, false)) {
      ::CoUninitialize();
    }
  }
  // For the creation-failure path, which ends the process with COM left
  // initialised.
  void Abandon() noexcept { initialized_ = false; }

 private:
  bool initialized_;
};

#endif  // COMMON_UNIQUE_HANDLE_H_
