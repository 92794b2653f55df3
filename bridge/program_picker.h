// Choosing a program file in the system's file-open dialog.
#ifndef BRIDGE_PROGRAM_PICKER_H_
#define BRIDGE_PROGRAM_PICKER_H_

#include <windows.h>

#include <string>

#include "common/modal_loops.h"

// Shows the file-open dialog, modal to `owner`, offering "*.exe" files under
// `label` (or "Programs") with `title` (or the system's title). The chosen
// file's path, or empty when nothing was chosen, the dialog failed or it was
// ended early through `modal_loops`, where its loop is counted. Needs a
// single-threaded COM apartment on this thread.
std::wstring PickProgram(HWND owner,
                         const std::wstring& title,
                         const std::wstring& label,
                         ModalLoops& modal_loops);

#endif  // BRIDGE_PROGRAM_PICKER_H_
