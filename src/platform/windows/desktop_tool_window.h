#pragma once

#include <cstdint>
// What the desktop tools' full-screen panel needs of the display server:
// whether a compositing manager or a window manager runs, and showing the
// panel in front with the keyboard.

class QWindow;

namespace vex::platform {

// The panel's side of the display server, from the display backend
// (`DisplayBackend::desktopToolWindowControl`). Without a display or the
// feature the questions answer no and the panel is left as the toolkit shows it.
class DesktopToolWindowControl {
 public:
  virtual ~DesktopToolWindowControl() = default;
  // Whether a compositing manager runs: without one a translucent window
  // shows black behind its transparent pixels.
  virtual bool compositorRunning() const = 0;
  // Whether a window manager runs.
  virtual bool windowManagerRunning() const = 0;
  // Brings the (already mapped, full-screen) window to the front and gives it
  // the keyboard: asked of the window manager when one runs, else done here.
  virtual void presentWindow(QWindow* window) const = 0;
  // The window that holds the keyboard focus (its native id; 0 for none or
  // when the server cannot tell).
  virtual uint64_t keyboardFocusWindow() const { return 0; }
};

// A server that tells nothing about the panel.
class UnsupportedDesktopToolWindowControl final : public DesktopToolWindowControl {
 public:
  bool compositorRunning() const override { return false; }
  bool windowManagerRunning() const override { return false; }
  void presentWindow(QWindow*) const override {}
};

}  // namespace vex::platform
