#pragma once
// The keyboard layout of the X display's core keyboard (XKB).

#include "platform/input/keyboard_layout.h"

namespace vex::platform {

KeyboardLayout& x11KeyboardLayout();

}  // namespace vex::platform
