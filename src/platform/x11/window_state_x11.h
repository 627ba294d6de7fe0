#pragma once
// Window states as _NET_WM_STATE on the toolkit's own connection.

#include "platform/windows/window_state.h"

namespace vex::platform {

WindowStateControl& x11WindowStateControl();

}  // namespace vex::platform
