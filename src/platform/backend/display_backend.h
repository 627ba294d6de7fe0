#pragma once
// The display server we run on, chosen once at launch: what it can do for us,
// and the little only it knows about keeping a window out of the window
// manager's hands. Subsystems ask it for capabilities and never name a server;
// a second server adds a backend folder beside x11/, never a branch in a
// subsystem.

#include <QtCore/qnamespace.h>

namespace vex::platform {

// What a backend offers beyond showing windows and reading the screen.
struct DisplayCapabilities {
  bool windowHoverRecognition = false;  // the window under the pointer, with its frame
  bool scrollingInput = false;          // wheel events sent to the window under a capture
  bool earlyKeys = false;               // keys seen before our first window has the keyboard
  bool pasteKeyGrab = false;            // the paste key taken from other programs while we want it
  bool globalPinPositions = false;      // pins placed and read back at global screen positions
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* name() const = 0;
  virtual DisplayCapabilities capabilities() const = 0;
  // The window flags of a window that no window manager frames, moves or
  // restacks (everything shown during a capture).
  virtual Qt::WindowFlags unmanagedWindowFlags() const = 0;
};

// Chooses the backend of this process: once at launch, before the
// application object exists, since in a Wayland session it also settles the
// toolkit on its X11 plugin (through XWayland). Later calls return the same.
const DisplayBackend& chooseDisplayBackend();
// The chosen backend (chosen on first use where the launch did not).
const DisplayBackend& displayBackend();

}  // namespace vex::platform
