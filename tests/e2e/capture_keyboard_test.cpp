// The capture's keyboard, end to end: from the moment a capture shows, the key
// typed is the capture's, even on a machine with every core busy (freezing
// the screens then takes long, and the window that had the focus, our own
// first-launch settings window, hides meanwhile). Keys and hot keys typed
// while a capture comes up reach it, or the capture after it, in the order
// typed.

#include <QImage>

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


// Keys typed while a capture comes up, held for it until its window takes the
// keyboard and read only after: an Esc, then the hot key. The Esc closes that
// capture and the hot key opens the next, which shows the screen as it is by
// then. The resident is stopped while the frozen screen's cover alone shows,
// so the keys are certainly typed before the capture window holds the
// keyboard.
TEST_P(CaptureKeyboard, EscAndTheHotKeyTypedWhileACaptureComesUpCloseItAndOpenTheNext) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  QImage before(screenRect().size(), QImage::Format_RGB32);
  before.fill(QColor(200, 100, 50));
  QImage after(screenRect().size(), QImage::Format_RGB32);
  after.fill(QColor(50, 150, 250));
  ASSERT_TRUE(showPicture(before));
  screen().movePointer(400, 300);
  const std::vector<uint8_t> hotKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(hotKey); }, 30000));
  CoverWatch watch;
  watch.forgetEarlierMaps();
  keys().tap(hotKey);
  ASSERT_TRUE(watch.waitForCover(residentPid(), 15000, [&] { pauseResident(); }, [&] { resumeResident(); }))
      << "no cover came up";
  ASSERT_TRUE(showPicture(after));
  tapKey(0xff1b);
  keys().tap(hotKey);
  keys().sync();
  resumeResident();
  const QPoint probe = screenRect().center();
  EXPECT_TRUE(waitFor(
      [&] { return !captureWindows().empty() && shownDimmed(screen().pixelAt(probe), after.pixel(probe)); }, 15000))
      << "no capture of the screen as it was after the Esc shows";
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
  tapKey(0xff1b);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "one Esc did not close the capture";
}

// The hot key pressed while a capture started from the tray icon comes up
// (its start hides our own windows first, the first launch's settings window
// here, and lets the event loop run meanwhile) opens the next capture once
// this one stands, in its place: one Esc closes it, and the windows the first
// hid come back (a second start run inside the first left two captures on
// the screen, and the first one's windows hidden for good). The resident is
// stopped the moment the settings window leaves the screen (the start then
// still waits a frame's time before it runs the event loop), so the hot key
// is read inside the start.
TEST_P(CaptureKeyboard, TheHotKeyPressedWhileACaptureComesUpOpensTheNextOnceItStands) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<MappedWindow> icon = trayIconWindow();
  ASSERT_TRUE(icon) << "the icon is not in the tray";
  const std::optional<MappedWindow> settings = settingsWindowShown();
  ASSERT_TRUE(settings) << "no first launch's settings window";
  const std::vector<uint8_t> hotKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(hotKey); }, 30000));
  CoverWatch watch;
  watch.watchUnmap(settings->id);
  screen().click(icon->geometry.center(), 1);
  ASSERT_TRUE(watch.waitForUnmap(settings->id, 15000, [&] { pauseResident(); }))
      << "the capture did not hide the settings window";
  keys().tap(hotKey);
  keys().sync();
  resumeResident();
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty() && screen().keyboardGrabbedByAnotherClient(); }, 15000))
      << "no capture holds the keyboard";
  tapKey(0xff1b);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "one Esc did not close the capture";
  EXPECT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 10000))
      << "the settings window the capture hid does not come back";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureKeyboard, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_keyboard_test
