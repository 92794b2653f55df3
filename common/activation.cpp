#include "common/activation.h"

UINT RegisterActivationMessage() {
  return ::RegisterWindowMessageW(kActivateMessageName);
}

bool IsRegisteredMessage(UINT message, UINT registered) {
  return registered != 0 && message == registered;
}

bool IsActivationFor(WPARAM wparam, uint64_t instance_id) {
  return static_cast<uint64_t>(wparam) == instance_id;
}
