#pragma once
// The X11 backend: every capability, through the server's own extensions.

#include <memory>

#include "platform/backend/display_backend.h"

namespace vex::platform {

std::unique_ptr<DisplayBackend> makeX11DisplayBackend();

}  // namespace vex::platform
