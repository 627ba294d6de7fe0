// A press made the moment a capture starts, end to end: the hot key puts the
// frozen screen's cover up at once, and the capture windows come up over it a
// while later (longer on a busy machine). A drag begun while the cover alone
// shows is the selection drag it would have been over the capture window,
// whether it ended before the capture window showed or after; the copied
// image has the dragged size. The resident is stopped while the cover alone
// shows, as a machine too busy to run it would, so the press certainly comes
// before the capture window.

#include <QImage>

#include <cstdio>

#include "e2e/vexmora_e2e.h"

namespace capture_early_press_test {

using namespace vex::test;

namespace {

// How much of an 8-step drag is made while the cover alone shows.
struct EarlyDrag {
  const char* name;
  int stepsOnTheCover;  // 0..8; 8 releases on the cover too
};

constexpr EarlyDrag kDrags[] = {
    {"the whole drag on the cover", 8},
    {"a drag begun on the cover and ended on the capture window", 3},
    {"only the press on the cover", 0},
};

class CaptureEarlyPress : public VexmoraE2eTest {
 protected:
  // Resident windows titled as a capture window is (the cover has no title).
  bool captureWindowViewable() {
    for (const MappedWindow& w : residentWindows())
      if (screen().windowTitle(w.id) == QLatin1String(kCaptureWindowTitle)) return true;
    return false;
  }
};

TEST_P(CaptureEarlyPress, ADragBegunOnTheFrozenScreenSelects) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  EveryCoreBusy load;
  const QRect selection(240, 160, 400, 240);
  CoverWatch watch;
  // Each capture starts as the first after a pause does, making its window
  // anew while the cover shows: the closed one, kept for a quick next
  // capture, has gone.
  const auto waitUntilClosedWindowGone = [&](uint32_t closed) {
    return waitFor([&] { return !watch.exists(closed); }, 30000);
  };
  for (const EarlyDrag& drag : kDrags) {
    SCOPED_TRACE(drag.name);
    // The copy of the round before is no answer.
    putTextOnTheClipboard("before the capture");
    // A test process the machine barely runs may pause the resident only
    // after its capture window has shown: no press then comes before it, so
    // that capture is closed unused and the hot key pressed again.
    bool paused = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      screen().movePointer(selection.x(), selection.y());
      ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(keycodesFor('a', {0xffeb, 0xffe1})); },
                          30000));
      watch.forgetEarlierMaps();
      keys().tap(keycodesFor('a', {0xffeb, 0xffe1}));  // Super+Shift+A
      ASSERT_TRUE(watch.waitForCover(residentPid(), 15000, [&] { pauseResident(); }, [&] { resumeResident(); }))
          << "no cover came up";
      paused = !captureWindowViewable();
      if (paused) break;
      std::fprintf(stderr, "the capture window showed before the pause (try %d); the capture is made again\n",
                   attempt + 1);
      resumeResident();
      std::vector<MappedWindow> late;
      ASSERT_TRUE(waitFor([&] { return !(late = captureWindows()).empty(); }, 15000));
      ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
      tapKey(0xff1b);
      ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "Esc did not close the capture";
      ASSERT_TRUE(waitUntilClosedWindowGone(late.front().id)) << "the closed capture window stays";
    }
    ASSERT_TRUE(paused) << "the capture window showed before a press on the cover alone, at every try";
    auto step = [&](int i) {
      screen().movePointer(selection.x() + selection.width() * i / 8, selection.y() + selection.height() * i / 8);
    };
    screen().pressButton(1);
    for (int i = 1; i <= drag.stepsOnTheCover; ++i) step(i);
    if (drag.stepsOnTheCover == 8) screen().releaseButton(1);
    resumeResident();
    std::vector<MappedWindow> shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = captureWindows()).empty(); }, 15000)) << "the capture never showed";
    for (int i = drag.stepsOnTheCover + 1; i <= 8; ++i) step(i);
    if (drag.stepsOnTheCover < 8) screen().releaseButton(1);
    // The copy key once the capture holds the keyboard.
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
    tapKey('c', {0xffe3});
    const QImage copied = copiedImage();
    ASSERT_FALSE(copied.isNull()) << "nothing copied";
    EXPECT_EQ(copied.size(), selection.size());
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
    ASSERT_TRUE(waitUntilClosedWindowGone(shown.front().id)) << "the closed capture window stays";
  }
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureEarlyPress, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace capture_early_press_test
