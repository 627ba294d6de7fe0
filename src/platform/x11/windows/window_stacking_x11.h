#pragma once
// The X11 side of the stacking service: restacks through the toolkit's own X
// connection, so that the requests reach the server after the toolkit's map
// of the same window.

#include <memory>
#include <vector>

#include "platform/windows/window_stacking_backend.h"

class QWidget;

namespace vex::platform {

// nullptr without the toolkit's X11 connection.
std::unique_ptr<WindowStackingBackend> makeX11WindowStackingBackend();
// Waits until none of the windows, nor a window manager's frame of one, is
// mapped any more; false when some still is after `milliseconds`.
bool waitUntilX11WindowsLeaveScreen(const std::vector<QWidget*>& windows, int milliseconds);

}  // namespace vex::platform
