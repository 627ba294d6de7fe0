#pragma once
// Keys kept for a capture by a keyboard grab on the root window.

#include "platform/input/early_keys.h"

namespace vex::platform {

// The process's one keeper (its grab and kept keys are the process's).
EarlyKeys& x11EarlyKeys();

}  // namespace vex::platform
