#pragma once

#include <functional>
// Test helper: an X client of its own that plays the user and the screen for
// end-to-end tests. It paints the root window's background, reads pixels off
// the screen, lists the top-level windows another process has mapped, and
// moves and clicks the pointer through XTest.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <source_location>
#include <vector>

struct xcb_connection_t;

namespace vex::test {

// Runs the event loop until done() or the deadline, never a fixed sleep;
// answers done(). The deadline is sized for a quiet machine and waits
// `milliseconds` times the machine's slowness (support/slowness.h): the
// work it waits for takes that much longer beside other heavy work. With
// VEX_E2E_TRACE_WAITS=1 in the environment every wait that takes a second
// or more is reported on stderr with its place: a wait that runs to its
// deadline on the success path wastes the whole deadline.
bool waitFor(const std::function<bool()>& done, int milliseconds,
             std::source_location where = std::source_location::current());
// Watches for `happened` for `milliseconds` as they are, whatever the
// machine's slowness, and answers whether it happened: the grace period of a
// check that something does NOT happen (EXPECT_FALSE(happensWithin(...))),
// which a passing run waits out whole. Sized with room for what a faulty
// program would take on a busy machine, it gains nothing from the scale.
bool happensWithin(const std::function<bool()>& happened, int milliseconds,
                   std::source_location where = std::source_location::current());
// Whether a window manager owns the screen (the WM_S0 selection).
bool windowManagerRunning();

struct MappedWindow {
  uint32_t id = 0;
  QRect geometry;  // root coordinates, pixels
  int64_t pid = -1;  // _NET_WM_PID, -1 when unset
};

class X11TestClient {
 public:
  X11TestClient();
  ~X11TestClient();
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  bool connected() const;
  QSize screenSize() const;

  // Makes the picture the root window's background (it must be the screen's
  // size); answers whether the server took it.
  bool setRootBackground(const QImage& picture);
  // What the screen shows in a rectangle, as Format_RGB32; null on failure.
  QImage grabScreen(const QRect& rect);
  // Whether the X server shows the window now (mapped, with mapped ancestors).
  bool isViewable(uint32_t window);
  // Viewable children of the root window, bottom to top.
  std::vector<MappedWindow> mappedTopLevels();
  // Viewable windows at any depth whose _NET_WM_PID is `pid` (windows inside
  // a window manager's frames or docked into a tray), geometry in root
  // coordinates, bottom to top.
  std::vector<MappedWindow> viewableWindowsOf(int64_t pid);
  // Every window whose _NET_WM_PID is `pid`, at any depth, shown or not (a
  // window hidden for a while, kept for later use): the ids, bottom to top.
  std::vector<uint32_t> allWindowsOf(int64_t pid);
  // The window that owns the selection (WM_S0, _NET_SYSTEM_TRAY_S0), 0 when none.
  uint32_t selectionOwner(const char* selectionName);
  // _NET_WM_NAME, or WM_NAME where a client sets only that.
  QString windowTitle(uint32_t window);

  // Whether some other client holds the keyboard (a capture window's grab):
  // this client's own attempt to grab it is refused.
  bool keyboardGrabbedByAnotherClient();

  // Whether another client holds the combination (modifier keys, then the
  // key) with a passive grab on the root window, as a program holds its
  // global hot keys. Asked with the server held, so that the question never
  // takes the combination from a program grabbing it at that moment.
  bool hotKeyHeldByAnotherClient(const std::vector<uint8_t>& keycodes);

  // One pixel of the screen as it shows now; 0 when it cannot be read.
  QRgb pixelAt(QPoint point);

  void movePointer(int x, int y);
  void pressButton(int button);
  void releaseButton(int button);
  // The end of a quick gesture in one go: the move to `to` and the release
  // of `button` (the release first when `releaseFirst`) reach the server
  // together, which runs them one right after the other, before any other
  // client's request.
  void moveAndReleaseTogether(QPoint to, int button, bool releaseFirst);
  // Lets go of every button still held down (by a test that ended in the
  // middle of a gesture): the server keeps a button pressed through XTest
  // down after its client has gone, and a later press of it is lost.
  void releaseHeldButtons();
  // Moves there, presses and releases: a person's click.
  void click(QPoint point, int button = 1);
  // A round trip: every request sent before has been processed by the server.
  void sync();
  // The window that has the keyboard focus (0 for none).
  uint32_t inputFocus();
  // The window manager's idea of the active window (_NET_ACTIVE_WINDOW on the
  // root), 0 when none is set.
  uint32_t activeWindow();
  // Gives the keyboard focus to the window, as a program may at any time.
  void setInputFocus(uint32_t window);
  // Where the window shows with a window manager's frame around it (its
  // top-level ancestor; the window itself without a window manager).
  std::optional<QRect> frameGeometry(uint32_t window);
  // Asks the window's client to close it, as a title bar's close button does
  // (WM_DELETE_WINDOW).
  void requestClose(uint32_t window);
  // Where a window manager's title bar shows the window's title (root
  // coordinates): the widest low window of its frame that is neither the
  // client nor as wide as the frame (the title bar and the bottom handle
  // span the frame; the label lies between the icon and the buttons). None
  // without a window manager's frame.
  std::optional<QRect> titleLabelGeometry(uint32_t window);

 private:
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint8_t rootDepth_ = 0;
  uint32_t pidAtom_ = 0;
  uint16_t modifierMaskOf(const std::vector<uint8_t>& modifierKeycodes);
  void collectViewable(uint32_t window, QPoint origin, int64_t pid, std::vector<MappedWindow>& out, int depth);
  void collectAll(uint32_t window, int64_t pid, std::vector<uint32_t>& out, int depth);
  int64_t windowPid(uint32_t window);
  QSize screenSize_;
  uint32_t backgroundPixmap_ = 0;
};

}  // namespace vex::test
