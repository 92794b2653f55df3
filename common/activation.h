// Both ends of the activation protocol: a second start broadcasts the
// registered activation message with its instance id in wParam, and the
// running instance of that id comes forward.
#ifndef COMMON_ACTIVATION_H_
#define COMMON_ACTIVATION_H_

#include <windows.h>

#include <cstdint>

#include "common/frozen_names.h"
#include "common/registered_message.h"

// The registered id of the activation message, or 0 when it cannot be
// registered.
UINT RegisterActivationMessage();

// True when an activation's wParam is meant for the instance `instance_id`:
// the whole 64-bit word must match, so an id that agrees only in its low 32
// bits is another instance's.
bool IsActivationFor(WPARAM wparam, uint64_t instance_id);

#endif  // COMMON_ACTIVATION_H_
