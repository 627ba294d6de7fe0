#pragma once
// The pins' side of the X server: EWMH move requests, the SHAPE input region
// and the compositor's selection.

#include "platform/windows/pin_window.h"

namespace vex::platform {

PinWindowControl& x11PinWindowControl();

}  // namespace vex::platform
