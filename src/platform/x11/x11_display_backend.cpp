/*
 * Gathers the X11 implementations of the platform services behind one DisplayBackend object. Most
 * overrides forward straight to one X11 function: those returning a unique_ptr hand a service over
 * to the caller, those returning a reference lend one that the caller must not delete. The object
 * keeps little state of its own: the OpenGL decision taken in its constructor, and a screen
 * grabber made on first use and shared from then on. Overrides are const, so the members for that
 * late creation are mutable, and a once-flag with an atomic pointer keeps it correct when several
 * threads ask.
 */
#include "platform/x11/x11_display_backend.h"

#include <QWindow>

#include <atomic>
#include <mutex>

#include "platform/x11/input/active_window_x11.h"
#include "platform/x11/clipboard/clipboard_change_count_x11.h"
#include "platform/x11/windows/desktop_tool_window_x11.h"
#include "platform/x11/grab/display_server_memory_x11.h"
#include "platform/x11/input/early_keys_x11.h"
#include "platform/x11/input/early_pointer_x11.h"
#include "platform/x11/input/global_hotkeys_x11.h"
#include "platform/x11/input/key_watch_x11.h"
#include "platform/x11/input/keyboard_layout_x11.h"
#include "platform/x11/windows/live_region_x11.h"
#include "platform/x11/input/paste_key_grab_x11.h"
#include "platform/x11/windows/pin_window_x11.h"
#include "platform/x11/grab/screen_grab_x11.h"
#include "platform/x11/clipboard/selection_reader_x11.h"
#include "platform/x11/grab/server_side_blend_x11.h"
#include "platform/x11/input/synthetic_wheel_x11.h"
#include "platform/x11/windows/window_state_x11.h"
#include "platform/x11/windows/window_list_x11.h"
#include "platform/x11/windows/window_stacking_x11.h"
#include "platform/x11/toolkit_opengl_x11.h"

namespace vex::platform {

namespace {

class X11DisplayBackend final : public DisplayBackend {
 public:
  // Made before the application object, where the toolkit's plugin is settled.
  X11DisplayBackend() : toolkitOpenGL_(x11::leaveToolkitOpenGLOut()) {}
  const char* name() const override { return "x11"; }
  // Designated initialisers must follow the order in which DisplayCapabilities declares its
  // fields; a field left out here takes the default from there.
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
  // Answers from the value stored at construction, so the reply stays the same for the life of the
  // backend.
  bool toolkitDrawsWithOpenGL() const override { return toolkitOpenGL_; }
  // The second half of the OpenGL setup: the constructor does its part ahead of the application
  // object, this one needs that object to exist.
  void applicationObjectMade() const override { x11::settleToolkitWithoutOpenGL(); }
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
  std::optional<ActiveApplication> activeApplication() const override { return x11ActiveApplication(); }
  std::unique_ptr<SelectionReader> createSelectionReader() const override { return makeX11SelectionReader(); }
  int64_t clipboardChangeCount() const override { return x11ClipboardChangeCount(); }
  bool clipboardOwnedByApplication() const override { return x11ClipboardOwnedByApplication(); }
  EarlyKeys& earlyKeys() const override { return x11EarlyKeys(); }
  EarlyPointer& earlyPointer() const override { return x11EarlyPointer(); }
  std::unique_ptr<KeyWatch> createKeyWatch() const override { return createX11KeyWatch(); }
  bool isPlainPPressOutsideOurKeyWindows(const WatchedKeyPress& press) const override {
    return isPlainPPressOutsideOurKeyWindowsX11(press);
  }
  bool waitUntilWindowsLeaveScreen(const std::vector<QWidget*>& windows, int milliseconds) const override {
    return waitUntilX11WindowsLeaveScreen(windows, milliseconds);
  }
  std::unique_ptr<PasteKeyGrab> createPasteKeyGrab() const override { return std::make_unique<X11PasteKeyGrab>(); }
  WindowShaping& windowShaping() const override { return x11WindowShaping(); }
  // Threads that arrive during the first call wait in call_once until the grabber is in place, so
  // the dereference below finds an object. When no X11 grabber can be made, the NullScreenGrabber
  // is kept for good: later calls don't try again.
  ScreenGrabber& screenGrabber() const override {
    std::call_once(grabberMade_, [this] {
      grabber_ = createX11ScreenGrabber();
      if (!grabber_) grabber_ = std::make_unique<NullScreenGrabber>();
      // Stored last, after the fallback has been chosen, so that a reader of the atomic sees
      // either nullptr or the final, fully built grabber.
      grabberReady_.store(grabber_.get());
    });
    return *grabber_;
  }
  // Reads the atomic instead of calling screenGrabber(), which would create a grabber, with its
  // display connection, merely to ask it for idle memory. Before the first grab the pointer is
  // null and nothing happens.
  void releaseScreenGrabberIdleMemory() const override {
    if (ScreenGrabber* grabber = grabberReady_.load()) grabber->releaseIdleMemory();
  }
  WindowStateControl& windowStateControl() const override { return x11WindowStateControl(); }
  KeyboardLayout& keyboardLayout() const override { return x11KeyboardLayout(); }
  PinWindowControl& pinWindowControl() const override { return x11PinWindowControl(); }
  DesktopToolWindowControl& desktopToolWindowControl() const override { return x11DesktopToolWindowControl(); }
  void markShownForUser(QWindow* window) const override { x11MarkShownForUser(window); }
  ServerSideBlend& serverSideBlend() const override { return x11ServerSideBlend(); }
  std::optional<DisplayServerMemory> displayServerMemoryOfProcess(int64_t processIdentifier) const override {
    return x11DisplayServerMemoryOfProcess(processIdentifier);
  }

 private:
  const bool toolkitOpenGL_;
  // The grabber has its own display connection: one for the process, made
  // on the first grab.
  mutable std::once_flag grabberMade_;
  // The owner. It is filled inside call_once and not replaced afterwards, so a reference from
  // screenGrabber() holds as long as this backend lives.
  mutable std::unique_ptr<ScreenGrabber> grabber_;
  // A non-owning copy of the pointer in grabber_. Reading the unique_ptr itself without going
  // through the once-flag would race with a first grab on another thread.
  mutable std::atomic<ScreenGrabber*> grabberReady_{nullptr};
};

}  // namespace

// The constructor runs within this call, so the call itself has to come before the application
// object is made.
std::unique_ptr<DisplayBackend> makeX11DisplayBackend() { return std::make_unique<X11DisplayBackend>(); }

}  // namespace vex::platform
