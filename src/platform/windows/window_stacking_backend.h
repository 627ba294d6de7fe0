#pragma once
// What the stacking service needs of the display server, handed out by the
// display backend (`DisplayBackend::createWindowStacking`).

#include <vector>

class QWidget;

namespace vex::platform {

// The system side. Every window handed to it is a top-level window of ours
// with a native window.
class WindowStackingBackend {
 public:
  virtual ~WindowStackingBackend() = default;
  // Puts the windows, bottom to top, at the top of the stack in that order.
  virtual void apply(const std::vector<QWidget*>& bottomToTop) = 0;
  // The given windows in the server's current stacking order, bottom to top
  // (a managed window counts where its frame is); unknown windows are left out.
  virtual std::vector<QWidget*> serverOrder(const std::vector<QWidget*>& windows) = 0;
  // Stacks the window directly above the sibling (a managed sibling counts
  // where its frame is). False when either is unknown to the server.
  virtual bool stackAbove(QWidget* window, QWidget* sibling) {
    (void)window;
    (void)sibling;
    return false;
  }
  // Whether a window manager runs now (it then stacks the managed windows).
  virtual bool windowManagerRunning() { return false; }
  // Asks for each managed window, bottom to top, to be raised (a window
  // manager raises it within its layer).
  virtual void raise(const std::vector<QWidget*>& bottomToTop) { (void)bottomToTop; }
};

}  // namespace vex::platform
