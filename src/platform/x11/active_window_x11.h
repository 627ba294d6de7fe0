#pragma once
// The X11 side of the application in front, handed out by the display backend.

#include "platform/input/active_window.h"

namespace vex::platform {

std::optional<ActiveApplication> x11ActiveApplication();

}  // namespace vex::platform
