// Click-through pins as a person uses them, on the real vexmora binary
// (without a window manager and under openbox): a pinned capture takes the
// keyboard, P lets the mouse through it (one click reaches the window
// below), and each way back — the pin's own P, a plain P pressed in another
// application, the tray's "恢复穿透贴图" and the automation request
// `restore-pins` — makes it take the mouse again, so that one drag moves it
// by the drag's distance. While it lets the mouse through it keeps its place
// above other windows; a restart brings the pin back taking clicks (the
// state is not stored); and a pin enlarged once back takes clicks all over.

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "e2e/automation_e2e_fixture.h"

namespace vex::test {
namespace pin_click_through_test {
namespace {

constexpr uint32_t kDown = 0xff54, kReturn = 0xff0d, kSuper = 0xffeb;

// Rows above "恢复穿透贴图" in the tray menu, taken with Down (separators skipped).
constexpr int kRestoreClickThroughRow = 16;

QImage plainImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(90, 90, 96));
  return image;
}

bool samePixel(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// A connection of its own for questions about windows and for a window of
// "another application": one that counts the clicks reaching it and can take
// the keyboard.
class OtherApplication {
 public:
  OtherApplication() { c_ = xcb_connect(nullptr, nullptr); }
  ~OtherApplication() { xcb_disconnect(c_); }
  OtherApplication(const OtherApplication&) = delete;
  OtherApplication& operator=(const OtherApplication&) = delete;

  bool connected() const { return c_ && !xcb_connection_has_error(c_); }

  // An unmanaged window at the bottom of the stack (under any pin), counting
  // the button presses that reach it.
  uint32_t openUnder(const QRect& place) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, int16_t(place.x()), int16_t(place.y()),
                      uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t bottom[] = {XCB_STACK_MODE_BELOW};
    xcb_map_window(c_, window_);
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, bottom);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return window_;
  }
  uint32_t window() const { return window_; }

  int clicks() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) ++clicks_;
      std::free(event);
    }
    return clicks_;
  }

  // As when the person clicks into another application: it has the keyboard.
  void takeKeyboard() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  uint32_t focus() {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const uint32_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
  }

  // The server's time now, as the change of a root window's property tells
  // it. Every client selecting the root's property changes, the program
  // among them, hears of it with that time.
  uint32_t serverTime() {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    const uint32_t value = ++ticks_;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("VEX_TEST_TICK"), XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c_);
    uint32_t time = 0;
    while (time == 0) {
      xcb_generic_event_t* event = xcb_wait_for_event(c_);
      if (!event) break;
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_BUTTON_PRESS) ++clicks_;
      if (type == XCB_PROPERTY_NOTIFY) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
      std::free(event);
    }
    return time;
  }

  // The window a click at the root point would reach: the deepest viewable
  // window there, as the server's own hit test finds it (input shapes count).
  uint32_t windowAt(QPoint point) {
    uint32_t found = root_;
    for (int depth = 0; depth < 16; ++depth) {
      xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
          c_, xcb_translate_coordinates(c_, root_, found, int16_t(point.x()), int16_t(point.y())), nullptr);
      const uint32_t child = reply ? reply->child : XCB_NONE;
      std::free(reply);
      if (child == XCB_NONE) break;
      found = child;
    }
    return found;
  }

  // Whether the window's _NET_WM_STATE holds the named state.
  bool hasState(uint32_t window, const char* state) {
    const xcb_atom_t property = atom("_NET_WM_STATE"), wanted = atom(state);
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool found = false;
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) found = found || atoms[i] == wanted;
    }
    std::free(reply);
    return found;
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }

  xcb_connection_t* c_ = nullptr;
  uint32_t root_ = 0;
  uint32_t window_ = 0;
  int clicks_ = 0;
  uint32_t ticks_ = 0;
};

enum class Restore { PinKey, KeyInAnotherApplication, TrayItem, AutomationRequest };

struct RestoreCase {
  Restore route;
  const char* name;
  QPoint drag;  // the one drag after the restore
};

// The ways back, each followed by one drag; the drags alternate so that the
// pin stays on the screen.
const RestoreCase kRestoreCases[] = {
    {Restore::PinKey, "the pin's own P", QPoint(90, 50)},
    {Restore::KeyInAnotherApplication, "P in another application", QPoint(-90, -50)},
    {Restore::TrayItem, "the tray item", QPoint(70, -40)},
    {Restore::AutomationRequest, "the restore-pins request", QPoint(-70, 40)},
};

class PinClickThrough : public AutomationEndToEnd {
 protected:
  void SetUp() override {
    AutomationEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(other_.connected());
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  }

  QSize frameSize() const { return selection_.size() + QSize(20, 20); }

