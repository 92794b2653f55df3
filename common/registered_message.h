// Registered window messages have ids known only at run time.
#ifndef COMMON_REGISTERED_MESSAGE_H_
#define COMMON_REGISTERED_MESSAGE_H_

#include <windows.h>

// True when `message` is the registered message `registered`. A failed
// registration (0) matches nothing, so WM_NULL never passes for it.
inline bool IsRegisteredMessage(UINT message, UINT registered) {
  return registered != 0 && message == registered;
}

#endif  // COMMON_REGISTERED_MESSAGE_H_
