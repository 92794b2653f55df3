#include "handles.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "standin_engine.h"

namespace standin {

namespace {

constexpr unsigned char kPoisonByte = 0xDB;

struct Entry {
  HandleKind kind;
  bool live;
};

// Every object ever handed out, by address. Never destroyed: handles may be
// checked while the library's statics are going away at process end.
class Registry {
 public:
  static Registry& Get() {
    static Registry* registry = new Registry();
    return *registry;
  }

  void Add(const void* object, HandleKind kind) {
    AcquireSRWLockExclusive(&lock_);
    entries_[object] = Entry{kind, true};
    ReleaseSRWLockExclusive(&lock_);
  }

  void MarkFreed(const void* object) {
    AcquireSRWLockExclusive(&lock_);
    const auto entry = entries_.find(object);
    if (entry != entries_.end()) {
      entry->second.live = false;
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  HandleState StateOf(const void* object, HandleKind kind) {
    AcquireSRWLockShared(&lock_);
    const auto entry = entries_.find(object);
    HandleState state = HandleState::kForeign;
    if (entry != entries_.end() && entry->second.kind == kind) {
      state = entry->second.live ? HandleState::kLive : HandleState::kFreed;
    }
    ReleaseSRWLockShared(&lock_);
    return state;
  }

 private:
  Registry() = default;

  SRWLOCK lock_ = SRWLOCK_INIT;
  std::unordered_map<const void*, Entry> entries_;
};

const char* KindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::kEngine:
      return "engine";
    case HandleKind::kMessenger:
      return "messenger";
    case HandleKind::kViewController:
      return "view controller";
    case HandleKind::kView:
      return "view";
    case HandleKind::kPluginRegistrar:
      return "plugin registrar";
    case HandleKind::kTextureRegistrar:
      return "texture registrar";
  }
  return "handle";
}

}  // namespace

void* AllocateHandleObject(std::size_t size, HandleKind kind) {
  void* object = std::malloc(size);
  if (object == nullptr) {
    EndOnFault("AllocateHandleObject", "out of memory");
  }
  Registry::Get().Add(object, kind);
  return object;
}

void QuarantineHandleObject(void* object, std::size_t size) {
  if (object == nullptr) {
    return;
  }
  std::memset(object, kPoisonByte, size);
  Registry::Get().MarkFreed(object);
  // Not freed: the address must never come back as a new object.
}

HandleState LookUpHandle(const void* handle, HandleKind kind) {
  if (handle == nullptr) {
    return HandleState::kNull;
  }
  return Registry::Get().StateOf(handle, kind);
}

void EndOnFault(const char* function, const char* fault) {
  const std::string line = std::string("flutter_windows: ") + function + ": " + fault + "\n";
  // Written straight to the handle: nothing buffered may be lost, and the
  // runtime's streams may be in any state.
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                  &written, nullptr);
  // At once, as a crash would: no destructor or DLL detach runs.
  (void)TerminateProcess(GetCurrentProcess(), STANDIN_HANDLE_FAULT_EXIT_CODE);
  // TerminateProcess on the own process does not return; if it ever did,
  // ending here still keeps the promise.
  std::_Exit(STANDIN_HANDLE_FAULT_EXIT_CODE);
}

void EndOnHandleFault(const char* function, HandleKind kind, HandleState state) {
  const char* adjective = "foreign";
  if (state == HandleState::kNull) {
    adjective = "null";
  } else if (state == HandleState::kFreed) {
    adjective = "freed";
  }
  EndOnFault(function, (std::string(adjective) + " " + KindName(kind) + " handle").c_str());
}

}  // namespace standin