  // The pin's window wherever it was moved: the one of the pin's size.
  std::optional<MappedWindow> pinWindow(int milliseconds = 15000) {
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          return std::abs(w.geometry.width() - frameSize().width()) <= 2 &&
                 std::abs(w.geometry.height() - frameSize().height()) <= 2;
        },
        milliseconds);
  }

  // Share of the rectangle that shows the captured picture moved by `offset`.
  double shownMovedBy(const QRect& rect, QPoint offset) {
    return fractionShown(rect, [&](QPoint p, QRgb c) {
      const QPoint s = p - offset;
      return samePixel(c, patternColor(s.x(), s.y()));
    });
  }
  QRect probe(QPoint offset) const {
    return QRect(selection_.center() - QPoint(40, 30), QSize(80, 60)).translated(offset);
  }

  void pinSelectionWithToolbar() {
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
    // From now on the pin's pixels stand out from a plain desktop.
    ASSERT_TRUE(screen().setRootBackground(plainImage(screenRect().size())));
    ASSERT_TRUE(waitFor([&] { return shownMovedBy(probe({}), {}) > 0.95; }, 15000))
        << "the pin does not show the captured picture";
  }

  // One click on the pin gives it the keyboard (a window manager may take a
  // moment to hand it over) and makes it the manager's active window; a click
  // on the pin leaves it in place.
  void giveThePinTheKeyboard(const MappedWindow& pin) {
    if (!keyboardFocusIn(pin.id)) screen().click(pin.geometry.center());
    ASSERT_TRUE(waitFor([&] { return keyboardFocusIn(pin.id); }, 30000)) << "a click does not give the pin the keyboard";
    if (GetParam() == WindowManager::Openbox) {
      EXPECT_TRUE(waitFor([&] { return screen().activeWindow() == pin.id; }, 15000))
          << "the active window is " << screen().activeWindow() << ", not the pin " << pin.id;
    }
  }

  // P on the pin: the very next click in its middle reaches the window below.
  void letTheMouseThrough(const MappedWindow& pin) {
    ASSERT_NO_FATAL_FAILURE(giveThePinTheKeyboard(pin));
    const QPoint middle = pin.geometry.center();
    ASSERT_EQ(other_.windowAt(middle), pin.id) << "the pin does not take the mouse before P";
    tapKey('p');
    ASSERT_TRUE(waitFor([&] { return other_.windowAt(middle) == other_.window(); }, 20000))
        << "P did not let the mouse through the pin";
    const int before = other_.clicks();
    screen().click(middle);
    EXPECT_TRUE(waitFor([&] { return other_.clicks() == before + 1; }, 15000))
        << "the click did not reach the window below the pin";
    // The pin still shows, in its place, and a window manager still keeps it above others.
    EXPECT_TRUE(waitFor([&] { return shownMovedBy(probe(offset_), offset_) > 0.95; }, 15000))
        << "the pin left the screen";
    if (GetParam() == WindowManager::Openbox) {
      EXPECT_TRUE(other_.hasState(pin.id, "_NET_WM_STATE_ABOVE")) << "the pin is no longer kept above other windows";
    }
  }

  // The pin-group hot key (Super+H) shows the current group, once the hot
  // keys are known to be registered (a capture opened and closed by keys).
  void showThePinGroup() {
    ASSERT_TRUE(openCapture());
    // Esc ends the capture once it holds the keyboard.
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 20000))
        << "the capture does not hold the keyboard";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 20000)) << "Esc does not end the capture";
    tapKey('h', {kSuper});
  }

  void chooseTrayItem(int downs) {
    const std::optional<MappedWindow> menu = openTrayMenu();
    ASSERT_TRUE(menu) << "no tray menu";
    // Drawn once it covers the desktop (the keys go to a menu that shows).
    ASSERT_TRUE(waitFor([&] { return !pictureShownUndimmed(menu->geometry.adjusted(4, 4, -4, -4)); }, 15000));
    for (int i = 0; i < downs; ++i) tapKey(kDown);
    tapKey(kReturn);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 15000)) << "the menu stays open";
  }

  void restore(Restore route, const MappedWindow& pin) {
    switch (route) {
      case Restore::PinKey:
        // The clicks went through; the keyboard stayed with the pin.
        ASSERT_TRUE(keyboardFocusIn(pin.id)) << "the pin lost the keyboard";
        tapKey('p');
        break;
      case Restore::KeyInAnotherApplication:
        ASSERT_TRUE(waitFor([&] { return keyGlowShown(pin); }, 15000)) << "the pin with the keyboard shows no key glow";
        other_.takeKeyboard();
        ASSERT_TRUE(waitFor([&] { return other_.focus() == other_.window(); }, 15000));
        // P once the pin shows it has lost the keyboard (its blue key glow
        // gone), as a person sees the click into the other window take effect.
        ASSERT_TRUE(waitFor([&] { return !keyGlowShown(pin); }, 15000)) << "the pin still shows the key glow";
        tapKey('p');
        break;
      case Restore::TrayItem:
        ASSERT_NO_FATAL_FAILURE(chooseTrayItem(kRestoreClickThroughRow));
        break;
      case Restore::AutomationRequest: {
        // Asks no consent: it only gives pins their clicks back.
        auto request = this->request({"restore-pins"});
        EXPECT_EQ(exitStatus(*request), 0) << request->readAll().toStdString();
        break;
      }
    }
  }

  // The key pin's glow, drawn as a solid blue band around its picture where
  // no compositor blends it.
  bool keyGlowShown(const MappedWindow& pin) {
    const QRgb c = screen().pixelAt(QPoint(pin.geometry.left() + 9, pin.geometry.center().y()));
    return qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 140 && qBlue(c) > 230;
  }

  // One drag, as a hand makes it: press, move in steps, release.
  void dragOnce(QPoint from, QPoint by) {
    screen().movePointer(from.x(), from.y());
    screen().pressButton(1);
    for (int step = 1; step <= 10; ++step) screen().movePointer(from.x() + by.x() * step / 10, from.y() + by.y() * step / 10);
    screen().releaseButton(1);
    screen().sync();
  }

  std::optional<MappedWindow> pinAt(const QRect& frame, int milliseconds) {
    return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry == frame; }, milliseconds);
  }

  // A new user's pin over the other application's window, with the keyboard.
  void startWithAPinThatHasTheKeyboard(std::optional<MappedWindow>& pin) {
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
    other_.openUnder(selection_.adjusted(-200, -200, 200, 200));
    pin = pinAt(selection_.adjusted(-10, -10, 10, 10), 20000);
    ASSERT_TRUE(pin) << "no pin at its place";
    ASSERT_NO_FATAL_FAILURE(giveThePinTheKeyboard(*pin));
  }

  const QRect selection_{QPoint(420, 300), QSize(240, 160)};
  QPoint offset_;  // how far the pin has been dragged
  OtherApplication other_;
};

