#pragma once
// Which kind of desktop session started us. On a Wayland desktop the program
// runs through XWayland: its X connection works, but the screen it reads
// holds only the windows of other X11 programs.

#include <string>

namespace vex::platform {

struct SessionEnvironment {
  std::string sessionType;     // XDG_SESSION_TYPE
  std::string waylandDisplay;  // WAYLAND_DISPLAY
};

// The session environment of this process.
SessionEnvironment currentSessionEnvironment();
// A Wayland session announces itself through either variable.
bool isWaylandSession(const SessionEnvironment& environment);

}  // namespace vex::platform
