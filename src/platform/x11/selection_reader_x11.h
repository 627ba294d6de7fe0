#pragma once
// The X11 CLIPBOARD selection read on a connection of its own.

#include <memory>

#include "platform/input/selection_reader.h"

namespace vex::platform {

// nullptr when no X display is reached.
std::unique_ptr<SelectionReader> makeX11SelectionReader();

}  // namespace vex::platform