TEST_P(PinClickThrough, EachWayBackMakesThePinTakeTheMouseForOneDrag) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // A click let through must reach the window below the pin: the first
  // launch's settings window would stand between them in the screen's middle.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  other_.openUnder(selection_.adjusted(-200, -200, 200, 200));
  for (const RestoreCase& c : kRestoreCases) {
    SCOPED_TRACE(c.name);
    const QRect frame = selection_.adjusted(-10, -10, 10, 10).translated(offset_);
    std::optional<MappedWindow> pin = pinAt(frame, 20000);
    ASSERT_TRUE(pin) << "no pin at its place";
    ASSERT_NO_FATAL_FAILURE(letTheMouseThrough(*pin));
    ASSERT_NO_FATAL_FAILURE(restore(c.route, *pin));
    const QPoint middle = pin->geometry.center();
    ASSERT_TRUE(waitFor([&] { return other_.windowAt(middle) == pin->id; }, 20000))
        << "the pin does not take the mouse again";
    dragOnce(middle, c.drag);
    offset_ += c.drag;
    EXPECT_TRUE(pinAt(frame.translated(c.drag), 20000).has_value()) << "one drag did not move the pin by its distance";
    EXPECT_TRUE(waitFor([&] { return shownMovedBy(probe(offset_), offset_) > 0.95; }, 15000))
        << "the pin's pixels did not follow the drag";
    if (HasFailure()) return;
  }
}

// P on the pin, and another application takes the keyboard before the
// program has got to the P (a busy machine; the program stopped meanwhile):
// the pin lets the mouse through without the keyboard, and a P pressed in
// that application brings it back.
TEST_P(PinClickThrough, APInAnotherApplicationBringsBackAPinThatLostTheKeyboardAsItLetTheMouseThrough) {
  std::optional<MappedWindow> pin;
  ASSERT_NO_FATAL_FAILURE(startWithAPinThatHasTheKeyboard(pin));
  const QPoint middle = pin->geometry.center();
  ASSERT_TRUE(waitFor([&] { return other_.windowAt(middle) == pin->id; }, 15000)) << "the pin does not take the mouse";

  ASSERT_NO_FATAL_FAILURE(pauseResident());
  tapKey('p');
  other_.takeKeyboard();
  ASSERT_EQ(other_.focus(), other_.window());
  resumeResident();
  ASSERT_TRUE(waitFor([&] { return other_.windowAt(middle) == other_.window(); }, 20000))
      << "P did not let the mouse through the pin";
  ASSERT_TRUE(waitFor([&] { return !keyGlowShown(*pin); }, 15000)) << "the pin still shows the key glow";
  tapKey('p');
  EXPECT_TRUE(waitFor([&] { return other_.windowAt(middle) == pin->id; }, 20000))
      << "P in the other application did not bring the pin back";
}

