#pragma once
// The display server we run on, chosen once at launch: what it can do for us,
// and the little only it knows about keeping a window out of the window
// manager's hands. Subsystems ask it for capabilities and never name a server;
// a second server adds a backend folder beside x11/, never a branch in a
// subsystem.

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/display_server_memory.h"
#include "platform/input/active_window.h"
#include "platform/input/early_keys.h"
#include "platform/input/early_pointer.h"
#include "platform/input/global_hotkeys.h"
#include "platform/input/key_watch.h"
#include "platform/input/keyboard_layout.h"
#include "platform/input/paste_key_grab.h"
#include "platform/input/selection_reader.h"
#include "platform/input/synthetic_wheel.h"
#include "platform/screen/live_region.h"
#include "platform/screen/screen_grab.h"
#include "platform/screen/server_side_blend.h"
#include "platform/screen/window_list.h"
#include "platform/windows/desktop_tool_window.h"
#include "platform/windows/pin_window.h"
#include "platform/windows/window_stacking_backend.h"
#include "platform/windows/window_state.h"

class QWidget;
class QWindow;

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
  static constexpr uint16_t kEscapeKeyCode = 53;
  virtual ~DisplayBackend() = default;
  virtual const char* name() const = 0;
  virtual DisplayCapabilities capabilities() const = 0;
  // The window flags of a window that no window manager frames, moves or
  // restacks (everything shown during a capture).
  virtual Qt::WindowFlags unmanagedWindowFlags() const = 0;
  // Whether the toolkit draws with OpenGL in this process. Every window of
  // ours paints in software, so the toolkit's OpenGL set-up (a driver loaded
  // and probed before the application object is done) is left out at launch,
  // unless the user chose otherwise in the toolkit's own environment.
  virtual bool toolkitDrawsWithOpenGL() const { return true; }
  // Right after the application object is made: the toolkit has taken the
  // choice above for good, and programs we start get the user's environment.
  virtual void applicationObjectMade() const {}
  // The number the display server knows the window by, for logs and
  // diagnostics; 0 for none.
  virtual int64_t windowNumber(QWindow* window) const {
    (void)window;
    return 0;
  }

  // The services a server may lack. Where a capability is off, each answers
  // as a server without the feature: no list, calls that fail.

  // System-wide hot keys.
  virtual std::unique_ptr<GlobalHotkeys> createGlobalHotkeys() const {
    return std::make_unique<UnavailableGlobalHotkeys>();
  }
  // The on-screen windows, front to back (window hover recognition); empty
  // optional when the server cannot list them.
  virtual std::optional<std::vector<WindowListEntry>> onScreenWindows() const { return std::nullopt; }
  // Posting wheel notches to other programs' windows (scrolling input).
  virtual std::unique_ptr<SyntheticWheel> createSyntheticWheel() const {
    return std::make_unique<UnsupportedSyntheticWheel>();
  }
  // Holds the wheel so that it only turns forwards inside the region
  // (scrolling input). `forward` runs on the guard's own thread for each
  // forward notch the user turns there; it must only post to the main thread.
  virtual std::unique_ptr<ForwardWheelGuard> startForwardWheelGuard(const WheelGuardRegion& region,
                                                                    std::function<void()> forward) const {
    (void)region;
    (void)forward;
    return std::make_unique<UnsupportedForwardWheelGuard>();
  }
  // Applies the stacking order of our windows; nullptr where nothing can
  // restack them (the order is then left as the server keeps it).
  virtual std::unique_ptr<WindowStackingBackend> createWindowStacking() const { return nullptr; }
  // The application in front; empty when no window is active, that window is
  // gone, or the server cannot say.
  virtual std::optional<ActiveApplication> activeApplication() const { return std::nullopt; }
  // A reader of the clipboard for the calling thread (one per thread);
  // nullptr when the server is not reached.
  virtual std::unique_ptr<SelectionReader> createSelectionReader() const { return nullptr; }
  // A counter bumped each time the clipboard changes owner, ours included;
  // every change the server made before the call is counted. -1 where the
  // server cannot tell. Main thread.
  virtual int64_t clipboardChangeCount() const { return -1; }
  // Whether the clipboard's owner is this process, as the server has it (the
  // toolkit also counts a write whose ownership the server refused). Main thread.
  virtual bool clipboardOwnedByApplication() const { return false; }
  // The reader of the screen's pixels, made on first use; safe to call from
  // any thread. The null grabber where the server cannot be read.
  virtual ScreenGrabber& screenGrabber() const {
    static NullScreenGrabber none;
    return none;
  }
  // Gives back what the grabber keeps between grabs, when it has been made.
  virtual void releaseScreenGrabberIdleMemory() const {}
  // Our windows' bounding and input shapes (the live region of a capture).
  virtual WindowShaping& windowShaping() const {
    static UnsupportedWindowShaping none;
    return none;
  }
  // The window-manager states of our managed windows.
  virtual WindowStateControl& windowStateControl() const {
    static UnsupportedWindowStateControl none;
    return none;
  }
  // A watch of keys pressed in any program, taking them from nobody.
  virtual std::unique_ptr<KeyWatch> createKeyWatch() const { return std::make_unique<UnsupportedKeyWatch>(); }
  // The presses a key watch counts. Esc, whatever modifiers are held (the
  // key codes are the shortcut tables' own, the same on every server).
  virtual bool isEscapePress(const WatchedKeyPress& press) const { return press.macKeyCode == kEscapeKeyCode; }
  // The key that types P in the current layout, with no modifier held. While a
  // window of ours that takes keys had the focus the key was that window's; a
  // window that lets input through is handed no keys, so the press counts.
  // None counts where the server cannot tell where the keyboard was.
  virtual bool isPlainPPressOutsideOurKeyWindows(const WatchedKeyPress& press) const {
    (void)press;
    return false;
  }
  // Waits until none of the (just hidden) top-level windows shows on the
  // screen any more: under a window manager, until their frames have gone
  // too. False when some still shows after `milliseconds`; true at once where
  // the server has nothing of ours left to show after a hide.
  virtual bool waitUntilWindowsLeaveScreen(const std::vector<QWidget*>& windows, int milliseconds) const {
    (void)windows;
    (void)milliseconds;
    return true;
  }
  // The paste key taken from other programs while smart paste wants it
  // (the paste-key grab).
  virtual std::unique_ptr<PasteKeyGrab> createPasteKeyGrab() const {
    return std::make_unique<UnsupportedPasteKeyGrab>();
  }
  // The keeper of keys typed while a capture gets ready (early keys).
  virtual EarlyKeys& earlyKeys() const {
    static UnsupportedEarlyKeys none;
    return none;
  }
  // The keeper of the pointer's presses and drags while a capture gets ready.
  virtual EarlyPointer& earlyPointer() const {
    static UnsupportedEarlyPointer none;
    return none;
  }
  // The character each key types in the user's layout; the US layout where
  // the server's cannot be read.
  virtual KeyboardLayout& keyboardLayout() const {
    static UsKeyboardLayout us;
    return us;
  }
  // What pins ask of the server: its managers, moves and pointer passing.
  virtual PinWindowControl& pinWindowControl() const {
    static UnsupportedPinWindowControl none;
    return none;
  }
  // What the desktop tools' full-screen panel asks of the server.
  virtual DesktopToolWindowControl& desktopToolWindowControl() const {
    static UnsupportedDesktopToolWindowControl none;
    return none;
  }
  // A window the program is about to show for its user (an ordinary window:
  // settings, help) carries the server's present time as the moment of the
  // user's request, so a window manager's focus-stealing rules let it come to
  // the front with the keyboard, above windows the user worked in earlier.
  virtual void markShownForUser(QWindow* window) const { (void)window; }
  // A colour blended over a window by the server before the toolkit paints it.
  virtual ServerSideBlend& serverSideBlend() const {
    static UnsupportedServerSideBlend none;
    return none;
  }
  // The images the server keeps for a process's connections (tests and
  // diagnostics); none where the server cannot tell.
  virtual std::optional<DisplayServerMemory> displayServerMemoryOfProcess(int64_t processIdentifier) const {
    (void)processIdentifier;
    return std::nullopt;
  }
};

// Chooses the backend of this process: once at launch, before the
// application object exists, since in a Wayland session it also settles the
// toolkit on its X11 plugin (through XWayland). Later calls return the same.
const DisplayBackend& chooseDisplayBackend();
// The chosen backend (chosen on first use where the launch did not).
const DisplayBackend& displayBackend();
// Puts `backend` (not null) in place of the chosen one and gives the one it
// replaces back: unit tests run the program's code over a fake server.
std::unique_ptr<DisplayBackend> replaceDisplayBackend(std::unique_ptr<DisplayBackend> backend);

}  // namespace vex::platform
