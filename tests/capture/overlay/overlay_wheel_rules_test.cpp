// The plain rules of the capture view's wheel and modifier input and of the
// GIF file a closing capture removes.
#include "capture/overlay/state/overlay_wheel_rules.h"

#include <gtest/gtest.h>

namespace vex::capture {
namespace overlay_wheel_rules_test {
namespace {

using A = annotation::ToolbarActionId;

// The second list holds editing tools such as Mosaic and Eraser too, so a new tool has to be
// sorted into one list or the other deliberately.
TEST(OverlayWheelRules, OpacityActionsAreTheItemToolsAndWatermark) {
  for (const A action : {A::Badge, A::Arrow, A::Line, A::Brush, A::Frame, A::Text, A::Sticker, A::Watermark})
    EXPECT_TRUE(isOpacityWheelAction(action)) << int(action);
  for (const A action : {A::Mosaic, A::Eraser, A::Copy, A::Pin, A::None, A::Shell, A::ArrowStyle, A::SpotlightShape})
    EXPECT_FALSE(isOpacityWheelAction(action)) << int(action);
}

TEST(OverlayWheelRules, OpacityNeedsAltInsideTheSelectionWithAnOpacityAction) {
  struct Case {
    bool alt, inside;
    A action;
    bool applies;
  };
  // The first row meets all three conditions. The next four each break exactly one of them: Alt
  // up, pointer outside, then two actions without opacity.
  const Case cases[] = {
      {true, true, A::Arrow, true},     {false, true, A::Arrow, false}, {true, false, A::Arrow, false},
      {true, true, A::Mosaic, false},   {true, true, A::None, false},   {true, true, A::Watermark, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opacityWheelApplies(c.alt, c.inside, c.action), c.applies) << c.alt << c.inside << int(c.action);
}

TEST(OverlayWheelRules, WhiteboardZoomCountsLines) {
  // With the flag set, twelve units make one zoom step, so 3 gives 3 / 12 = 0.25 and -12 gives -1.
  // Without it the delta passes through unchanged, and the sign survives in both cases.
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
  // One state runs through all the steps, so their order matters. Only a change from up to down
  // toggles: on, then off, then on at the last press, which is why the picker ends enabled.
  for (const Step& s : steps) {
    EXPECT_EQ(pinnedColorPickerFlagsChanged(state, true, s.optionDown), s.toggledTo);
    EXPECT_EQ(state.pinnedColorPickerOptionDown, s.optionDown);
  }
  EXPECT_TRUE(state.pinnedColorPickerEnabled);
}

TEST(OverlayWheelRules, AltOutsidePinEditingChangesNothing) {
  ColorPickerState state;
  // Outside pin editing even the remembered key position stays untouched, not just the picker.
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
  // The second flag is set only when both paths name the same file. Paths are compared after
  // normalizing, so /tmp/x/../a.gif counts as /tmp/a.gif. An empty recorded path still lets the
  // pending file go.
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