// A click on the pin that the program gets to only after the person has
// given the keyboard to another application (a busy machine; the program
// stopped meanwhile) leaves the keyboard there, though the program has heard
// of later doings on the desktop by then.
TEST_P(PinClickThrough, AClickOnThePinHandledLateLeavesTheKeyboardWithTheApplicationThatTookItSince) {
  std::optional<MappedWindow> pin;
  ASSERT_NO_FATAL_FAILURE(startWithAPinThatHasTheKeyboard(pin));
  ASSERT_TRUE(waitFor([&] { return keyGlowShown(*pin); }, 15000)) << "the pin with the keyboard shows no key glow";

  ASSERT_NO_FATAL_FAILURE(pauseResident());
  screen().click(pin->geometry.center());
  // The other application takes the keyboard a moment after the click, as a
  // hand does, and something happens on the desktop after that.
  const uint32_t clicked = other_.serverTime();
  ASSERT_TRUE(waitFor([&] { return other_.serverTime() != clicked; }, 5000));
  other_.takeKeyboard();
  const uint32_t taken = other_.serverTime();
  ASSERT_TRUE(waitFor([&] { return other_.serverTime() != taken; }, 5000));
  resumeResident();
  EXPECT_TRUE(waitFor([&] { return !keyGlowShown(*pin); }, 15000)) << "the pin took the keyboard back";
  EXPECT_EQ(other_.focus(), other_.window()) << "the late click took the keyboard from the other application";
}

TEST_P(PinClickThrough, ARestartBringsThePinBackTakingClicksAndOnceBackItTakesThemAllOver) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithToolbar());
  other_.openUnder(selection_.adjusted(-200, -200, 200, 200));
  const QRect frame = selection_.adjusted(-10, -10, 10, 10);
  std::optional<MappedWindow> pin = pinAt(frame, 20000);
  ASSERT_TRUE(pin);
  ASSERT_NO_FATAL_FAILURE(letTheMouseThrough(*pin));

  // Click-through is not stored with the pin: after a restart the pin, shown
  // with its group, takes the mouse, and one drag moves it.
  stopResident();
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  pin = pinAt(frame, 20000);
  ASSERT_TRUE(pin) << "the pin did not come back at its place";
  EXPECT_TRUE(waitFor([&] { return other_.windowAt(frame.center()) == pin->id; }, 20000))
      << "the pin came back letting the mouse through";
  const QPoint by(60, 40);
  dragOnce(frame.center(), by);
  offset_ = by;
  pin = pinAt(frame.translated(by), 20000);
  ASSERT_TRUE(pin) << "one drag did not move the restarted pin by its distance";

  // Let through and back with the pin's own P, then enlarged by the wheel:
  // the whole enlarged pin takes clicks, not only the part it had before.
  ASSERT_NO_FATAL_FAILURE(letTheMouseThrough(*pin));
  ASSERT_TRUE(keyboardFocusIn(pin->id));
  tapKey('p');
  ASSERT_TRUE(waitFor([&] { return other_.windowAt(pin->geometry.center()) == pin->id; }, 20000))
      << "the pin's own P did not bring it back";
  const QRect before = pin->geometry;
  for (int notch = 0; notch < 5; ++notch) screen().click(before.center(), 4);
  // Grown on every side by more than the 14-pixel corner probes below, and
  // drawn there (neither the black window below nor the plain desktop).
  std::optional<MappedWindow> grown;
  const auto corners = [](const QRect& r) {
    return std::vector<QPoint>{r.topLeft() + QPoint(14, 14), r.bottomRight() - QPoint(14, 14),
                               QPoint(r.right() - 14, r.top() + 14), QPoint(r.left() + 14, r.bottom() - 14)};
  };
  const QRgb plain = plainImage(QSize(1, 1)).pixel(0, 0);
  ASSERT_TRUE(waitFor(
      [&] {
        grown.reset();
        for (const MappedWindow& w : residentWindows())
          if (w.id == pin->id) grown = w;
        if (!grown || grown->geometry.width() < before.width() + 40 || grown->geometry.height() < before.height() + 30)
          return false;
        for (const QPoint p : corners(grown->geometry)) {
          const QRgb shown = screen().pixelAt(p);
          if (samePixel(shown, qRgb(0, 0, 0)) || samePixel(shown, plain)) return false;
        }
        return true;
      },
      20000))
      << "the wheel did not enlarge the pin";
  const QRect now = grown->geometry;
  for (const QPoint corner : corners(now)) {
    ASSERT_FALSE(before.contains(corner));
    EXPECT_EQ(other_.windowAt(corner), pin->id) << "a click at " << corner.x() << "," << corner.y()
                                                << " of the enlarged pin goes through it";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinClickThrough, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_click_through_test
}  // namespace vex::test
