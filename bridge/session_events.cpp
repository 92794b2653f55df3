#include "bridge/session_events.h"

#include <flutter/encodable_value.h>

#include <memory>

#include "bridge/desktop_bridge.h"

const char* SessionEndReason(LPARAM flags) {
  const auto bits = static_cast<ULONG_PTR>(flags);
  if ((bits & ENDSESSION_LOGOFF) != 0) {
    return "logoff";
  }
  if ((bits & ENDSESSION_CLOSEAPP) != 0) {
    return "closeApp";
  }
  return "shutdown";
}

const char* PowerEventName(WPARAM event) {
  switch (event) {
    case PBT_APMSUSPEND:
      return "suspending";
    case PBT_APMRESUMEAUTOMATIC:
      return "resumed";
    default:
      return nullptr;
  }
}

void DesktopBridge::SendSessionEnding(LPARAM flags) {
  flutter::EncodableMap arguments;
  arguments.emplace(flutter::EncodableValue("reason"),
                    flutter::EncodableValue(SessionEndReason(flags)));
  SendEvent("sessionEnding", std::make_unique<flutter::EncodableValue>(std::move(arguments)));
}

void DesktopBridge::SendPowerEvent(WPARAM event) {
  if (const char* name = PowerEventName(event)) {
    SendEvent(name);
  }
}

void DesktopBridge::FinishBeforeSessionEnds() {
  tray_.RemoveTrayIcon();
  const std::weak_ptr<char> alive = lifetime_;
  const ULONGLONG deadline = ::GetTickCount64() + kSessionEndGraceMs;
  while (!quitting_) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) {
      return;
    }
    const DWORD wait = ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now),
                                                     QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (wait != WAIT_OBJECT_0) {
      // Timed out, or the wait itself failed: either way there is nothing
      // more to wait for.
      return;
    }
    MSG message;
    // One message at a time: the close that "quit" posts must be left to the
    // main loop, after this handler has returned.
    while (!quitting_ && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Put back for the main loop, which ends on it.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
      if (alive.expired()) {
        return;
      }
    }
  }
}
