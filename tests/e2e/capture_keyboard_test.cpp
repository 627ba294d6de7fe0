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

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureKeyboard, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_keyboard_test
