// The plain rules of the capture view's wheel and modifier input and of the
// GIF file a closing capture removes.
#include "capture/overlay/state/overlay_wheel_rules.h"

#include <gtest/gtest.h>

namespace vex::capture {
namespace overlay_wheel_rules_test {
namespace {

TEST(OverlayWheelRules, OpacityActionsAreTheItemToolsAndWatermark) {
  for (const char* action :
       {"badge", "arrow", "line", "brush", "frame", "ellipse", "spotlight", "text", "sticker", "watermark"})
    EXPECT_TRUE(isOpacityWheelAction(QString::fromLatin1(action))) << action;
  for (const char* action : {"mosaic", "eraser", "copy", "pin", "", "Arrow", "spotlights"})
    EXPECT_FALSE(isOpacityWheelAction(QString::fromLatin1(action))) << action;
}

TEST(OverlayWheelRules, OpacityNeedsAltInsideTheSelectionWithAnOpacityAction) {
  struct Case {
    bool alt, inside;
    const char* action;
    bool applies;
  };
  const Case cases[] = {
      {true, true, "arrow", true},     {false, true, "arrow", false}, {true, false, "arrow", false},
      {true, true, "mosaic", false},   {true, true, "", false},       {true, true, "watermark", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opacityWheelApplies(c.alt, c.inside, QString::fromLatin1(c.action)), c.applies)
        << c.alt << c.inside << c.action;
}

TEST(OverlayWheelRules, WhiteboardZoomCountsLines) {
  EXPECT_DOUBLE_EQ(whiteboardZoomDelta(3, true), 0.25);
  EXPECT_DOUBLE_EQ(whiteboardZoomDelta(-12, true), -1);
  EXPECT_DOUBLE_EQ(whiteboardZoomDelta(1, false), 1);
  EXPECT_DOUBLE_EQ(whiteboardZoomDelta(-2, false), -2);
}

TEST(OverlayWheelRules, AltPressTogglesThePinnedColorPicker) {
  struct Step {
    bool optionDown;
    std::optional<bool> toggledTo;
  };
  // Press, release, press, a repeated press without a release, release.
  const Step steps[] = {{true, true}, {false, std::nullopt}, {true, false}, {true, std::nullopt},
                        {false, std::nullopt}, {true, true}};
  ColorPickerState state;
  for (const Step& s : steps) {
    EXPECT_EQ(pinnedColorPickerFlagsChanged(state, true, s.optionDown), s.toggledTo);
    EXPECT_EQ(state.pinnedColorPickerOptionDown, s.optionDown);
  }
  EXPECT_TRUE(state.pinnedColorPickerEnabled);
}

TEST(OverlayWheelRules, AltOutsidePinEditingChangesNothing) {
  ColorPickerState state;
  EXPECT_EQ(pinnedColorPickerFlagsChanged(state, false, true), std::nullopt);
  EXPECT_FALSE(state.pinnedColorPickerEnabled);
  EXPECT_FALSE(state.pinnedColorPickerOptionDown);
}

TEST(OverlayWheelRules, PendingGifIsDeletedUnlessAnotherFileIsTheRecording) {
  struct Case {
    const char* pending;
    const char* recorded;
    PendingGifCleanup cleanup;
  };
  const Case cases[] = {
      {"", "", {false, false}},
      {"", "/tmp/a.gif", {false, false}},
      {"/tmp/a.gif", "", {true, false}},
      {"/tmp/a.gif", "/tmp/a.gif", {true, true}},
      {"/tmp/a.gif", "/tmp/x/../a.gif", {true, true}},
      {"/tmp/a.gif", "/tmp/b.gif", {false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pendingGifCleanup(QString::fromLatin1(c.pending), QString::fromLatin1(c.recorded)), c.cleanup)
        << c.pending << " / " << c.recorded;
}

}  // namespace
}  // namespace overlay_wheel_rules_test
}  // namespace vex::capture
