#pragma once
// The X11 side of the stacking service: restacks through the toolkit's own X
// connection, so that the requests reach the server after the toolkit's map
// of the same window.

#include <memory>

#include "platform/windows/window_stacking_backend.h"

namespace vex::platform {

// nullptr without the toolkit's X11 connection.
std::unique_ptr<WindowStackingBackend> makeX11WindowStackingBackend();

}  // namespace vex::platform
