/*
 * Checks the caliper's geometry, input handling and layout as plain functions over a CaliperState,
 * with no window involved. Tests build a state with makeCaliperState or a bare model, often swap
 * in an L with round sizes at (100, 100), then pass in points or wheel deltas and compare the
 * state left behind. Coordinates are y down: at angle 0 the long arm runs right from the origin
 * and the short arm runs down. Many steps build on the state left by the step before, so their
 * order inside a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop_tools/caliper_model.h"

namespace vex::desktop_tools {
namespace caliper_model_test {
namespace {

constexpr double kDeg = M_PI / 180;

// The arm sizes come from the last argument, the screen height: 654 is two thirds of 982 rounded
// down, 327 is half of that, and the width 70.14 is 982 / 14. The width stays between 56 and 84,
// so a height of 2000 gives 84 although 2000 / 14 is about 143.
TEST(CaliperModel, OpensCentredWithArmsFromTheScreenHeight) {
  const CaliperState s = makeCaliperState(1512, 982, 96, 982);
  EXPECT_NEAR(s.model.width, 70.14, 0.01);
  EXPECT_EQ(s.model.longLength, 654);
  EXPECT_EQ(s.model.shortLength, 327);
  EXPECT_EQ(s.model.origin, (Vec2{429.5, 275.5}));
  EXPECT_EQ(s.unit, RulerUnitPixel);
  EXPECT_EQ(s.opacityPercent, 92);
  const CaliperState tiny = makeCaliperState(100, 100, 96, 1);
  EXPECT_EQ(tiny.model.longLength, 1);
  EXPECT_EQ(tiny.model.shortLength, 0);
  EXPECT_EQ(tiny.model.width, 56);
  EXPECT_EQ(makeCaliperState(100, 2000, 96, 2000).model.width, 84);
}

// The model is origin, long length, short length, width and angle. In the shared 50 x 50 corner
// the larger offset decides: (130, 120) is 30 along and 20 down, so it is the long arm, and (120,
// 130) is the short one. The misses lie 1 outside an edge, such as x = 401 where the arm ends at
// 400, or in the open space between the arms.
TEST(CaliperModel, FindsTheArmUnderAPointAtAnAngle) {
  CaliperModel m{{100, 100}, 300, 200, 50, 0};
  const struct {
    Vec2 p;
    int arm;
  } cases[] = {{{250, 120}, CaliperArmLong}, {{120, 250}, CaliperArmShort}, {{130, 120}, CaliperArmLong},
               {{120, 130}, CaliperArmShort}, {{99, 120}, CaliperArmNone},  {{250, 200}, CaliperArmNone},
               {{401, 120}, CaliperArmNone}, {{120, 301}, CaliperArmNone}};
  for (const auto& c : cases) EXPECT_EQ(caliperArmAtPoint(m, c.p), c.arm) << c.p.x << "," << c.p.y;
  // Turned 90 degrees clockwise on screen (y down): the long arm points down.
  m.angle = M_PI / 2;
  // After the turn the short arm points left. The point (80, 300) is 200 along the long arm and 20
  // across it, a hit; (120, 300) is 20 on the other side of the long arm's outer edge, a miss.
  EXPECT_EQ(caliperArmAtPoint(m, {80, 300}), CaliperArmLong);
  EXPECT_EQ(caliperArmAtPoint(m, {-50, 120}), CaliperArmShort);
  EXPECT_EQ(caliperArmAtPoint(m, {120, 300}), CaliperArmNone);
}

TEST(CaliperModel, GripsAtTheArmEnds) {
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.model = {{100, 100}, 600, 300, 60, 0};
  // The grip length is 10 mm on screen: 96 / 25.4 x 10 = 37.795.
  const double g = rotationGripLength(96);
  EXPECT_NEAR(g, 37.795, 0.001);
  // The long arm ends at x = 700. Its rotation grip begins 37.8 before that, at about 662.2, so
  // 663 turns the arm and 660 is plain body. The last few points up to the end belong to the
  // length grip instead, which is why 695 lengthens. The point (700, 170) is 70 across a 60 wide
  // arm and misses.
  const struct {
    Vec2 p;
    int grip;
  } cases[] = {{{700, 130}, CaliperGripLongEnd},   {{695, 130}, CaliperGripLongEnd},  {{130, 400}, CaliperGripShortEnd},
               {{680, 130}, CaliperGripLongRotate}, {{663, 130}, CaliperGripLongRotate}, {{660, 130}, CaliperGripNone},
               {{130, 380}, CaliperGripShortRotate}, {{400, 130}, CaliperGripNone},    {{700, 170}, CaliperGripNone}};
  for (const auto& c : cases) EXPECT_EQ(caliperGripAtPoint(s, c.p), c.grip) << c.p.x << "," << c.p.y;
  // A 70 long arm leaves little room: 70 - 37.8 would start at 32.2, so the start is raised to the
  // width 60, and the end stays 6 before the arm's end.
  const GripSpan shortArm = rotationGripSpan(70, 60, g);
  EXPECT_EQ(shortArm.start, 60);  // never inside the corner square
  EXPECT_EQ(shortArm.end, 64);
  EXPECT_EQ(rotationGripSpan(-1, 60, g).start, 0);
}

// An angle within about 4 degrees of a right angle is pulled onto it: 3.9 degrees snaps and 5 does
// not. Results are also normalised, so -178 becomes +180 rather than -180, and 270 becomes -90.
TEST(CaliperModel, SnapsRotationToRightAngles) {
  const struct {
    double raw, angle;
    bool snapped;
  } cases[] = {{3 * kDeg, 0, true},           {5 * kDeg, 5 * kDeg, false},      {-3.9 * kDeg, 0, true},
               {93 * kDeg, 90 * kDeg, true},  {178 * kDeg, 180 * kDeg, true},   {-178 * kDeg, 180 * kDeg, true},
               {45 * kDeg, 45 * kDeg, false}, {-95 * kDeg, -95 * kDeg, false}, {270 * kDeg, -90 * kDeg, true}};
  for (const auto& c : cases) {
    const SnapResult r = snapRightAngle(c.raw);
    EXPECT_NEAR(r.angle, c.angle, 1e-12) << c.raw / kDeg;
    EXPECT_EQ(r.snapped, c.snapped) << c.raw / kDeg;
  }
}

TEST(CaliperModel, DragsMoveLengthenAndTurn) {
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.model = {{100, 100}, 600, 300, 60, 0};
  // The drag mode is set directly, so the update is tested apart from the grip hit test. The
  // pointer sits 0.19 degrees below horizontal; with the short arm's own 90 degrees taken off,
  // that is -89.81, which snaps to -90 and makes the call return true.
  s.dragMode = CaliperGripShortRotate;
  // The short arm follows the pointer: pointer straight right turns the L by -90 degrees.
  EXPECT_TRUE(caliperUpdateDrag(s, {400, 101}));
  EXPECT_NEAR(s.model.angle, -M_PI / 2, 1e-12);
  s.dragMode = CaliperGripLongRotate;
  EXPECT_FALSE(caliperUpdateDrag(s, {100 + 100 * std::cos(10 * kDeg), 100 + 100 * std::sin(10 * kDeg)}));
  EXPECT_NEAR(s.model.angle, 10 * kDeg, 1e-12);
  // At the corner the pointer gives no direction, so the angle must survive.
  EXPECT_FALSE(caliperUpdateDrag(s, {100, 100}));  // on the corner: unchanged
  EXPECT_NEAR(s.model.angle, 10 * kDeg, 1e-12);
  s.model.angle = 0;
  s.dragMode = CaliperGripLongEnd;
  // The pointer is 10 behind the corner, which would make the length -10.
  caliperUpdateDrag(s, {90, 120});
  EXPECT_EQ(s.model.longLength, 60);  // stops at the arm width
  s.dragMode = CaliperGripShortEnd;
  caliperUpdateDrag(s, {120, 520});
  EXPECT_EQ(s.model.shortLength, 420);
  // The press is 200 down the short arm, now 420 long, so it is far from both end grips and takes
  // the body. The move by (30, -20) then shifts the origin from (100, 100) to (130, 80).
  ASSERT_EQ(caliperMouseDown(s, {120, 300}, [] { return false; }), CaliperPress::Drag);
  EXPECT_EQ(s.dragMode, CaliperGripBody);
  caliperUpdateDrag(s, {150, 280});
  EXPECT_EQ(s.model.origin, (Vec2{130, 80}));
}

// One plain wheel step is 5 percent, and the value is held between 20 and 100: from the opening 92
// it goes to 97, then to 100 instead of 102.
TEST(CaliperModel, WheelChangesOpacityInFiveSteps) {
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.model = {{100, 100}, 600, 300, 60, 0};
  const Vec2 onArm{300, 130};
  const int expected[] = {97, 100, 100};
  for (int value : expected) {
    EXPECT_TRUE(caliperApplyWheel(s, onArm, 1, 0, false));
    EXPECT_EQ(s.opacityPercent, value);
  }
  EXPECT_FALSE(caliperApplyWheel(s, {900, 900}, -1, 0, false));  // off the arms
  s.opacityPercent = 20;
  caliperApplyWheel(s, onArm, -1, 0, false);
  EXPECT_EQ(s.opacityPercent, 20);
  // Trackpad deltas need 12 units; reversing drops the remainder.
  s.opacityPercent = 50;
  // If the first 6 were kept, the two reversed deltas would sum to only -6 and change nothing.
  // Since it is dropped they reach -12, one step down.
  EXPECT_FALSE(caliperApplyWheel(s, onArm, 6, 0, true));
  EXPECT_FALSE(caliperApplyWheel(s, onArm, -6, 0, true));
  EXPECT_TRUE(caliperApplyWheel(s, onArm, -6, 0, true));
  EXPECT_EQ(s.opacityPercent, 45);
  EXPECT_TRUE(caliperApplyWheel(s, onArm, 0, 2, false));  // the plain delta when the scrolling one is zero
  EXPECT_EQ(s.opacityPercent, 55);
}

TEST(CaliperModel, PaletteColoursAndHits) {
  // Indices below 10 are the single-row swatches and those from 100 on are the grid. Index 10
  // belongs to neither group and still yields a colour.
  const struct {
    int index;
    uint32_t argb;
  } colours[] = {{0, 0xFFBCC2C9}, {1, 0xFF1C1C1C}, {2, 0xFFFFFFFF}, {3, 0xFFFF2E1F}, {9, 0xFFAF52DE},
                 {100, 0xFFFF2323}, {101, 0xFFFF9223}, {102, 0xFFFFFF23}, {136, 0xFFB45F5F}, {10, 0xFFFF3B30}};
  for (const auto& c : colours) EXPECT_EQ(caliperPaletteColor(c.index), c.argb) << c.index;
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.paletteVisible = true;
  const Box p = CaliperLayout::paletteRect(s);
  // Offsets are from the palette's own corner. The grid starts at (6, 40) with a pitch of 18 and
  // 12 columns, so column 3 of row 1 is 100 + 12 + 3 = 115. Offset 17 within a pitch falls in the
  // gap between cells and gives -1.
  const struct {
    double dx, dy;
    int index;
  } hits[] = {{6 + 24 * 2 + 20, 12, 2}, {6, 9, 0}, {6 + 18 * 3 + 5, 40 + 18 + 5, 115}, {6 + 18 + 17, 45, -1},
              {6 + 5, 40 + 18 * 3 + 17, -1}, {6 + 5, 40 + 18 * 3 + 10, 136}, {6 + 5, 30, -1}};
  for (const auto& h : hits) EXPECT_EQ(caliperPaletteIndexAtPoint(s, {p.x + h.dx, p.y + h.dy}), h.index);
  EXPECT_EQ(caliperMouseDown(s, {p.x + 6 + 5, p.y + 40 + 5}, [] { return false; }), CaliperPress::PalettePicked);
  EXPECT_EQ(s.rulerColor, 0xFFFF2323u);
  EXPECT_TRUE(caliperForegroundIsBlack(0xFFFFFFFF));
  EXPECT_FALSE(caliperForegroundIsBlack(caliperPaletteColor(1)));
  EXPECT_TRUE(caliperForegroundIsBlack(kDefaultCaliperColor));
}

// The HUD is 58 high and keeps 12 below it: 1080 - 12 - 58 = 1010. It spans x 16 to 340, so the
// narrow dock starting at 803 does not matter. In the last case, rising above the dock alone would
// put it at 896 to 954, across the search field at 922, so it has to climb a second time.
TEST(CaliperModel, HudRisesAboveTheWindowsInFrontThatItWouldMeet) {
  // y down on a 1080 high view: the dock 102 high, 12 above the bottom.
  const struct {
    const char* name;
    std::vector<Box> inFront;
    double hudY;
  } cases[] = {
      {"none", {}, 1010},
      {"a narrow dock in the middle", {{803, 966, 314, 102}}, 1010},
      {"a wide dock", {{200, 966, 1520, 102}}, 966 - 12 - 58},
      {"the dock and its search field above it", {{200, 966, 1520, 102}, {300, 922, 320, 36}}, 922 - 12 - 58},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
    s.windowsInFront = c.inFront;
    EXPECT_EQ(CaliperLayout::hudRect(s), (Box{16, c.hudY, 324, 58}));
    EXPECT_EQ(CaliperLayout::unitRect(s).y, c.hudY + 14);
  }
}

// Pixels need no DPI chip. Physical units insert one 70 wide with a gap of 6, which moves the unit
// chip from 250 to 326 and widens the HUD from 324 to 400. The palette keeps its right edge on the
// HUD's, at 416, and ends 8 above it.
TEST(CaliperModel, HudWidensForPhysicalUnits) {
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.workAreaBottomInset = 30;
  EXPECT_EQ(CaliperLayout::hudRect(s), (Box{16, 980, 324, 58}));
  EXPECT_TRUE(CaliperLayout::dpiRect(s).isEmpty());
  EXPECT_EQ(CaliperLayout::unitRect(s).x, 250);
  s.unit = RulerUnitMillimeter;
  EXPECT_EQ(CaliperLayout::hudRect(s).width, 400);
  EXPECT_EQ(CaliperLayout::dpiRect(s), (Box{250, 994, 70, 30}));
  EXPECT_EQ(CaliperLayout::unitRect(s).x, 326);
  EXPECT_EQ(CaliperLayout::colorRect(s), (Box{386, 997, 20, 24}));
  EXPECT_EQ(CaliperLayout::paletteRect(s), (Box{156, 856, 260, 116}));
  // A title that fits the design's column keeps every place; a longer one
  // moves the chips right and widens the HUD by just as much.
  s.hudTextWidth = 210;
  EXPECT_EQ(CaliperLayout::hudRect(s).width, 400);
  // The column holds 210, so a 250 wide title pushes everything after it by 40.
  s.hudTextWidth = 250;
  EXPECT_EQ(CaliperLayout::hudRect(s).width, 440);
  EXPECT_EQ(CaliperLayout::dpiRect(s).x, 290);
  EXPECT_EQ(CaliperLayout::unitRect(s).x, 366);
  EXPECT_EQ(CaliperLayout::colorRect(s).x, 426);
  s.unit = RulerUnitPixel;
  EXPECT_EQ(CaliperLayout::hudRect(s).width, 364);
  EXPECT_EQ(CaliperLayout::unitRect(s).x, 290);
}

TEST(CaliperModel, TicksAndNumbers) {
  // At 96 DPI, 20 mm is 75.59 points; at 36 DPI, 2 inches is 72. Pixel spacing stays 100 and 10
  // whatever the DPI.
  const struct {
    int unit;
    double dpi, major, minor;
  } spacing[] = {{0, 96, 75.59, 7.559}, {8, 96, 100, 10}, {3, 96, 75.59, 7.559}, {4, 36, 72, 7.2}, {8, 2400, 100, 10}};
  for (const auto& c : spacing) {
    const TickSpacing t = caliperTickSpacing(c.unit, c.dpi);
    EXPECT_NEAR(t.major, c.major, 0.01) << c.unit;
    EXPECT_NEAR(t.minor, c.minor, 0.001) << c.unit;
  }
  const TickSpacing px = caliperTickSpacing(RulerUnitPixel, 96);
  // Ticks every 10 from 0 to 300 make 31. The inner edge only exists beyond the 60 wide corner, so
  // the tick at 50 has no inner partner and the one at 60 does.
  const auto ticks = caliperArmTicks(300, 60, px);
  ASSERT_EQ(ticks.size(), 31u);
  const double u = 18;  // 60 x 0.3
  EXPECT_EQ(ticks[0].length, u);
  EXPECT_NEAR(ticks[5].length, 0.68 * u, 1e-12);
  EXPECT_NEAR(ticks[3].length, 0.42 * u, 1e-12);
  EXPECT_FALSE(ticks[5].hasInner);
  EXPECT_TRUE(ticks[6].hasInner);
  // A short arm draws only the corner tick; a long one stops at 2001 ticks.
  EXPECT_EQ(caliperArmTicks(1, 60, px).size(), 1u);
  const auto longTicks = caliperArmTicks(5000, 60, TickSpacing{15, 2});
  ASSERT_EQ(longTicks.size(), 2001u);
  EXPECT_EQ(longTicks.back().x, 4000);
  // Numbers start at the first major tick at least width + 30 from the corner.
  const auto numbers = caliperArmNumbers(300, 60, px, RulerUnitPixel, 96);
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0].x, 100);
  EXPECT_EQ(numbers[0].text, "100");
  const auto mm = caliperArmNumbers(300, 60, caliperTickSpacing(0, 96), RulerUnitMillimeter, 96);
  ASSERT_EQ(mm.size(), 2u);  // 20 mm lies inside width + 30
  EXPECT_EQ(mm[0].text, "40.0");
}

// The return value tells whether the hover changed: leaving the arm counts as a change, while
// moving on outside it does not.
TEST(CaliperModel, HoverFollowsTheArm) {
  CaliperState s = makeCaliperState(1920, 1080, 96, 1080);
  s.model = {{100, 100}, 600, 300, 60, 0};
  EXPECT_TRUE(caliperMouseMoved(s, {350, 130}));
  EXPECT_EQ(s.hoverArm, CaliperArmLong);
  EXPECT_EQ(s.hoverValuePixels, 250);
  EXPECT_TRUE(caliperMouseMoved(s, {1500, 600}));
  EXPECT_EQ(s.hoverArm, CaliperArmNone);
  EXPECT_FALSE(caliperMouseMoved(s, {1510, 600}));
}

}  // namespace
}  // namespace caliper_model_test
}  // namespace vex::desktop_tools
