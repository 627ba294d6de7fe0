// Pins end to end: the real vexmora binary on a private Xvfb and D-Bus
// session, once without a window manager and once under openbox, played by
// XTest and read off the screen. A capture is pinned with the pin hot key
// (the toolbar's Pin action; the pin shows the selected pixels where they
// were), the pin is dragged, Super+wheel makes it translucent over the
// desktop behind it (no compositing manager runs), the program quits and starts again, and the pin-group hot key brings the
// pin back where it was left.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "e2e/pin_e2e_fixture.h"
#include "platform/data/property_list.h"

namespace vex::test {
namespace pins_e2e_test {
namespace {

// Keysyms.
constexpr uint32_t kSuper = 0xffeb, kShift = 0xffe1, kControl = 0xffe3;

// Events another client sees on a window, from the watch's start: whether
// one of them matched.
class EventWatch {
 public:
  // `window` 0 is the root window.
  EventWatch(uint32_t window, uint32_t eventMask, std::function<bool(xcb_connection_t*, const xcb_generic_event_t*)> matches)
      : connection_(xcb_connect(nullptr, nullptr)), matches_(std::move(matches)) {
    if (xcb_connection_has_error(connection_)) return;
    if (window == 0) window = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &eventMask);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  ~EventWatch() { xcb_disconnect(connection_); }
  EventWatch(const EventWatch&) = delete;
  EventWatch& operator=(const EventWatch&) = delete;

  bool seen() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      seen_ = seen_ || matches_(connection_, event);
      std::free(event);
    }
    return seen_;
  }

