#include "capture/recognition/color_picker_hud_logic.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace color_picker_hud_logic_test {

using namespace vex::capture;

namespace {

constexpr HudRect kScreen{0, 0, 1440, 900};

TEST(ColorHudPlacement, FollowsThePointerAndFlipsAtTheEdges) {
  struct Case {
    HudPoint anchor;
    HudRect screen;
    HudPoint origin;
  } cases[] = {
      // Right of and below the pointer.
      {{500, 500}, kScreen, {510, 272}},
      // 5 points from the right edge: left of the pointer.
      {{1435, 500}, kScreen, {1290, 272}},
      // Exactly fitting on the right (a.x + 145 == 1432) stays right.
      {{1287, 500}, kScreen, {1297, 272}},
      {{1288, 500}, kScreen, {1143, 272}},
      // Near the bottom: above the pointer.
      {{500, 100}, kScreen, {510, 110}},
      // a.y - 228 == 8 stays below.
      {{500, 236}, kScreen, {510, 8}},
      // Above the pointer near the top is clamped under the top margin.
      {{500, 200}, HudRect{0, 0, 1440, 300}, {510, 74}},
      // Both corners at once.
      {{1439, 1}, kScreen, {1294, 11}},
      // Fractions are floored to whole points.
      {{500.7, 500.6}, kScreen, {510, 272}},
      // A second screen to the left of the primary one with negative coordinates.
      {{-5, 400}, HudRect{-1920, 0, 1920, 1080}, {-150, 172}},
      {{-1919, 400}, HudRect{-1920, 0, 1920, 1080}, {-1909, 172}},
      // A screen narrower than the HUD keeps the lower-left margin.
      {{50, 50}, HudRect{0, 0, 100, 100}, {8, 8}},
  };
  for (const auto& c : cases) {
    const HudPoint o = colorHudOriginForAnchor(c.anchor, c.screen);
    EXPECT_EQ(o.x, c.origin.x) << "anchor " << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(o.y, c.origin.y) << "anchor " << c.anchor.x << "," << c.anchor.y;
  }
}

// The other corners around the pointer, for when the usual place covers
// another window of ours: the usual place first, none twice.
TEST(ColorHudPlacement, OffersTheOtherCornersAroundThePointerAfterTheUsualOne) {
  const auto xy = [](const std::vector<HudPoint>& points) {
    std::vector<std::pair<double, double>> out;
    for (const HudPoint& p : points) out.emplace_back(p.x, p.y);
    return out;
  };
  using Points = std::vector<std::pair<double, double>>;
  EXPECT_EQ(xy(colorHudOriginsForAnchor({500, 500}, kScreen)), (Points{{510, 272}, {355, 272}, {510, 510}, {355, 510}}));
  // Near the right edge the usual place is the left one; the right ones are
  // kept inside the screen.
  EXPECT_EQ(xy(colorHudOriginsForAnchor({1435, 500}, kScreen)),
            (Points{{1290, 272}, {1297, 272}, {1297, 510}, {1290, 510}}));
}

TEST(ColorHudSampling, SampleRectCentresThePixelUnderThePointer) {
  struct Case {
    HudPoint p;
    HudRect screen;
    double scale;
    HudRect rect;
  } cases[] = {
      {{100.4, 200.9}, kScreen, 1, {93, 193, 15, 15}},
      {{100.4, 200.9}, kScreen, 2, {96.5, 197, 7.5, 7.5}},
      {{100.4, 200.9}, kScreen, 0, {93, 193, 15, 15}},  // no scale: 1
      {{1500.25, 10}, HudRect{1440, 0, 1920, 1080}, 2, {1496.5, 6.5, 7.5, 7.5}},
  };
  for (const auto& c : cases) {
    const HudRect r = colorSampleRectForPoint(c.p, c.screen, c.scale);
    EXPECT_DOUBLE_EQ(r.x, c.rect.x);
    EXPECT_DOUBLE_EQ(r.y, c.rect.y);
    EXPECT_DOUBLE_EQ(r.width, c.rect.width);
    EXPECT_DOUBLE_EQ(r.height, c.rect.height);
  }
}

TEST(ColorHudSampling, PixelPositionCountsDevicePixelsFromTheTopLeft) {
  struct Case {
    HudPoint p;
    HudRect screen;
    double scale;
    HudPixel pixel;
    const char* text;
  } cases[] = {
      {{0, 899.5}, kScreen, 1, {0, 0}, "p(0,0)"},
      {{0, 0}, kScreen, 1, {0, 899}, "p(0,899)"},
      {{100.4, 200.9}, kScreen, 1, {100, 699}, "p(100,699)"},
      // Backing scale 2: device pixels, still from the top-left corner.
      {{100.4, 200.9}, kScreen, 2, {200, 1398}, "p(200,1398)"},
      {{100.75, 899.9}, kScreen, 2, {201, 0}, "p(201,0)"},
      // A second screen: relative to its own corner.
      {{1450, 1079}, HudRect{1440, 0, 1920, 1080}, 1, {10, 0}, "p(10,0)"},
      // Outside the screen: clamped to its last pixels.
      {{2000, -5}, kScreen, 1, {1439, 899}, "p(1439,899)"},
      {{-3, 950}, kScreen, 1, {0, 0}, "p(0,0)"},
      // Not-finite scale counts as 1; an empty screen gives 0, 0.
      {{10, 10}, kScreen, std::numeric_limits<double>::infinity(), {10, 889}, "p(10,889)"},
      {{10, 10}, HudRect{0, 0, 0, 0}, 1, {0, 0}, "p(0,0)"},
  };
  for (const auto& c : cases) {
    const HudPixel pixel = colorPixelPositionForPoint(c.p, c.screen, c.scale);
    EXPECT_EQ(pixel, c.pixel) << c.text;
    EXPECT_EQ(colorPositionText(pixel), c.text);
  }
  EXPECT_EQ(colorPositionText({-12, 2147483647}), "p(-12,2147483647)");
}

TEST(ColorHudText, HexAndRgbReadOuts) {
  struct Case {
    HudRgb rgb;
    const char* hex;
    const char* rgbText;
  } cases[] = {
      {{0, 0, 0}, "#000000", "RGB(0, 0, 0)"},
      {{255, 255, 255}, "#FFFFFF", "RGB(255, 255, 255)"},
      {{10, 171, 3}, "#0AAB03", "RGB(10, 171, 3)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colorHexText(c.rgb), c.hex);
    EXPECT_EQ(colorRgbText(c.rgb), c.rgbText);
  }
}

TEST(ColorHudTone, InverseColourPushedTowardsWhiteOrBlack) {
  struct Case {
    HudRgb rgb;
    int64_t level;
    HudRgb tone;
  } cases[] = {
      {{0, 0, 0}, 0, {255, 255, 255}},        // level 0: the plain inverse
      {{10, 100, 200}, 0, {245, 155, 55}},
      {{255, 255, 255}, 1, {36, 36, 36}},     // 0 + 255 * 0.14 = 35.7
      {{255, 255, 255}, 4, {143, 143, 143}},  // 0.56 of the way to white
      {{0, 0, 0}, -1, {219, 219, 219}},       // 255 - 255 * 0.14 = 219.3
      {{0, 0, 0}, -4, {112, 112, 112}},
      {{0, 0, 0}, -9, {112, 112, 112}},       // clamped to -4
      {{255, 255, 255}, 100, {143, 143, 143}},
  };
  for (const auto& c : cases) EXPECT_EQ(colorHudToneColor(c.rgb, c.level), c.tone) << c.level;
}

TEST(ColorHudTone, DarkMeansLuminanceAtMost0179) {
  EXPECT_TRUE(colorIsDark({0, 0, 0}));
  EXPECT_FALSE(colorIsDark({255, 255, 255}));
  // Mid grey 118 decodes to 0.1812, 117 to 0.1779.
  EXPECT_FALSE(colorIsDark({118, 118, 118}));
  EXPECT_TRUE(colorIsDark({117, 117, 117}));
  EXPECT_TRUE(colorIsDark({0, 0, 255}));   // 0.0722
  EXPECT_FALSE(colorIsDark({0, 255, 0}));  // 0.7152
  // A black centre pixel: the crosshair is white, and white is not dark, so the outline is black.
  EXPECT_FALSE(colorIsDark(colorHudToneColor({0, 0, 0}, 0)));
}

TEST(ColorHudCopyKey, SecondPressWindow) {
  struct Case {
    uint64_t pending, now;
    bool second;
  } cases[] = {
      {0, 100, false},       // nothing pending
      {1000, 1400, true},    // 400 ms apart
      {1000, 1500, true},    // exactly 500 ms
      {1000, 1501, false},
      {1000, 1600, false},   // 600 ms apart
      {1000, 1000, true},
      {1000, 999, false},    // a clock that went backwards
  };
  for (const auto& c : cases) EXPECT_EQ(isSecondCopyPress(c.pending, c.now), c.second) << c.pending << " " << c.now;
}

TEST(ColorHudToneScroll, PreciseScrollingAccumulatesTenthsOfTheDelta) {
  ToneScrollState state;
  ToneScrollEvent precise{.shift = true, .precise = true, .scrollingDeltaY = 9.5};
  EXPECT_TRUE(applyToneScroll(state, precise));
  EXPECT_EQ(state.toneLevel, 0);
  EXPECT_NEAR(state.accumulator, 0.95, 1e-12);
  precise.scrollingDeltaY = 0.5;
  EXPECT_TRUE(applyToneScroll(state, precise));
  EXPECT_EQ(state.toneLevel, 1);
  EXPECT_EQ(state.accumulator, 0);

  // Negative steps keep the remainder towards zero.
  precise.scrollingDeltaY = -25;
  EXPECT_TRUE(applyToneScroll(state, precise));
  EXPECT_EQ(state.toneLevel, -1);
  EXPECT_NEAR(state.accumulator, -0.5, 1e-12);

  // Momentum and the end of a gesture reset the accumulator and are consumed.
  EXPECT_TRUE(applyToneScroll(state, {.shift = true, .momentum = true, .precise = true, .scrollingDeltaY = 50}));
  EXPECT_EQ(state.accumulator, 0);
  EXPECT_EQ(state.toneLevel, -1);
  state.accumulator = 0.7;
  EXPECT_TRUE(applyToneScroll(state, {.shift = true, .endedOrCancelled = true, .precise = true}));
  EXPECT_EQ(state.accumulator, 0);

  // Without Shift the event is not taken and the partial steps are dropped.
  state.accumulator = 0.7;
  EXPECT_FALSE(applyToneScroll(state, {.precise = true, .scrollingDeltaY = 30}));
  EXPECT_EQ(state.accumulator, 0);
  EXPECT_EQ(state.toneLevel, -1);
}

TEST(ColorHudToneScroll, LineScrollingStepsByOneAndStaysInRange) {
  struct Case {
    ToneScrollEvent event;
    int64_t levelBefore, levelAfter;
  } cases[] = {
      {{.shift = true, .deltaY = 3}, 0, 1},
      {{.shift = true, .deltaY = -0.2}, 0, -1},
      {{.shift = true, .deltaY = 0}, 2, 2},
      {{.shift = true, .deltaY = 1}, 4, 4},
      {{.shift = true, .deltaY = -1}, -4, -4},
      // Falls back to the horizontal delta when the vertical one is nil.
      {{.shift = true, .deltaY = 0.00001, .deltaX = -2}, 0, -1},
  };
  for (const auto& c : cases) {
    ToneScrollState state{c.levelBefore, 0.4};
    EXPECT_TRUE(applyToneScroll(state, c.event));
    EXPECT_EQ(state.toneLevel, c.levelAfter);
    EXPECT_EQ(state.accumulator, 0);
  }
  ToneScrollState state;
  for (int i = 0; i < 20; ++i) applyToneScroll(state, {.shift = true, .precise = true, .scrollingDeltaY = 10});
  EXPECT_EQ(state.toneLevel, 4);
}

TEST(ColorHudPointer, UpdatesAreThrottledUnlessForced) {
  struct Case {
    double now, last;
    bool force, due;
  } cases[] = {
      {10.00, 9.98, false, false},
      {10.00, 9.96, false, true},
      {10.00, 9.98, true, true},
      {10.00, 0, false, true},  // after a hide
  };
  for (const auto& c : cases) EXPECT_EQ(colorHudUpdateDue(c.now, c.last, c.force), c.due) << c.now << " " << c.last;
}

TEST(ColorHudPointer, ArrowKeysMoveOneDevicePixelInsideTheScreen) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    HudPoint p;
    int key;
    double scale;
    std::optional<HudPoint> moved;
  } cases[] = {
      {{100, 100}, 123, 1, HudPoint{99, 100}},
      {{100, 100}, 124, 1, HudPoint{101, 100}},
      {{100, 100}, 125, 1, HudPoint{100, 99}},
      {{100, 100}, 126, 1, HudPoint{100, 101}},
      {{100, 100}, 124, 2, HudPoint{100.5, 100}},
      {{100, 100}, 126, 0, HudPoint{100, 101}},  // no scale: 1
      // Kept inside: x from 0 to 1439.5 on a scale-2 screen, y from 0 to 899.
      {{1439.5, 10}, 124, 2, HudPoint{1439.5, 10}},
      {{0, 0}, 123, 1, HudPoint{0, 0}},
      {{0, 0}, 125, 1, HudPoint{0, 0}},
      {{10, 899}, 126, 1, HudPoint{10, 899}},
      {{100, 100}, 36, 1, std::nullopt},  // not an arrow key
      {{inf, 100}, 123, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto moved = nudgedColorPickerPoint(c.p, c.key, kScreen, c.scale);
    ASSERT_EQ(moved.has_value(), c.moved.has_value()) << c.key;
    if (!moved) continue;
    EXPECT_DOUBLE_EQ(moved->x, c.moved->x) << c.key;
    EXPECT_DOUBLE_EQ(moved->y, c.moved->y) << c.key;
  }
}

TEST(ColorHudShowing, ConditionsThatHideTheHud) {
  // Each case changes one thing from a plain capture, where the HUD shows.
  using Change = void (*)(ColorHudShowConditions&);
  struct Case {
    const char* name;
    Change change;
    bool shows;
  } cases[] = {
      {"plain capture", [](ColorHudShowConditions&) {}, true},
      {"pin edited without its picker", [](ColorHudShowConditions& c) { c.editingPinnedArtifact = true; c.pointInsideWindow = true; }, false},
      {"pin edited with its picker, inside", [](ColorHudShowConditions& c) { c.editingPinnedArtifact = c.pinnedColorPickerEnabled = c.pointInsideWindow = true; }, true},
      {"pin edited with its picker, outside", [](ColorHudShowConditions& c) { c.editingPinnedArtifact = c.pinnedColorPickerEnabled = true; }, false},
      {"shell action", [](ColorHudShowConditions& c) { c.toolbarActiveAction = vex::annotation::ToolbarActionId::Shell; }, false},
      {"watermark action", [](ColorHudShowConditions& c) { c.toolbarActiveAction = vex::annotation::ToolbarActionId::Watermark; }, false},
      {"sticker action", [](ColorHudShowConditions& c) { c.toolbarActiveAction = vex::annotation::ToolbarActionId::Sticker; }, false},
      {"sticker action while picking a colour", [](ColorHudShowConditions& c) { c.toolbarActiveAction = vex::annotation::ToolbarActionId::Sticker; c.annotationColorPicking = true; }, true},
      {"other action", [](ColorHudShowConditions& c) { c.toolbarActiveAction = vex::annotation::ToolbarActionId::Copy; }, true},
      {"scrolling capture", [](ColorHudShowConditions& c) { c.longCaptureActive = true; }, false},
      {"GIF recording", [](ColorHudShowConditions& c) { c.gifCaptureActive = true; }, false},
      {"OCR tool", [](ColorHudShowConditions& c) { c.ocrToolActive = true; }, false},
      {"moving the selection", [](ColorHudShowConditions& c) { c.movingSelection = true; }, false},
      {"moving the selection while picking", [](ColorHudShowConditions& c) { c.movingSelection = c.annotationColorPicking = true; }, false},
      {"drawing an annotation", [](ColorHudShowConditions& c) { c.annotating = true; }, false},
      {"whiteboard", [](ColorHudShowConditions& c) { c.whiteboardMode = true; }, false},
      {"whiteboard while picking", [](ColorHudShowConditions& c) { c.whiteboardMode = c.annotationColorPicking = true; }, true},
      {"annotation tool", [](ColorHudShowConditions& c) { c.annotationToolActive = true; }, false},
      {"annotation tool while picking", [](ColorHudShowConditions& c) { c.annotationToolActive = c.annotationColorPicking = true; }, true},
      {"hidden window", [](ColorHudShowConditions& c) { c.windowVisible = false; }, false},
  };
  for (const Case& c : cases) {
    ColorHudShowConditions conditions;
    conditions.windowVisible = true;
    c.change(conditions);
    EXPECT_EQ(colorHudMayShow(conditions), c.shows) << c.name;
  }
}

}  // namespace

}  // namespace color_picker_hud_logic_test
