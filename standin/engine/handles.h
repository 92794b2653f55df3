// The objects behind the handles that the library gives out, and the check
// every exported function makes of the handles it is given.
//
// Freed objects are overwritten with poison and never reused: they stay in
// quarantine until the process ends, so a freed handle stays recognisable as
// freed, and a stray read through one finds poison instead of a new object.
// A null, freed or foreign handle ends the process at once, as a crash of the
// real engine would, so a caller's fault fails its test instead of passing by
// luck.
#ifndef STANDIN_ENGINE_HANDLES_H_
#define STANDIN_ENGINE_HANDLES_H_

#include <cstddef>

namespace standin {

enum class HandleKind {
  kEngine,
  kMessenger,
  kViewController,
  kView,
  kPluginRegistrar,
  kTextureRegistrar
};

enum class HandleState { kLive, kNull, kFreed, kForeign };

void* AllocateHandleObject(std::size_t size, HandleKind kind);
void QuarantineHandleObject(void* object, std::size_t size);
HandleState LookUpHandle(const void* handle, HandleKind kind);

// Writes "flutter_windows: <function>: <fault>" to standard error and ends
// the process with STANDIN_HANDLE_FAULT_EXIT_CODE.
[[noreturn]] void EndOnFault(const char* function, const char* fault);

// The base of every object a handle stands for: its memory comes from, and
// goes back to, the quarantine above.
template <HandleKind Kind>
struct HandleObject {
  static constexpr HandleKind kHandleKind = Kind;

  static void* operator new(std::size_t size) { return AllocateHandleObject(size, Kind); }
  static void operator delete(void* object, std::size_t size) {
    QuarantineHandleObject(object, size);
  }
};

[[noreturn]] void EndOnHandleFault(const char* function, HandleKind kind, HandleState state);

// The handle itself when it is live; otherwise the process ends.
template <typename Object>
Object* Checked(Object* handle, const char* function) {
  const HandleState state = LookUpHandle(handle, Object::kHandleKind);
  if (state != HandleState::kLive) {
    EndOnHandleFault(function, Object::kHandleKind, state);
  }
  return handle;
}

}  // namespace standin

#endif  // STANDIN_ENGINE_HANDLES_H_