 private:
  xcb_connection_t* connection_;
  std::function<bool(xcb_connection_t*, const xcb_generic_event_t*)> matches_;
  bool seen_ = false;
};

// The direction of _NET_WM_MOVERESIZE that calls a move off.
constexpr uint32_t kMoveResizeCancel = 11;

// A window handing its move to the window manager: the _NET_WM_MOVERESIZE
// request it sends to the root window (only the one of `direction` if given).
EventWatch moveRequestWatch(std::optional<uint32_t> direction = std::nullopt) {
  return EventWatch(0, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, [direction](xcb_connection_t* c, const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const char name[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    const bool move = atom && message->type == atom->atom && (!direction || message->data.data32[2] == *direction);
    std::free(atom);
    return move;
  });
}

// The pointer taken from a window by another client's grab (a window manager
// starting a move): the window's LeaveNotify of mode Grab. Asking the server
// by grabbing the pointer would itself keep the manager from taking it.
EventWatch pointerTakenWatch(uint32_t window) {
  return EventWatch(window, XCB_EVENT_MASK_LEAVE_WINDOW, [](xcb_connection_t*, const xcb_generic_event_t* event) {
    return (event->response_type & 0x7f) == XCB_LEAVE_NOTIFY &&
           reinterpret_cast<const xcb_leave_notify_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB;
  });
}

// The opacity the window carries on the server (_NET_WM_WINDOW_OPACITY as
// another client reads it; 1 without the property), none when unreadable.
std::optional<double> windowOpacityOnTheServer(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::optional<double> opacity;
  if (!xcb_connection_has_error(c)) {
    const char name[] = "_NET_WM_WINDOW_OPACITY";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (atom) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
      if (reply) {
        opacity = xcb_get_property_value_length(reply) == 4
                      ? *static_cast<const uint32_t*>(xcb_get_property_value(reply)) / double(0xffffffffu)
                      : 1.0;
        std::free(reply);
      }
      std::free(atom);
    }
  }
  xcb_disconnect(c);
  return opacity;
}

class PinsEndToEnd : public PinE2eTest {
 protected:
  // The pin frames the pin-group manifest holds.
  QList<QRectF> manifestFrames() {
    QFile file(environment().value(QStringLiteral("XDG_DATA_HOME")) +
               QStringLiteral("/Vexmora/PinGroups/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QRectF> frames;
    const auto root = vex::platform::readPropertyList(file.readAll());
    if (!root) return {};
    for (const QVariant& pin : root->toMap().value(QStringLiteral("pins")).toList()) {
      const QVariantMap d = pin.toMap();
      frames << QRectF(d.value(QStringLiteral("x")).toDouble(), d.value(QStringLiteral("y")).toDouble(),
                       d.value(QStringLiteral("width")).toDouble(), d.value(QStringLiteral("height")).toDouble());
    }
    return frames;
  }

  // Drags the pin of `selection` by `from` to `to` in one go, as a hand does
  // (the program sees the press only after the pointer has moved on), and
  // holds the button at the end until the pin has come along, nudging the
  // pointer meanwhile (a window manager moves a window on motion). Under a
  // window manager the manager runs the move.
  void dragPin(const QRect& selection, QPoint from, QPoint to) {
    EventWatch watch = moveRequestWatch();
    screen().movePointer(from.x(), from.y());
    screen().pressButton(1);
    for (int step = 1; step <= 12; ++step)
      screen().movePointer(from.x() + (to.x() - from.x()) * step / 12, from.y() + (to.y() - from.y()) * step / 12);
    const QRect moved = selection.translated(to - from);
    EXPECT_TRUE(waitFor(
        [&] {
          if (pinWindowOf(moved, 0)) return true;
          screen().movePointer(to.x() + 1, to.y());
          screen().movePointer(to.x(), to.y());
          return pinWindowOf(moved, 200).has_value();
        },
        15000))
        << "the pin does not follow the pointer";
    if (underWindowManager()) {
      EXPECT_TRUE(watch.seen()) << "the pin did not hand its move to the manager";
    }
    screen().releaseButton(1);
  }

  // The screen shows, in `shown`, the picture's pixels of `source` (same size).
  bool screenShowsPicture(const QRect& shown, QPoint source) {
    const QImage grab = screen().grabScreen(shown);
    return !grab.isNull() && compareWithPattern(grab, source).count == 0;
  }

  // Capture the selection and pin it with the pin hot key (Super+Shift+V),
  // which a capture with a finished selection takes as its toolbar's Pin.
  void pinSelectionWithPinShortcut() {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    // Keys reach the capture once it holds the keyboard; before, the pin hot
    // key is the desktop's and pins the clipboard.
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000))
        << "the capture does not hold the keyboard";
    tapKey('v', {kSuper, kShift});
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 8000));
  }

  // The pin hot key with nothing captured pins what the clipboard holds.
  void pinTheClipboard() {
    ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
    screen().movePointer(200, 200);
    tapKey('v', {kSuper, kShift});
  }

  // Where a pin of `size` made from the clipboard shows: centred on the screen.
  QRect centredOnTheScreen(QSize size) {
    return QRect(QPoint((screenRect().width() - size.width()) / 2, (screenRect().height() - size.height()) / 2), size);
  }

  // The middle of the selection's pin, where the picture stands out.
  QRect pinCentre() const { return QRect(selection_.center() - QPoint(40, 30), QSize(80, 60)); }

  // The selection pinned over a plain desktop, the pin's middle on the screen.
  void pinOnAPlainDesktop() {
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(pinSelectionWithPinShortcut());
    ASSERT_TRUE(showPlainDesktop());
    ASSERT_TRUE(waitFor([&] { return screenShowsPicture(pinCentre(), pinCentre().topLeft()); }, 8000));
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PinE2eTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    // The picture as the screen shows it, before any window of ours.
    picture_ = screen().grabScreen(screenRect());
  }

  const QRect selection_{QPoint(333, 217), QSize(401, 263)};
};

