// The engine's messenger object: counted, lockable, and told when its engine
// goes.
#ifndef STANDIN_ENGINE_MESSENGER_H_
#define STANDIN_ENGINE_MESSENGER_H_

#include <windows.h>

#include <atomic>

#include "flutter_windows.h"
#include "handles.h"

struct FlutterDesktopMessenger : standin::HandleObject<standin::HandleKind::kMessenger> {
 public:
  // Starts with one reference, the engine's.
  explicit FlutterDesktopMessenger(FlutterDesktopEngine* engine);
  ~FlutterDesktopMessenger();

  FlutterDesktopMessenger(const FlutterDesktopMessenger&) = delete;
  FlutterDesktopMessenger& operator=(const FlutterDesktopMessenger&) = delete;

  void AddRef();
  // The last reference frees this object.
  void Release();

  // Recursive, as a critical section is.
  void Lock();
  // Ends the process when the calling thread does not hold the lock.
  void Unlock(const char* function);

  bool IsAvailable();
  // The engine, for a caller that holds the lock; the process ends when the
  // engine is gone.
  FlutterDesktopEngine* AvailableEngine(const char* function);
  // Called by the engine as it goes: waits for a holder of the lock, and
  // leaves the messenger unavailable.
  void DetachEngine();

 private:
  CRITICAL_SECTION lock_;
  // Written by the holder of the lock; read by anyone to tell a stray unlock.
  std::atomic<DWORD> owner_thread_{0};
  std::atomic<int> lock_depth_{0};
  LONG references_ = 1;
  // Read and written under the lock.
  FlutterDesktopEngine* engine_;
};

namespace standin {

// Holds the messenger's lock for its lifetime.
class ScopedMessengerLock {
 public:
  ScopedMessengerLock(FlutterDesktopMessenger* messenger, const char* function)
      : messenger_(messenger), function_(function) {
    messenger_->Lock();
  }
  ~ScopedMessengerLock() { messenger_->Unlock(function_); }

  ScopedMessengerLock(const ScopedMessengerLock&) = delete;
  ScopedMessengerLock& operator=(const ScopedMessengerLock&) = delete;

 private:
  FlutterDesktopMessenger* messenger_;
  const char* function_;
};

}  // namespace standin

#endif  // STANDIN_ENGINE_MESSENGER_H_
