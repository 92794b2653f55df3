// Owner of a kernel handle (file, process, thread) for the demo.
#ifndef STANDIN_APPS_DEMO_KERNEL_HANDLES_H_
#define STANDIN_APPS_DEMO_KERNEL_HANDLES_H_

#include <windows.h>

#include <utility>

namespace demo {

// CloseHandle on destruction; null and INVALID_HANDLE_VALUE both mean none.
class UniqueKernelHandle {
 public:
  UniqueKernelHandle() = default;
  explicit UniqueKernelHandle(HANDLE handle) : handle_(handle) {}
  UniqueKernelHandle(UniqueKernelHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueKernelHandle& operator=(UniqueKernelHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueKernelHandle(const UniqueKernelHandle&) = delete;
  UniqueKernelHandle& operator=(const UniqueKernelHandle&) = delete;
  ~UniqueKernelHandle() { Close(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset() {
    Close();
    handle_ = nullptr;
  }

 private:
  void Close() {
    if (*this) {
      // Closing a handle this object owns fails only for a bad handle.
      (void)::CloseHandle(handle_);
    }
  }

  HANDLE handle_ = nullptr;
};

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_KERNEL_HANDLES_H_
