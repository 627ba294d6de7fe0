// The numbers of pin windows: fitting, clamping, pixel alignment, wheel zoom,
// the animation's approach, resize bands and drags, thumbnails, the badge,
// the budget and the names.
#include "pins/model/pin_geometry.h"
#include "pins/model/pin_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pin_geometry_test {

using namespace vex::pins;

namespace {

void expectRect(const PinRect& actual, const PinRect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(PinGeometry, DisplaySizeFitsTheVisibleFrameAndNeverEnlarges) {
  struct Case {
    double pw, ph, scale;
    PinSize visible;
    PinSize natural, display;
  };
  const Case cases[] = {
      {10, 10, 2, {1920, 1080}, {5, 5}, {5, 5}},                // 2x screen halves the size
      {10, 10, 0.3, {1920, 1080}, {10, 10}, {10, 10}},          // a scale below 0.5 counts as 1
      {1000, 500, 1, {1052, 1000}, {1000, 500}, {1000, 500}},   // exactly fits
      {2000, 500, 1, {1052, 1000}, {2000, 500}, {1000, 250}},   // fitted by width
  };
  for (const Case& c : cases) {
    const PinDisplaySizes s = pinDisplaySizes(c.pw, c.ph, c.scale, c.visible);
    EXPECT_EQ(s.natural, c.natural) << c.pw << "x" << c.ph;
    EXPECT_EQ(s.display, c.display) << c.pw << "x" << c.ph;
  }
  // A 4K capture on a 1080p screen fits (1868, 1028) keeping 16:9: the height limits.
  const PinDisplaySizes big = pinDisplaySizes(3840, 2160, 1, {1920, 1080});
  EXPECT_NEAR(big.display.height, 1028, 1e-9);
  EXPECT_NEAR(big.display.width, 3840 * (1028.0 / 2160), 1e-9);
}

TEST(PinGeometry, InitialFrameCentresOutsetsAndClampsIntoTheScreen) {
  const PinRect visible{0, 0, 1920, 1080};
  // A 10 x 10 pixel image on a 2x screen: 5 x 5 content in a 25 x 25 window.
  expectRect(initialPinFrame({5, 5}, {100, 100, 50, 50}, visible), {112.5, 112.5, 25, 25});
  // Partly off the left and bottom: at least 16 pt inside.
  expectRect(initialPinFrame({200, 100}, {-150, -80, 200, 100}, visible), {16, 16, 220, 120});
  // Off the right and top.
  expectRect(initialPinFrame({200, 100}, {1900, 1050, 200, 100}, visible), {1920 - 16 - 220, 1080 - 16 - 120, 220, 120});
}

TEST(PinGeometry, PixelAlignmentRoundsHalvesAwayFromZero) {
  expectRect(pixelAlignedFrame({10.3, -10.3, 100.2, 50.25}, 2), {10.5, -10.5, 100.0, 50.5});
  expectRect(pixelAlignedFrame({10.5, 10.49, 3.5, 2.5}, 1), {11, 10, 4, 3});
  expectRect(pixelAlignedFrame({10.4, 0, 1, 1}, 0), {10, 0, 1, 1});  // no scale: 1
}

TEST(PinGeometry, GlowRadiiShrinkWithThePin) {
  const struct {
    PinSize display, requested;
    double active, inactive;
  } cases[] = {
      {{100, 100}, {100, 100}, 10, 6},
      {{50, 50}, {100, 100}, 5, 3},
      {{30, 30}, {100, 100}, 4, 2.4},  // below 40 %: the floor
      {{100, 100}, {0, 100}, 10, 6},
  };
  for (const auto& c : cases) {
    const PinGlowRadii r = pinGlowRadii(c.display, c.requested);
    EXPECT_NEAR(r.active, c.active, 1e-9);
    EXPECT_NEAR(r.inactive, c.inactive, 1e-9);
  }
}

TEST(PinGeometry, WheelZoomStepsAtMostSixPercentAndKeepsTwentyPoints) {
  EXPECT_NEAR(wheelZoomFactor(1, false), 1.05, 1e-12);
  EXPECT_NEAR(wheelZoomFactor(3, false), 1.06, 1e-12);
  EXPECT_NEAR(wheelZoomFactor(-3, false), 0.94, 1e-12);
  EXPECT_NEAR(wheelZoomFactor(8, true), 1.05, 1e-12);  // precise deltas count an eighth
  EXPECT_NEAR(wheelZoomFactor(std::nan(""), false), 1, 1e-12);
  // 100 x 100 content by 1.06 animates to 106 x 106 about the same centre.
  expectRect(wheelZoomTargetFrame({0, 0, 120, 120}, {100, 100}, 1.06), {-3, -3, 126, 126});
  // Never below 20 pt, aspect kept.
  expectRect(wheelZoomTargetFrame({0, 0, 60, 40}, {40, 20}, 0.5), {0, 0, 60, 40});
  EXPECT_EQ(scaleSizeWithMinimum({40, 20}, 0.5, 20, 20), (PinSize{40, 20}));
  EXPECT_EQ(scaleSizeWithMinimum({0, 20}, 0.5, 20, 20), (PinSize{0, 20}));
}

TEST(PinGeometry, OpacityAndCornerRadiusStopAtTheirLimits) {
  EXPECT_NEAR(wheelAdjustedAlpha(0.12, -1), 0.1, 1e-12);
  EXPECT_NEAR(wheelAdjustedAlpha(0.98, 1), 1.0, 1e-12);
  EXPECT_NEAR(wheelAdjustedAlpha(0.5, 2), 0.6, 1e-12);
  EXPECT_NEAR(wheelAdjustedCornerRadius(1, -4, {100, 50}), 0, 1e-12);
  EXPECT_NEAR(wheelAdjustedCornerRadius(20, 20, {100, 50}), 25, 1e-12);
}

TEST(PinGeometry, ZoomAnimationApproachesExponentially) {
  EXPECT_NEAR(zoomAnimationShare(1.0 / 60), 1 - std::exp(-(1.0 / 60) / 0.055), 1e-12);
  EXPECT_NEAR(zoomAnimationShare(1.0 / 60), 0.26, 0.005);
  EXPECT_NEAR(zoomAnimationShare(0.5), 1 - std::exp(-0.05 / 0.055), 1e-12);  // capped at 50 ms
  EXPECT_NEAR(zoomAnimationShare(0.5), 0.6, 0.01);
  EXPECT_EQ(zoomAnimationShare(0), 0);
  const PinRect step = zoomAnimationStep({0, 0, 100, 100}, {-3, -3, 106, 106}, 0.5);
  const double k = zoomAnimationShare(0.5);
  expectRect(step, {-3 * k, -3 * k, 100 + 6 * k, 100 + 6 * k});
  EXPECT_TRUE(frameIsCloseToFrame({0, 0, 10, 10}, {0.15, -0.15, 10.1, 9.9}));
  EXPECT_FALSE(frameIsCloseToFrame({0, 0, 10, 10}, {0.2, 0, 10, 10}));
  EXPECT_NEAR(zoomAnimationInterval(60), 1.0 / 60, 1e-12);
  EXPECT_NEAR(zoomAnimationInterval(59.9), 1.0 / 60, 1e-12);
  EXPECT_NEAR(zoomAnimationInterval(144), 1.0 / 120, 1e-12);
  EXPECT_NEAR(zoomAnimationInterval(75), 1.0 / 75, 1e-12);
}

TEST(PinGeometry, RotationsAndSnapshotDegrees) {
  const struct {
    double degrees;
    bool quarter;
    int64_t snapshot;
  } cases[] = {{0, false, 0}, {90, true, 90}, {-90, true, 270}, {180, false, 180}, {360, false, 0},
               {359.6, false, 0}, {45, true, 45}, {44.9, false, 45}, {270, true, 270}};
  for (const auto& c : cases) {
    EXPECT_EQ(isQuarterTurnRotation(c.degrees), c.quarter) << c.degrees;
    EXPECT_EQ(snapshotRotationDegrees(c.degrees), c.snapshot) << c.degrees;
  }
}

TEST(PinGeometry, ResizeBandsAreFifteenPointsAlongEachEdge) {
  const struct {
    double x, y;
    uint32_t bits;
  } cases[] = {
      {15, 100 - 15, 3},   // 15 pt from the left and from the top: top-left
      {16, 100 - 16, 0},   // 16 pt from both: nothing
      {199, 0.5, 12},      // bottom-right corner
      {100, 50, 0},        // the middle
      {185, 50, 4},        // right band
      {100, 99, 2},        // top band
      {-1, 50, 0},         // outside
      {200, 50, 0},        // x = w is outside
  };
  for (const auto& c : cases) EXPECT_EQ(resizeHandleAtPoint(c.x, c.y, 200, 100), c.bits) << c.x << "," << c.y;
  EXPECT_EQ(resizeHandleAtPoint(1, 1, 0, 100), 0u);
}

TEST(PinGeometry, ResizedContentKeepsTheOppositeEdgeAndTheAspect) {
  const PinLayout start{0, 0, 100, 50};
  // Right handle 50 pt to the right, aspect kept: 150 x 75, left edge fixed, grown evenly up and down.
  EXPECT_EQ(resizedContentRect(start, 4, true, 50, 0, 20, 20), (PinLayout{0, -12.5, 150, 75}));
  // Free: 150 x 50.
  EXPECT_EQ(resizedContentRect(start, 4, false, 50, 0, 20, 20), (PinLayout{0, 0, 150, 50}));
  // A corner dragged inward stops at 40 x 20 (the height reaches its minimum first).
  EXPECT_EQ(resizedContentRect(start, 12, true, -90, -45, 20, 20), (PinLayout{0, 0, 40, 20}));
  // The left handle keeps the right edge.
  EXPECT_EQ(resizedContentRect(start, 1, false, 30, 0, 20, 20), (PinLayout{30, 0, 70, 50}));
  // No handle or an empty rectangle: unchanged.
  EXPECT_EQ(resizedContentRect(start, 0, true, 30, 0, 20, 20), start);
  EXPECT_EQ(resizedContentRect({0, 0, 0, 10}, 4, true, 30, 0, 20, 20), (PinLayout{0, 0, 0, 10}));
  EXPECT_NEAR(meanScaleFactor({100, 50}, {150, 50}), 1.25, 1e-12);
  EXPECT_EQ(meanScaleFactor({0, 50}, {150, 50}), 1);
}

TEST(PinGeometry, ThumbnailCropsAroundTheClickedPixelUnderThePointer) {
  // A 30 x 20 image clicked at a corner: the whole image in a 96 x 54 window.
  ThumbnailPlacement p = thumbnailPlacement(0, 0, 30, 20, {500, 400});
  EXPECT_EQ(p.crop, (PinRect{0, 0, 30, 20}));
  EXPECT_EQ(p.frame.width, 96);
  EXPECT_EQ(p.frame.height, 54);
  // Near the left edge of a large image: the crop starts at 0 and the clicked
  // pixel stays under the pointer.
  p = thumbnailPlacement(3, 500, 1000, 1000, {300, 300});
  EXPECT_EQ(p.crop, (PinRect{0, 474, 52, 52}));
  const PinRect image = thumbnailImageRect({52, 52});
  EXPECT_EQ(image, (PinRect{22, 24, 52, 52}));
  EXPECT_EQ(p.frame.x + image.x + 3, 300);         // column 3 of the crop
  EXPECT_EQ(p.frame.y + image.y + (500 - 474), 300);  // row 26 of the crop
  EXPECT_EQ(thumbnailDefaultName(1700000000123.4), "vexmora_52x52_1700000000123");
  EXPECT_EQ(thumbnailDefaultName(-5), "vexmora_52x52_0");
}

TEST(PinGeometry, ScaleBadgeReadsOneOrTwoPercentages) {
  EXPECT_EQ(scaleBadgeText(100), "100%");
  EXPECT_EQ(scaleBadgeText(999), "999%");
  EXPECT_EQ(scaleBadgeText(1000), "999%+");
  // A 200 x 100 image at 100 % rotated a quarter turn: one number while zooming.
  EXPECT_EQ(scaleBadgeLook({200, 100}, {200, 100}, {100, 200}, true, true, {120, 220}).text, "100%");
  // Distorted to 200 x 80 by a border drag: width and height apart.
  EXPECT_EQ(scaleBadgeLook({200, 80}, {200, 100}, {200, 80}, false, true, {220, 100}).text, "100% × 80%");
  const ScaleBadgeLook small = scaleBadgeLook({20, 20}, {40, 40}, {20, 20}, false, true, {40, 40});
  EXPECT_EQ(small.size.width, 30);
  EXPECT_EQ(small.size.height, 22);
  EXPECT_EQ(small.fontSize, 9.5);
  EXPECT_TRUE(scaleBadgeVisible(true, {24, 24}));
  EXPECT_FALSE(scaleBadgeVisible(true, {23, 100}));
  EXPECT_FALSE(scaleBadgeVisible(false, {100, 100}));
}

TEST(PinGeometry, BudgetCountsBytesPerRowTimesHeight) {
  EXPECT_TRUE(pinnedImageBudgetAllows(0, kPinnedImageBudgetBytes));
  EXPECT_FALSE(pinnedImageBudgetAllows(kPinnedImageBudgetBytes - 1, 2));
  EXPECT_TRUE(pinnedImageBudgetAllows(kPinnedImageBudgetBytes - 1, 1));
  EXPECT_FALSE(pinnedImageBudgetAllows(kPinnedImageBudgetBytes + 1, 0));
  EXPECT_EQ(pinnedImageBytes(10, 20, 48), std::optional<uint64_t>(960));
  EXPECT_EQ(pinnedImageBytes(0, 20, 48), std::nullopt);
  EXPECT_EQ(pinnedImageBytes(int64_t(1) << 62, 1, 4), std::nullopt);
  EXPECT_EQ(pinnedImageBytes(int64_t(1) << 40, int64_t(1) << 30, 4), std::nullopt);  // 4 x w x h overflows
}

TEST(PinNames, TruncationCountsWideCharactersTwice) {
  const struct {
    std::string text;
    int maxWide;
    std::string expected;
  } cases[] = {
      {"abcdefghijklmnopqrst", 8, "abcdefghijklmnop"},
      {"一二三四五六七八九十", 8, "一二三四五六七八"},
      {"a一二三四五六七八", 8, "a一二三四五六七"},
      {"ab\xff" "cd", 8, "ab"},          // stops at an invalid byte
      {"\xF0\xA0\x80\x80x", 1, "\xF0\xA0\x80\x80"},  // U+20000 is wide
  };
  for (const auto& c : cases) EXPECT_EQ(truncateUtf8(c.text, c.maxWide), c.expected) << c.text;
}

TEST(PinNames, ThumbnailNamesAreTrimmedAndCut) {
  const std::string def = "vexmora_52x52_1";
  EXPECT_EQ(normalizeThumbnailName("   \t\n", def), def);
  EXPECT_EQ(normalizeThumbnailName("abcdefghijklmnopqrst", def), "abcdefghijklmnop");
  EXPECT_EQ(normalizeThumbnailName("一二三四五六七八九十", def), "一二三四五六七八");
  EXPECT_EQ(normalizeThumbnailName(" name\r\n", def), "name");
  EXPECT_EQ(normalizeThumbnailName(def, def), def);  // the default is kept whole
  EXPECT_EQ(normalizeThumbnailName("\xff", def), def);
}

TEST(PinNames, HistoryLabelsFollowTheContent) {
  const struct {
    PinLabelInput in;
    std::string label;
  } cases[] = {
      {{false, 0, 0, "", false}, "图片"},
      {{true, 0, 0, "", false}, "图片"},
      {{true, 1, 0, "", false}, "颜色"},
      {{true, 2, 0, "", false}, "文本"},
      {{true, 3, 2, "/a.png", false}, "文件"},
      {{true, 3, 1, "/home/a", true}, "目录"},
      {{true, 3, 1, "/home/a.png", false}, "PNG"},
      {{true, 3, 1, "/home/a.lnk", false}, "快捷方式"},
      {{true, 3, 1, "/home/a.toolongext", false}, "文件"},
      {{true, 3, 1, "/home/a.t-z", false}, "文件"},
      {{true, 3, 1, "/home/.bashrc", false}, "文件"},
      {{true, 3, 1, "/home/Makefile", false}, "文件"},
  };
  for (const auto& c : cases) EXPECT_EQ(historyTypeLabelForPinContent(c.in), c.label) << c.in.firstPath;
}

}  // namespace

TEST(PinEditingGeometry, FitsTheLogicalSizeIntoTheScreenCentredOnTheContent) {
  const PinRect visible{0, 0, 1440, 900};
  struct Case {
    const char* name;
    PinRect content;
    PinSize logical;
    PinRect expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // A tall scrolling capture pinned small: limited by the height less 26 pt twice.
      {"tall", {600, 400, 100, 100}, {800, 5000}, {650 - 67.84, 26, 135.68, 848}},
      // Fits as it is: the logical size, centred on the content, never enlarged beyond it.
      {"fits", {100, 100, 400, 300}, {200, 100}, {200, 200, 200, 100}},
      // Near the right edge: pushed inside.
      {"edge", {1400, 400, 30, 30}, {300, 200}, {1440 - 26 - 300, 315, 300, 200}},
      // Wider than the screen: limited by the width.
      {"wide", {0, 0, 100, 100}, {2776, 100}, {26, 26, 1388, 50}},
      // Unusable input leaves the content as it was.
      {"empty logical", {10, 10, 50, 50}, {0, 100}, {10, 10, 50, 50}},
      {"infinite", {10, 10, 50, 50}, {inf, 100}, {10, 10, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRect(fitEditingGeometry(c.content, visible, c.logical, 26), c.expected, 1e-6);
  }
  // A margin that leaves no room, or a negative one, changes nothing.
  expectRect(fitEditingGeometry({1, 2, 3, 4}, {0, 0, 40, 40}, {10, 10}, 20), {1, 2, 3, 4});
  expectRect(fitEditingGeometry({1, 2, 3, 4}, visible, {10, 10}, -1), {1, 2, 3, 4});
}

TEST(PinEditingGeometry, ToolbarSitsRightAlignedUnderTheContentInsideTheScreen) {
  const PinRect visible{0, 0, 1440, 900};
  struct Case {
    const char* name;
    PinRect content;
    PinPoint expected;
  };
  const Case cases[] = {
      {"below", {100, 400, 500, 300}, {600 - 400, 400 - 40 - 10}},
      {"bottom of the screen", {100, 10, 500, 300}, {200, 0}},
      {"left edge", {0, 400, 100, 100}, {0, 350}},
      {"right edge", {1300, 400, 400, 100}, {1040, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PinPoint p = editingToolbarOrigin(c.content, visible, 400, 40);
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
  }
}

TEST(PinEditingGeometry, AnEditedImageReplacesItsShareOfTheBudgetOnce) {
  const uint64_t budget = kPinnedImageBudgetBytes;
  struct Case {
    const char* name;
    uint64_t total, oldBytes;
    bool counted;
    uint64_t newBytes;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {"same size always fits", budget, 1000, true, 1000, budget},
      {"larger within the budget", 5000, 1000, true, 3000, 7000},
      {"over the budget", budget - 10, 1000, true, 1011, std::nullopt},
      {"exactly the budget", budget - 10, 1000, true, 1010, budget},
      {"share not counted", 5000, 1000, false, 3000, 8000},
      {"others already over", budget + 5000, 1000, true, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(budgetTotalAfterReplacing(c.total, c.oldBytes, c.counted, c.newBytes), c.expected);
  }
}

}  // namespace pin_geometry_test
