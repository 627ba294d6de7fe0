#pragma once
// The pointer kept for a capture by a pointer grab on the root window.

#include "platform/input/early_pointer.h"

namespace vex::platform {

// The process's one keeper (its grab and kept events are the process's).
EarlyPointer& x11EarlyPointer();

}  // namespace vex::platform
