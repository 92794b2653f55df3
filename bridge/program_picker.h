// Choosing a program file in the system's file-open dialog.
#ifndef BRIDGE_PROGRAM_PICKER_H_
#define BRIDGE_PROGRAM_PICKER_H_

#include <windows.h>

#include <string>

// Shows the file-open dialog, modal to `owner`, offering "*.exe" files under
// `label` (or "Programs") with `title` (or the system's title). The chosen
// file's path, or empty when nothing was chosen or the dialog failed. Needs a
// single-threaded COM apartment on this thread.
std::wstring PickProgram(HWND owner, const std::wstring& title, const std::wstring& label);

#endif  // BRIDGE_PROGRAM_PICKER_H_
