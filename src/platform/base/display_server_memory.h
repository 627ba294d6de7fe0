#pragma once
// What the display server holds for a process's connections: the number of
// images it keeps for them and their bytes. Those images live in the server,
// not in the process, so the process's own memory figures never show them; a
// capture that leaves one behind shows here.

#include <cstdint>

namespace vex::platform {

struct DisplayServerMemory {
  int64_t connections = 0;  // the process's connections to the server
  int64_t images = 0;       // server-side images those connections own
  int64_t imageBytes = 0;   // their size as the server counts it
};

}  // namespace vex::platform