// A new user's first pin: the first launch's settings window stays open
// (in every case here).
TEST_P(PinsEndToEnd, PinnedSelectionShowsInPlaceAndTheDragMovesIt) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(settingsWindowShown().has_value());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithPinShortcut());
  // A plain desktop from now on: only the pin shows the picture, at the
  // place it was captured from.
  ASSERT_TRUE(showPlainDesktop());
  const QRect centre(selection_.center() - QPoint(40, 30), QSize(80, 60));
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(centre, centre.topLeft()); }, 8000));
  const QRect outside(selection_.topLeft() - QPoint(60, 60), QSize(30, 30));
  EXPECT_FALSE(screenShowsPicture(outside, outside.topLeft()));

  // Drag the pin by its middle; its pixels follow the pointer.
  const QPoint offset(170, 120);
  dragPin(selection_, selection_.center(), selection_.center() + offset);
  const QRect moved = centre.translated(offset);
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 8000))
      << "the pin's pixels are not at the dragged place";
  // Where the pin's content left, the plain desktop shows again.
  const QRect uncovered(selection_.topLeft() + QPoint(12, 12), QSize(40, 40));
  EXPECT_TRUE(waitFor([&] { return !screenShowsPicture(uncovered, uncovered.topLeft()); }, 5000));
  EXPECT_TRUE(residentRunning());
}

// A quick flick: all its motion comes before a busy window manager takes the
// pointer for the move the pin handed to it, so the manager sees none, and
// the button is let go after that. The pin still lands where it was let go.
TEST_P(PinsEndToEnd, AFlickThatOutrunsTheWindowManagerStillMovesThePin) {
  ASSERT_NO_FATAL_FAILURE(pinOnAPlainDesktop());
  const QRect centre = pinCentre();
  const QPoint from = selection_.center(), offset(-120, 70);
  const std::optional<MappedWindow> pin = pinWindowOf(selection_);
  ASSERT_TRUE(pin);
  EventWatch watch = moveRequestWatch();
  EventWatch taken = pointerTakenWatch(pin->id);
  screen().movePointer(from.x(), from.y());
  screen().pressButton(1);
  for (int step = 1; step <= 12; ++step)
    screen().movePointer(from.x() + offset.x() * step / 12, from.y() + offset.y() * step / 12);
  if (underWindowManager()) {
    ASSERT_TRUE(waitFor([&] { return watch.seen(); }, 15000)) << "the pin did not hand its move to the manager";
    ASSERT_TRUE(waitFor([&] { return taken.seen(); }, 15000)) << "the manager never took the pointer";
  }
  screen().releaseButton(1);
  screen().sync();
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(centre.translated(offset), centre.topLeft()); }, 8000))
      << "the pin did not land where the pointer was let go";
  EXPECT_TRUE(pinWindowOf(selection_.translated(offset), 8000).has_value());
}

// Gives the keyboard to the root window, as when the person clicks the desktop.
void giveTheKeyboardToTheDesktop() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

// A gesture on the pin that ends while the window manager is too busy to take
// the pointer for the move the pin handed to it: the pointer leaves the pin
// and the button goes up before the manager acts, so neither the pin nor the
// manager sees the motion or the release. A flick lands the pin where it was
// let go; a click whose pointer moves on only after the release leaves it in
// place. One ordinary drag afterwards moves it by its own distance from there.
struct LateManagerCase {
  const char* name;
  bool releaseFirst;  // the button goes up before the pointer moves
  bool moves;
};
const LateManagerCase kLateManagerCases[] = {
    {"a flick let go outside the pin", false, true},
    {"a click, the pointer moving on after the release", true, false},
};

