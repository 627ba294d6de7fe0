#include "platform/x11/x11_display_backend.h"

#include <QWindow>

#include "platform/x11/global_hotkeys_x11.h"
#include "platform/x11/synthetic_wheel_x11.h"
#include "platform/x11/window_list_x11.h"
#include "platform/x11/window_stacking_x11.h"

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
  // The X window's id.
  int64_t windowNumber(QWindow* window) const override { return window ? int64_t(window->winId()) : 0; }
  std::unique_ptr<GlobalHotkeys> createGlobalHotkeys() const override { return createX11GlobalHotkeys(); }
  std::optional<std::vector<WindowListEntry>> onScreenWindows() const override { return x11OnScreenWindows(); }
  std::unique_ptr<SyntheticWheel> createSyntheticWheel() const override { return createX11SyntheticWheel(); }
  std::unique_ptr<ForwardWheelGuard> startForwardWheelGuard(const WheelGuardRegion& region,
                                                            std::function<void()> forward) const override {
    return startX11ForwardWheelGuard(region, std::move(forward));
  }
  std::unique_ptr<WindowStackingBackend> createWindowStacking() const override { return makeX11WindowStackingBackend(); }
};

}  // namespace

std::unique_ptr<DisplayBackend> makeX11DisplayBackend() { return std::make_unique<X11DisplayBackend>(); }

}  // namespace vex::platform
