// The pending capture options on their way to a capture: the tray's size and
// ratio triggers, and what one capture uses up.
#include "main/capture/capture_start_options.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace vex::app {
namespace capture_start_options_test {
namespace {

// Runs the two triggers and the one-shot reset on plain PendingCaptureOptions objects, with no
// window or application. The table test feeds each size or ratio to its trigger and checks what
// changed; the other test fills the options by hand before the reset. An accepted trigger moves to
// mode 0 with four sides, while the reset leaves mode and sides alone, so these outlast a capture.
TEST(CaptureStartOptions, SizeAndRatioTriggersSetTheirOptionsOrNothing) {
  struct Case {
    const char* name;
    bool ratio;
    double a, b;
    bool applies;
  } cases[] = {
      {"custom 512 x 256", false, 512, 256, true}, {"custom 2 x 2", false, 2, 2, true},
      {"custom 1 x 500", false, 1, 500, false},     {"custom 500 x 0", false, 500, 0, false},
      {"ratio 16:9", true, 16, 9, true},            {"ratio 0:9", true, 0, 9, false},
      {"ratio 4:-3", true, 4, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendingCaptureOptions o;
    // Mode 4 and seven sides differ from the 0 and 4 an accepted trigger must leave, so untouched
    // options cannot pass for changed ones.
    o.captureMode = 4;
    o.fixedPolygonSides = 7;
    o.automationOutput = 2;
    const PendingCaptureOptions before = o;
    const bool applied = c.ratio ? applyRatioTrigger(o, qint64(c.a), qint64(c.b)) : applyCustomSizeTrigger(o, c.a, c.b);
    ASSERT_EQ(applied, c.applies);
    if (!c.applies) {
      EXPECT_EQ(o.captureMode, before.captureMode);
      EXPECT_FALSE(o.hasInitialSelectionSize);
      continue;
    }
    EXPECT_EQ(o.captureMode, 0);
    EXPECT_EQ(o.fixedPolygonSides, 4);
    EXPECT_TRUE(o.hasInitialSelectionSize);
    EXPECT_EQ(o.initialSelectionSize, QSizeF(c.a, c.b));
    // 512 x 256 is an exact size and locks the selection; 16:9 is also stored as the initial size,
    // 16 by 9, but stays unlocked and fills the ratio fields.
    EXPECT_EQ(o.selectionSizeLocked, !c.ratio);
    // A size names the picture's pixels; a ratio has no unit.
    EXPECT_EQ(o.initialSelectionSizeInPixels, !c.ratio);
    EXPECT_EQ(o.selectionRatioWidth, c.ratio ? qint64(c.a) : 0);
    EXPECT_EQ(o.selectionRatioHeight, c.ratio ? qint64(c.b) : 0);
  }
}

TEST(CaptureStartOptions, AStartUsesUpTheOneShotOptionsAndKeepsTheModeAndShape) {
  PendingCaptureOptions o;
  o.captureMode = 2;
  o.irregularMode = 0;
  o.fixedPolygonSides = 12;
  o.initialSelectionSize = QSizeF(800, 320);
  o.hasInitialSelectionSize = true;
  o.initialSelectionSizeInPixels = true;
  o.selectionSizeLocked = true;
  o.selectionRatioWidth = 3;
  o.selectionRatioHeight = 2;
  o.automationOutput = 2;
  o.automationHorizontalLongCapture = true;
  o.automationTargetPath = QStringLiteral("/tmp/out.png");

  capture::resetOneShotCaptureOptions(o);
  EXPECT_EQ(o.captureMode, 2);
  EXPECT_EQ(o.irregularMode, 0);
  EXPECT_EQ(o.fixedPolygonSides, 12);
  EXPECT_FALSE(o.hasInitialSelectionSize);
  EXPECT_FALSE(o.initialSelectionSizeInPixels);
  EXPECT_FALSE(o.selectionSizeLocked);
  EXPECT_EQ(o.selectionRatioWidth, 0);
  EXPECT_EQ(o.selectionRatioHeight, 0);
  EXPECT_EQ(o.automationOutput, 0);
  // The old size stays behind: hasInitialSelectionSize alone says whether it counts, so check that
  // flag before using the size.
  EXPECT_EQ(o.initialSelectionSize, QSizeF(800, 320));
  EXPECT_FALSE(o.automationHorizontalLongCapture);
  EXPECT_TRUE(o.automationTargetPath.isEmpty());
}

}  // namespace
}  // namespace capture_start_options_test
}  // namespace vex::app
