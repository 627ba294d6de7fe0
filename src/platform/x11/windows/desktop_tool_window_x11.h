#pragma once
// The desktop tools' panel on the X server: the manager selections, and the
// activation request (or a raise and the input focus without a manager).

#include "platform/windows/desktop_tool_window.h"

namespace vex::platform {

DesktopToolWindowControl& x11DesktopToolWindowControl();

}  // namespace vex::platform