TEST_P(PinsEndToEnd, AGestureEndedBeforeTheWindowManagerActsMovesThePinOnlyWhenItWasADrag) {
  ASSERT_NO_FATAL_FAILURE(pinOnAPlainDesktop());
  QRect frame = selection_;
  for (const LateManagerCase& c : kLateManagerCases) {
    SCOPED_TRACE(c.name);
    const std::optional<MappedWindow> pin = pinWindowOf(frame);
    ASSERT_TRUE(pin) << "no pin at its place";
    // Far enough that the pointer leaves the pin at once, away from the
    // settings window in the screen's middle: the release reaches no window
    // of ours.
    const QPoint from = frame.center(), by(-frame.width() / 2 - 60, -frame.height() / 2 - 40);
    EventWatch handed = moveRequestWatch(), calledOff = moveRequestWatch(kMoveResizeCancel);
    screen().movePointer(from.x(), from.y());
    if (underWindowManager()) {
      // The manager takes every press on a window first (to focus it) and
      // then lets the window have it: it is stopped only once it has handled
      // the press, and the pin (stopped till then) sees the press while the
      // button is still held. The focus alone tells too early: the manager
      // gives it before it lets the press go on, and it may give it for an
      // earlier event (the keyboard given to the desktop) before it has
      // even read the press.
      giveTheKeyboardToTheDesktop();
      ASSERT_NO_FATAL_FAILURE(pauseResident());
      screen().pressButton(1);
      ASSERT_NO_FATAL_FAILURE(waitUntilWindowManagerCaughtUp());
      ASSERT_EQ(screen().inputFocus(), pin->id) << "the manager did not focus the pressed pin";
      ASSERT_NO_FATAL_FAILURE(pauseWindowManager());
      resumeResident();
      ASSERT_TRUE(waitFor([&] { return handed.seen(); }, 15000)) << "the pin did not hand its move to the manager";
    } else {
      screen().pressButton(1);
    }
    screen().moveAndReleaseTogether(from + by, 1, c.releaseFirst);
    if (underWindowManager()) {
      // The manager wakes to the pin's move and the pin's word that it is
      // over (it got neither the motion nor the release), in that order.
      ASSERT_TRUE(waitFor([&] { return calledOff.seen(); }, 15000)) << "the pin did not call the manager's move off";
    }
    resumeWindowManager();
    if (c.moves) {
      frame.translate(by);
      EXPECT_TRUE(pinWindowOf(frame, 20000).has_value()) << "the pin did not land where it was let go";
    }

    // The manager's move is over: it holds the keyboard no more.
    ASSERT_TRUE(waitFor([&] { return !screen().keyboardGrabbedByAnotherClient(); }, 15000))
        << "the manager's move never ended";
    const QPoint drag(90, 50);
    const QPoint start = frame.center();
    screen().movePointer(start.x(), start.y());
    screen().pressButton(1);
    for (int step = 1; step <= 6; ++step) screen().movePointer(start.x() + drag.x() * step / 6, start.y() + drag.y() * step / 6);
    screen().releaseButton(1);
    frame.translate(drag);
    EXPECT_TRUE(pinWindowOf(frame, 20000).has_value()) << "one drag after the gesture did not move the pin by its distance";
    if (HasFailure()) return;
  }
}

TEST_P(PinsEndToEnd, ADraggedPinComesBackAfterARestartWhenItsGroupIsShown) {
  ASSERT_NO_FATAL_FAILURE(pinOnAPlainDesktop());
  const QRect centre = pinCentre();
  const QPoint offset(-150, 90);
  dragPin(selection_, selection_.center(), selection_.center() + offset);
  const QRect moved = centre.translated(offset);
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 8000));

  // The move is written to the pin-group manifest once it ends.
  const QRect pinFrame = selection_.adjusted(-10, -10, 10, 10).translated(offset);
  const QRectF stored(pinFrame.x(), screenRect().height() - pinFrame.y() - pinFrame.height(), pinFrame.width(),
                      pinFrame.height());  // screen points, y up
  EXPECT_TRUE(waitFor([&] { return manifestFrames().contains(stored); }, 10000))
      << "the manifest does not hold the moved frame";

  // Quit, as the tray's Quit does: the pin groups are written one last time.
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_FALSE(screenShowsPicture(moved, centre.topLeft())) << "the pin left with the program";
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Restored pins stay hidden until their group is shown, also once the
  // launch has finished (its hot keys answer).
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  EXPECT_FALSE(screenShowsPicture(moved, centre.topLeft()));
  // The pin-group hot key (Super+H) shows the current group: the pin is back where it was left.
  tapKey('h', {kSuper});
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 15000))
      << "the restored pin is not shown at its place";
  EXPECT_TRUE(residentRunning());
}

