#pragma once
// What the X server holds for a process's connections (X-Resource
// extension): the number of pixmaps and their bytes. Pixmaps live in the
// server, not in the process, so the process's own memory figures never show
// them; a capture that leaves one behind shows here.

#include <cstdint>
#include <optional>

namespace vex::platform {

struct XResourceUsage {
  int64_t clients = 0;      // X connections of the process
  int64_t pixmaps = 0;      // pixmaps those connections own
  int64_t pixmapBytes = 0;  // their size as the server counts it
};

// Asks the X server of $DISPLAY over a connection of its own; none when the
// server cannot be reached or has no X-Resource 1.2.
std::optional<XResourceUsage> xResourceUsageOfProcess(int64_t processIdentifier);

}  // namespace vex::platform
