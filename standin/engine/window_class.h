// Window classes that the engine library registers for its own windows.
#ifndef STANDIN_ENGINE_WINDOW_CLASS_H_
#define STANDIN_ENGINE_WINDOW_CLASS_H_

#include <windows.h>

namespace standin {

// The engine library's own module: its window classes belong to it.
HINSTANCE LibraryInstance();

// Registers the class once per process; later calls only report success.
bool EnsureWindowClass(const wchar_t* name, WNDPROC window_proc);

}  // namespace standin

#endif  // STANDIN_ENGINE_WINDOW_CLASS_H_
