/*
 * Registers the activation message by name and matches full 64-bit instance ids.
 */
#include "common/activation.h"

UINT RegisterActivationMessage() {
  return ::RegisterWindowMessageW(kActivateMessageName);
}

bool IsActivationFor(WPARAM wparam, uint64_t instance_id) {
  return static_cast<uint64_t>(wparam) == instance_id;
}
