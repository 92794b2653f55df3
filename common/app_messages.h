// The application-defined messages of the main window, in one place so that no
// two parts can take the same number: each part that receives one takes it in
// its own HandleWindowMessage.
#ifndef COMMON_APP_MESSAGES_H_
#define COMMON_APP_MESSAGES_H_

#include <windows.h>

// The tray icon's callback (the shell posts it; tray/).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// The update worker's "reports are waiting" (update/).
inline constexpr UINT kUpdateEventsMessage = WM_APP + 2;

static_assert(kTrayCallbackMessage != kUpdateEventsMessage,
              "each application message belongs to one part");

#endif  // COMMON_APP_MESSAGES_H_
