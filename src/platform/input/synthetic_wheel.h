#pragma once
// Scrolling another application's window the way a user's wheel does. X11
// scrolls in notches (buttons 4 to 7), so a scroll is a number of notches in a
// direction, posted through XTest at a point of the root window. Every XTest
// client shares one device, so the poster counts what it posted: the scroll
// watch below tells our own notches apart by that count.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/windows/window_handle.h"

namespace vex::platform {

enum class WheelDirection { Up = 4, Down = 5, Left = 6, Right = 7 };

class SyntheticWheel {
 public:
  virtual ~SyntheticWheel() = default;
  // Moves the pointer to a root-pixel point; false when the server refused.
  virtual bool warpPointer(int rootX, int rootY) = 0;
  // Moves the pointer to the point and turns the wheel by `notches` there.
  virtual bool postNotches(int rootX, int rootY, WheelDirection direction, int notches) = 0;
  // Brings a top-level window of another application forward with the
  // keyboard: asked of the window manager when one runs, else the focus is
  // set on it directly. False for no window or when the server refused.
  virtual bool activateWindow(WindowHandle window) = 0;
};

// A display server that takes no posted input: every call fails.
class UnsupportedSyntheticWheel final : public SyntheticWheel {
 public:
  bool warpPointer(int, int) override { return false; }
  bool postNotches(int, int, WheelDirection, int) override { return false; }
  bool activateWindow(WindowHandle) override { return false; }
};

// Notches posted by this process and not yet seen by a scroll watch.
// Shared by the poster (adds) and the watch (takes one per notch it lets through).
void notePostedWheelNotches(int notches);
bool takePostedWheelNotch();

// A region of the root window (pixels) where the wheel only turns forwards.
// While it runs, wheel notches anywhere are held by a synchronous button grab
// on its own connection and thread: inside the region a notch towards the end
// of the content goes on to the application below and is reported, every other
// notch there is swallowed; notches outside pass untouched. Our own posted
// notches pass without a report.
struct WheelGuardRegion {
  int x = 0, y = 0, width = 0, height = 0;
  bool horizontal = false;  // the forward notch is Right, else Down
};

class ForwardWheelGuard {
 public:
  virtual ~ForwardWheelGuard() = default;
  // False when the grab could not be set up (another client holds it, no XInput 2).
  virtual bool active() const = 0;
};

// The guard of a display server that cannot hold the wheel.
class UnsupportedForwardWheelGuard final : public ForwardWheelGuard {
 public:
  bool active() const override { return false; }
};

}  // namespace vex::platform
