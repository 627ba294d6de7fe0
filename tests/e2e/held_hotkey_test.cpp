// The capture hot key held down past the key-repeat delay, end to end: the
// server repeats the held key (and XTest presses it again on top), yet the
// resident starts one capture for the one press.

#include "e2e/vexmora_e2e.h"

#include <QString>

namespace held_hotkey_test {

namespace {

using vex::test::waitFor;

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

INSTANTIATE_TEST_SUITE_P(WindowManagers, HeldHotkey, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace held_hotkey_test
