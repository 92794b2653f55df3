// Which links the host hands to the shell.
#ifndef BRIDGE_URL_OPENER_H_
#define BRIDGE_URL_OPENER_H_

#include <windows.h>

#include <string>

// True for a link that starts with "http://" or "https://" (ASCII letters in
// any case) followed by at least one more byte.
bool IsHttpUrl(const std::string& link);

// The link as handed to the shell: a double quote and control characters,
// which never stand literally in a link, are percent-encoded so that the
// browser's command line (which quotes the link) cannot be broken open and
// an embedded NUL cannot cut the link short. Everything else is kept.
std::wstring EscapeLinkForShell(const std::wstring& link);

// Whether the shell's answer (ShellExecuteExW's hInstApp) reports success. It is not a real handle:
// a number above 32 means success, 32 and below name the failure.
bool ShellOpenSucceeded(HINSTANCE outcome);

// Hands the link, escaped as above, to the shell's "open" verb with `owner` as
// the owner window, without the shell's own error box. True when the shell
// reports success.
bool OpenUrl(HWND owner, const std::wstring& link);

#endif  // BRIDGE_URL_OPENER_H_
