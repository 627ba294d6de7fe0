#pragma once
// What a pin window needs of the display server beyond its role: whether a
// compositor blends translucent windows, whether a window manager moves
// windows for us (and handing a drag to it), where the server has the window
// now, and letting the pointer pass through it. Without a window manager
// nothing restacks, so a newly mapped pin is simply on top.

#include <QPoint>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace vex::platform {

// How a hold of the first button ended: where the pointer was once it was
// let go, and whether it moved while the button was held.
struct PrimaryButtonRelease {
  QPointF global;  // Qt global coordinates
  bool movedWhileHeld = false;
};

// Follows a hold of the first button until its release, whoever holds the
// pointer meanwhile (a window manager running a move, another window under
// the pointer). Ends with its owner.
class PrimaryButtonHold {
 public:
  virtual ~PrimaryButtonHold() = default;
};

// The pins' side of the display server, from the display backend
// (`DisplayBackend::pinWindowControl`). Without a display, a native window or
// the feature, every question answers no and every call is false.
class PinWindowControl {
 public:
  virtual ~PinWindowControl() = default;
  // Whether a compositing manager blends translucent windows.
  virtual bool compositorRunning() const = 0;
  // Whether a window manager runs (and so moves and restacks managed windows).
  virtual bool windowManagerRunning() const = 0;
  // Where the server has the window's top-left corner now, in Qt's global
  // coordinates (the window manager may have moved it without our knowing yet).
  virtual std::optional<QPoint> windowOrigin(QWindow* window) const = 0;
  // Lets the pointer pass through the window (the windows below get the
  // clicks) or gives the window the pointer back over all of it, whatever its
  // size later. Unlike the toolkit's transparent-for-input flag this leaves
  // the window's keys, its window-manager state and its place in the stack
  // alone.
  virtual bool setWindowPassesPointer(QWindow* window, bool passes) const = 0;
  // Gives the window the keyboard for an input event of its own, carrying
  // that event's time (the server's milliseconds): a request that comes late,
  // after the person has given the keyboard to another application, is one
  // the server or the window manager refuses. The toolkit's own request
  // carries the latest time it has seen, and would take the keyboard back.
  // False when the server cannot be asked so (the toolkit's request then).
  virtual bool activateWindowForInput(QWindow* window, unsigned long inputTime) const = 0;
  // Follows the first button's hold that began with a press at `pressGlobal`
  // (Qt global coordinates) on `window`: `released` is called once, from the
  // event loop, when the button goes up. Null when the button is up already
  // or the server cannot tell.
  virtual std::unique_ptr<PrimaryButtonHold> followPrimaryButtonHold(
      QWindow* window, const QPointF& pressGlobal, std::function<void(const PrimaryButtonRelease&)> released) const = 0;
  // Hands the move of a window to the window manager as if a press of the
  // first button at `pressGlobal` (Qt global coordinates) began it: the
  // manager moves the window by the pointer's distance from the press, so a
  // program slow to see the press does not leave the window behind the
  // pointer. False when no manager offers moves.
  virtual bool startWindowManagerMove(QWindow* window, const QPointF& pressGlobal) const = 0;
  // Asks the window manager to end a move it runs for the window; a manager
  // that runs none ignores it.
  virtual void cancelWindowManagerMove(QWindow* window) const = 0;
};

// A server that tells nothing about pins.
class UnsupportedPinWindowControl final : public PinWindowControl {
 public:
  bool compositorRunning() const override { return false; }
  bool windowManagerRunning() const override { return false; }
  std::optional<QPoint> windowOrigin(QWindow*) const override { return std::nullopt; }
  bool setWindowPassesPointer(QWindow*, bool) const override { return false; }
  bool activateWindowForInput(QWindow*, unsigned long) const override { return false; }
  std::unique_ptr<PrimaryButtonHold> followPrimaryButtonHold(
      QWindow*, const QPointF&, std::function<void(const PrimaryButtonRelease&)>) const override {
    return nullptr;
  }
  bool startWindowManagerMove(QWindow*, const QPointF&) const override { return false; }
  void cancelWindowManagerMove(QWindow*) const override {}
};

}  // namespace vex::platform
