// The capture hot key held down past the key-repeat delay, end to end: the
// server repeats the held key (and XTest presses it again on top), yet the
// resident starts one capture for the one press.

#include "e2e/vexmora_e2e.h"

#include <QElapsedTimer>

#include <QString>

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <cstdlib>
#include <memory>

namespace held_hotkey_test {

namespace {

using vex::test::waitFor;

// The display's key repeat: `delay` ms before a held key repeats, then every
// `interval` ms; false when the server refused. A client of its own.
bool setKeyRepeat(uint16_t delay, uint16_t interval) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  bool done = false;
  if (!xcb_connection_has_error(c)) {
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    if (use && use->supported) {
      const std::array<uint8_t, 32> perKey{};
      xcb_generic_error_t* error = xcb_request_check(
          c, xcb_xkb_set_controls_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          XCB_XKB_BOOL_CTRL_REPEAT_KEYS, delay, interval, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, perKey.data()));
      done = error == nullptr;
      std::free(error);
    }
    std::free(use);
  }
  xcb_disconnect(c);
  return done;
}

class HeldHotkey : public vex::test::VexmoraE2eTest {
 protected:
  qsizetype captureStarts() {
    return QString::fromStdString(residentOutput()).count(QStringLiteral("触发截图"));
  }
};

TEST_P(HeldHotkey, HoldingTheCaptureKeyStartsOneCapture) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The held key must really repeat for this test to mean anything.
  keys().setAutoRepeat(true);
  const uint8_t super = keys().keycodeForKeysym(0xffeb), shift = keys().keycodeForKeysym(0xffe1),
                keyA = keys().keycodeForKeysym('a');
  ASSERT_TRUE(super && shift && keyA);

  // A first tap, once the resident holds the key, starts one capture.
  ASSERT_TRUE(vex::test::tapHeldHotKey(screen(), keys(), {super, shift, keyA}, [&] { return captureStarts() > 0; }))
      << residentOutput();
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000));
  const qsizetype before = captureStarts();

  keys().press(super);
  keys().press(shift);
  keys().press(keyA);
  ASSERT_TRUE(waitFor([&] { return captureStarts() >= before + 1; }, 15000)) << residentOutput();
  // Held: the capture's window is up while the server keeps repeating.
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000));
  for (int i = 0; i < 5; ++i) keys().press(keyA);
  keys().release(keyA);
  keys().release(shift);
  keys().release(super);

  // One more real press: the resident handles its hot keys in order, so once
  // this press has started its capture, every repeat before it was seen.
  keys().tap({super, shift, keyA});
  ASSERT_TRUE(waitFor([&] { return captureStarts() >= before + 2; }, 15000)) << residentOutput();
  EXPECT_EQ(captureStarts(), before + 2) << "a held hot key started the capture again on a repeat";
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000));
  // Escape closes it, tapped the instant the window maps.
  tapKey(0xff1b);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << residentOutput();
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// The capture hot key held in an open capture: the capture hands the press
// on, the next capture takes its place, and the key keeps repeating fast all the
// while, also in the moment between the two capture windows, when the
// resident's own grab of the key gets the repeats. Only the press counts: one
// new capture, and it stays open while the key repeats on.
TEST_P(HeldHotkey, RepeatsBetweenTwoCaptureWindowsStartNothing) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  keys().setAutoRepeat(true);
  // A repeat every 10 ms from 20 ms on: a capture window's coming and going
  // takes longer than that.
  ASSERT_TRUE(setKeyRepeat(20, 10)) << "the server keeps its key repeat rate";
  // The server's own rate back, however the test ends.
  const std::shared_ptr<void> usualRate(nullptr, [](void*) { setKeyRepeat(660, 40); });
  const uint8_t super = keys().keycodeForKeysym(0xffeb), shift = keys().keycodeForKeysym(0xffe1),
                keyA = keys().keycodeForKeysym('a');
  ASSERT_TRUE(super && shift && keyA);
  ASSERT_TRUE(vex::test::tapHeldHotKey(screen(), keys(), {super, shift, keyA}, [&] { return captureStarts() > 0; }))
      << residentOutput();
  std::vector<vex::test::MappedWindow> first;
  ASSERT_TRUE(waitFor([&] { return !(first = captureWindows()).empty(); }, 15000));
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000))
      << "the capture never took the keyboard";
  const qsizetype before = captureStarts();

  keys().press(super);
  keys().press(shift);
  keys().press(keyA);
  // The press starts a new capture, which takes the keyboard.
  const bool started = waitFor([&] { return captureStarts() >= before + 1; }, 15000);
  std::vector<vex::test::MappedWindow> next;
  const bool grabbed = started && waitFor(
                                      [&] {
                                        next = captureWindows();
                                        return !next.empty() && screen().keyboardGrabbedByAnotherClient();
                                      },
                                      15000);
  // Held on as a person holds a key for a second and a half.
  QElapsedTimer held;
  held.start();
  waitFor([&] { return held.elapsed() >= 1500 && !captureWindows().empty(); }, 15000);
  const std::vector<vex::test::MappedWindow> whileHeld = captureWindows();
  const qsizetype startsWhileHeld = captureStarts();
  keys().release(keyA);
  keys().release(shift);
  keys().release(super);
  ASSERT_TRUE(started) << "the held hot key started no new capture: " << residentOutput();
  ASSERT_TRUE(grabbed) << "the new capture never took the keyboard";
  ASSERT_FALSE(whileHeld.empty()) << "the key's repeats closed the capture";
  EXPECT_EQ(whileHeld.front().id, next.front().id) << "a repeat replaced the capture";
  EXPECT_EQ(startsWhileHeld, before + 1) << "the key's repeats started captures";

  // One more real press: handled after every repeat before it.
  keys().tap({super, shift, keyA});
  ASSERT_TRUE(waitFor([&] { return captureStarts() >= before + 2; }, 15000)) << residentOutput();
  EXPECT_EQ(captureStarts(), before + 2) << "a repeat of the held hot key started a capture";
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HeldHotkey, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace held_hotkey_test
