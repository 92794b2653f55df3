// The messenger object and the exported messenger functions.
#include "messenger.h"

#include "engine.h"

// The critical section must exist before any Lock. references_ starts at 1, the engine's own.
FlutterDesktopMessenger::FlutterDesktopMessenger(FlutterDesktopEngine* engine) : engine_(engine) {
  InitializeCriticalSection(&lock_);
}

// Reached only through the last Release, so no thread may still hold or wait on the lock when it
// runs.
FlutterDesktopMessenger::~FlutterDesktopMessenger() {
  DeleteCriticalSection(&lock_);
}

void FlutterDesktopMessenger::AddRef() {
  InterlockedIncrement(&references_);
}

// InterlockedDecrement returns the new count, so exactly one caller sees 0 and deletes. For
// example, with the engine's reference plus one AddRef, the second Release frees. The memory is
// then poisoned and quarantined, so a later call through this handle ends the process as a freed
// handle.
void FlutterDesktopMessenger::Release() {
  if (InterlockedDecrement(&references_) == 0) {
    delete this;
  }
}

// Both fields are written only after the section is entered, so only the holder writes them. A
// second Lock on the same thread raises the depth to 2 and needs two Unlocks.
void FlutterDesktopMessenger::Lock() {
  EnterCriticalSection(&lock_);
  owner_thread_ = GetCurrentThreadId();
  ++lock_depth_;
}

void FlutterDesktopMessenger::Unlock(const char* function) {
  // Only the holder can see its own id here: another thread reads a stale
  // owner or 0, never its own.
  if (lock_depth_ == 0 || owner_thread_ != GetCurrentThreadId()) {
    standin::EndOnFault(function, "unlock of a messenger this thread has not locked");
  }
  // The owner is cleared only at the outermost unlock, so a nested Unlock still finds its own id.
  if (--lock_depth_ == 0) {
    owner_thread_ = 0;
  }
  LeaveCriticalSection(&lock_);
}

// Locked, so the answer cannot race DetachEngine. The engine may still go right after this
// returns.
bool FlutterDesktopMessenger::IsAvailable() {
  standin::ScopedMessengerLock lock(this, "FlutterDesktopMessengerIsAvailable");
  return engine_ != nullptr;
}

// Takes no lock itself. Its callers hold a ScopedMessengerLock, so DetachEngine cannot clear
// engine_ between this check and the use.
FlutterDesktopEngine* FlutterDesktopMessenger::AvailableEngine(const char* function) {
  if (engine_ == nullptr) {
    standin::EndOnFault(function, "messenger used after its engine is gone");
  }
  return engine_;
}

// Taking the lock waits out any thread inside a send, response or handler call. After this
// returns, such calls end the process in AvailableEngine instead of reaching a destroyed engine.
void FlutterDesktopMessenger::DetachEngine() {
  standin::ScopedMessengerLock lock(this, "FlutterDesktopEngineDestroy");
  engine_ = nullptr;
}

FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger) {
  standin::Checked(messenger, __func__)->AddRef();
  return messenger;
}

// The engine holds one reference of its own, so a handle can outlive its engine until every AddRef
// is matched.
void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  standin::Checked(messenger, __func__)->Release();
}

bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  return standin::Checked(messenger, __func__)->IsAvailable();
}

FlutterDesktopMessengerRef FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger) {
  standin::Checked(messenger, __func__)->Lock();
  return messenger;
}

void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger) {
  standin::Checked(messenger, __func__)->Unlock(__func__);
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel,
                                 const uint8_t* message,
                                 size_t message_size) {
  // Checked before locking, so a freed or foreign handle ends the process before its memory is
  // touched. A null reply means no answer is expected.
  standin::ScopedMessengerLock lock(standin::Checked(messenger, __func__), __func__);
  return messenger->AvailableEngine(__func__)->SendToApp(channel, message, message_size, nullptr,
                                                         nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          size_t message_size,
                                          FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  standin::ScopedMessengerLock lock(standin::Checked(messenger, __func__), __func__);
  return messenger->AvailableEngine(__func__)->SendToApp(channel, message, message_size, reply,
                                                         user_data);
}

void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data,
                                         size_t data_length) {
  standin::ScopedMessengerLock lock(standin::Checked(messenger, __func__), __func__);
  // RespondToApp may run on any thread; this lock is the one it must be called under.
  messenger->AvailableEngine(__func__)->RespondToApp(handle, data, data_length);
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data) {
  standin::ScopedMessengerLock lock(standin::Checked(messenger, __func__), __func__);
  messenger->AvailableEngine(__func__)->SetHostHandler(channel, callback, user_data);
}
