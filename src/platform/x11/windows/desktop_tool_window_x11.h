#pragma once
// The desktop tools' panel on the X server: the manager selections, and the
// activation request (or a raise and the input focus without a manager).

#include "platform/windows/desktop_tool_window.h"

class QWindow;

namespace vex::platform {

DesktopToolWindowControl& x11DesktopToolWindowControl();

// Sets _NET_WM_USER_TIME of the window (and of the user-time window the
// toolkit may have given it) to the server's present time.
void x11MarkShownForUser(QWindow* window);

}  // namespace vex::platform
