#include "platform/x11/x11_display_backend.h"

namespace vex::platform {

namespace {

class X11DisplayBackend final : public DisplayBackend {
 public:
  const char* name() const override { return "x11"; }
  DisplayCapabilities capabilities() const override {
    // The window list with frames, XTest, XInput2 raw keys, root-window key
    // grabs, and windows placed where we ask.
    return {.windowHoverRecognition = true,
            .scrollingInput = true,
            .earlyKeys = true,
            .pasteKeyGrab = true,
            .globalPinPositions = true};
  }
  // Override-redirect: no window manager frames, moves or restacks the window.
  Qt::WindowFlags unmanagedWindowFlags() const override {
    return Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
  }
};

}  // namespace

std::unique_ptr<DisplayBackend> makeX11DisplayBackend() { return std::make_unique<X11DisplayBackend>(); }

}  // namespace vex::platform
