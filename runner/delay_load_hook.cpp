// Linked into the executable itself, not the runner's library: the delay-load helper finds the
// hook only in an object that the link has already taken.
#include <windows.h>

// After windows.h, whose types it uses.
#include <delayimp.h>

#include "runner/library_search.h"

namespace {

// The delay-load helper would otherwise call LoadLibraryA, whose search starts in the install
// folder. A library that cannot be loaded from its own place fails as the helper fails, with its
// exception, instead of falling back to that search.
FARPROC WINAPI LoadFromItsOwnPlace(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) {
    return nullptr;
  }
  HMODULE module = ::LoadLibraryExA(info->szDll, nullptr, LibrarySearchFlags(info->szDll));
  if (module == nullptr) {
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
  }
  return reinterpret_cast<FARPROC>(module);
}

}  // namespace

// MSVC's helper declares the hook const, MinGW's does not.
extern "C" {
#ifdef _MSC_VER
const PfnDliHook __pfnDliNotifyHook2 = &LoadFromItsOwnPlace;
#else
PfnDliHook __pfnDliNotifyHook2 = &LoadFromItsOwnPlace;
#endif
}
