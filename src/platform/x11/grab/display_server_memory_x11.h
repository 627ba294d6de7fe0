#pragma once
// The X server's account of a process's pixmaps (X-Resource extension).

#include <cstdint>
#include <optional>

#include "platform/base/display_server_memory.h"

namespace vex::platform {

// Asks the X server of $DISPLAY over a connection of its own; none when the
// server cannot be reached or has no X-Resource 1.2.
std::optional<DisplayServerMemory> x11DisplayServerMemoryOfProcess(int64_t processIdentifier);

}  // namespace vex::platform
