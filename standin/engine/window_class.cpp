/*
 * Finds the library's own module from the address of one of its functions and registers window
 * classes under it. A class that already exists counts as success, so repeated calls are cheap.
 */
#include "window_class.h"

namespace standin {

HINSTANCE LibraryInstance() {
  HMODULE module = nullptr;
  // With an unchanged reference count, no FreeLibrary is owed.
  const DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, reinterpret_cast<const wchar_t*>(&LibraryInstance), &module)) {
    return nullptr;
  }
  return module;
}

bool EnsureWindowClass(const wchar_t* name, WNDPROC window_proc) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // Only the name is checked: a later call with another procedure keeps the first one.
  if (GetClassInfoExW(LibraryInstance(), name, &existing)) {
    return true;
  }
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = LibraryInstance();
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  return RegisterClassExW(&window_class) != 0;
}

}  // namespace standin