// Without a compositing manager the display shows a window's pixels as they
// are: Super+wheel over a pin (the wheel down lowers its opacity) blends its
// picture toward the desktop behind it by the opacity its window carries,
// notch after notch, with every core busy too; dragged while translucent it
// blends over what lies behind its new place, and the full opacity gives the
// picture back whole.
TEST_P(PinsEndToEnd, SuperWheelBlendsThePinTowardTheDesktopBehindItWithoutACompositor) {
  ASSERT_EQ(screen().selectionOwner("_NET_WM_CM_S0"), 0u) << "a compositing manager runs";
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Only the desktop stands behind the pin's places: not the first launch's settings window.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithPinShortcut());
  // The desktop behind: dark up to x 900, light beyond.
  const QRgb dark = qRgb(24, 30, 44), light = qRgb(236, 228, 210);
  QImage desktop(screenRect().size(), QImage::Format_RGB32);
  desktop.fill(dark);
  for (int y = 0; y < desktop.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(desktop.scanLine(y)) + 900, desktop.width() - 900, light);
  ASSERT_TRUE(screen().setRootBackground(desktop));
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(pinCentre(), pinCentre().topLeft()); }, 8000));
  const std::optional<MappedWindow> pin = pinWindowOf(selection_);
  ASSERT_TRUE(pin.has_value());

  // Every pixel of `shown` is the picture's pixel (from `source`) blended
  // over `behind` by the opacity the pin's window carries now, once that is
  // below `above` (the opacity before the wheel turned).
  std::string seen;
  double opacity = 1;
  const auto blendShown = [&](const QRect& shown, QPoint source, QRgb behind, double above) {
    const std::optional<double> alpha = windowOpacityOnTheServer(pin->id);
    if (!alpha || *alpha > above - 0.01) return false;
    const QImage grab = screen().grabScreen(shown);
    if (grab.isNull()) return false;
    const auto mix = [&](int a, int b) { return int(std::lround(*alpha * a + (1 - *alpha) * b)); };
    int off = 0;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x) {
        const QRgb c = grab.pixel(x, y), p = picture_.pixel(source.x() + x, source.y() + y);
        off += std::abs(qRed(c) - mix(qRed(p), qRed(behind))) > 4 || std::abs(qGreen(c) - mix(qGreen(p), qGreen(behind))) > 4 ||
               std::abs(qBlue(c) - mix(qBlue(p), qBlue(behind))) > 4;
      }
    opacity = *alpha;
    seen = "opacity " + std::to_string(*alpha) + ", " + std::to_string(off) + " pixels off the blend";
    return off == 0;
  };
  const auto superWheel = [&](QPoint at, int button, int notches) {
    screen().movePointer(at.x(), at.y());
    keys().press(keys().keycodeForKeysym(kSuper));
    keys().sync();
    for (int i = 0; i < notches; ++i) {
      screen().pressButton(button);
      screen().releaseButton(button);
    }
    screen().sync();
    keys().release(keys().keycodeForKeysym(kSuper));
    keys().sync();
  };

  superWheel(selection_.center(), 5, 6);
  EXPECT_TRUE(waitFor([&] { return blendShown(pinCentre(), pinCentre().topLeft(), dark, 1); }, 15000))
      << "the translucent pin does not show the desktop through it: " << seen;
  {
    EveryCoreBusy load;
    superWheel(selection_.center(), 5, 8);
    const double before = opacity;
    EXPECT_TRUE(waitFor([&] { return blendShown(pinCentre(), pinCentre().topLeft(), dark, before - 0.2); }, 15000))
        << "eight notches more down from opacity " << before << ", with every core busy: " << seen;
  }

  // Dragged over the light part: the blend takes what is behind its new place.
  const QPoint offset(700, 40);
  dragPin(selection_, selection_.center(), selection_.center() + offset);
  const QRect moved = pinCentre().translated(offset);
  EXPECT_TRUE(waitFor([&] { return blendShown(moved, pinCentre().topLeft(), light, 1); }, 15000))
      << "the moved pin does not blend over the desktop behind its new place: " << seen;

  // Back up to full opacity: the picture, untouched.
  superWheel(selection_.center() + offset, 4, 20);
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(moved, pinCentre().topLeft()); }, 15000))
      << "the pin at full opacity does not show its picture whole";
  EXPECT_TRUE(residentRunning());
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsAnImageCopiedByAnotherClient) {
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Another client owns the clipboard with a PNG: a 300 x 200 part of the picture.
  const QRect part(QPoint(96, 144), QSize(300, 200));
  const QImage copied = picture_.copy(part);
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && copied.save(&buffer, "PNG"));
  }
  ASSERT_NO_FATAL_FAILURE(putOnTheClipboard(png, QStringLiteral("image/png")));
  ASSERT_NO_FATAL_FAILURE(pinTheClipboard());
  // The pin appears centred on the screen under the pointer, one pixel per pixel.
  const QRect expected = centredOnTheScreen(part.size());
  const QRect probe(expected.center() - QPoint(30, 20), QSize(60, 40));
  const QPoint source = part.topLeft() + (probe.topLeft() - expected.topLeft());
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(probe, source); }, 15000))
      << "the clipboard image is not pinned at the centre of the screen";
  EXPECT_TRUE(screenShowsPicture(QRect(expected.topLeft(), QSize(20, 20)), part.topLeft()));

  // A click on the pin and Ctrl+C put its image on the clipboard; another
  // client reads it. The keys go to the pin once the click gave it the
  // keyboard; the other client lets the clipboard go once the pin takes it.
  const std::optional<MappedWindow> pin = pinWindowOf(expected);
  ASSERT_TRUE(pin.has_value()) << "no pin window around the image";
  screen().click(expected.center());
  ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == pin->id; }, 10000)) << "the clicked pin has no keyboard";
  tapKey('c', {kControl});
  const bool onClipboard = waitFor(
      [&] { return !textOwnerRunning() && (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG"); },
      10000);
  ASSERT_TRUE(onClipboard) << "the pin's image is not on the clipboard";
  QImage read;
  ASSERT_TRUE(read.loadFromData(png, "PNG"));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsACopiedColourAsACard) {
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("#3366cc"));
  ASSERT_NO_FATAL_FAILURE(pinTheClipboard());
  // A 560 x 444 card centred on the screen; its swatch is the colour.
  const QPoint cardOrigin = centredOnTheScreen(QSize(560, 444)).topLeft();
  const QRect swatch(cardOrigin + QPoint(200, 50), QSize(160, 40));
  EXPECT_TRUE(waitFor([&] { return fractionShown(swatch, [](QPoint, QRgb c) { return (c & 0xFFFFFF) == 0x3366cc; }) == 1.0; },
                      15000))
      << "the colour card is not on the screen";
  EXPECT_EQ(screen().pixelAt(cardOrigin + QPoint(4, 4)) & 0xFFFFFF, 0xf7f8fbu);
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsACopiedPictureFileAsAnImage) {
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect part(QPoint(480, 96), QSize(240, 160));
  const QString file = homePath() + QStringLiteral("/picture.png");
  ASSERT_TRUE(picture_.copy(part).save(file, "PNG"));
  // A file manager's copy: the file's URL.
  ASSERT_NO_FATAL_FAILURE(
      putOnTheClipboard(QUrl::fromLocalFile(file).toEncoded() + "\r\n", QStringLiteral("text/uri-list")));
  ASSERT_NO_FATAL_FAILURE(pinTheClipboard());
  const QRect expected = centredOnTheScreen(part.size());
  const QRect probe(expected.center() - QPoint(30, 20), QSize(60, 40));
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(probe, part.topLeft() + (probe.topLeft() - expected.topLeft())); },
                      15000))
      << "the copied picture file is not pinned at the centre of the screen";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinsEndToEnd, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pins_e2e_test
}  // namespace vex::test
