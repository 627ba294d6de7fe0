// The capture's keyboard, end to end: from the moment a capture shows, the key
// typed is the capture's, even on a machine with every core busy (freezing
// the screens then takes long, and the window that had the focus, our own
// first-launch settings window, hides meanwhile).

#include "e2e/vexmora_e2e.h"

namespace capture_keyboard_test {

namespace {

using namespace vex::test;

using CaptureKeyboard = VexmoraE2eTest;

TEST_P(CaptureKeyboard, EscTheMomentTheCaptureShowsClosesIt) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  EveryCoreBusy load;
  screen().movePointer(400, 300);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // The first round with the first launch's settings window focused.
    ASSERT_TRUE(openCapture());
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "the Esc typed did not reach the capture";
  }
  EXPECT_TRUE(residentRunning());
}

// The hot key pressed again the moment a capture has closed opens the next
// capture, on a machine with every core busy: the closing capture's keyboard
// grab, the hold that keeps keys for a capture while it comes up and the
// resident's own hot-key grab hand the keyboard on without a key falling
// between them.
TEST_P(CaptureKeyboard, TheHotKeyRightAfterACaptureClosedOpensTheNext) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  EveryCoreBusy load;
  screen().movePointer(400, 300);
  const std::vector<uint8_t> hotKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ASSERT_TRUE(openCapture());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "the Esc typed did not reach the capture";
    keys().tap(hotKey);
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000)) << "the hot key opened no capture";
  }
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureKeyboard, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_keyboard_test
