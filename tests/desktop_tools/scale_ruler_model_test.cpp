/*
 * Drives the ruler's model without a window: a ScaleRulerState is filled in by hand or through
 * mouse calls, then labels, HUD boxes and the scale bar are read back from it. Anchors decide the
 * labels, while the unit, the work area inset and the windows in front decide the HUD's layout.
 * Coordinates have y pointing up. Mouse calls change the state they are given, so the steps of
 * those tests build on one another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop_tools/scale_ruler_model.h"

namespace vex::desktop_tools {
namespace scale_ruler_model_test {
namespace {

// A length needs two anchors; with one there is neither a segment nor a total. The defaults
// measure 96 points as 25.4 mm, one inch at 96 dpi.
TEST(ScaleRulerModel, LabelsSegmentsAndTotal) {
  ScaleRulerState s;
  s.anchors = {{100, 500}};
  EXPECT_TRUE(rulerLabels(s, 1920, 1080).segments.empty());
  EXPECT_FALSE(rulerLabels(s, 1920, 1080).total);
  s.anchors.push_back({196, 500});
  const RulerOverlayLabels labels = rulerLabels(s, 1920, 1080);
  ASSERT_EQ(labels.segments.size(), 1u);
  EXPECT_EQ(labels.segments[0].text, "25.4 mm");
  ASSERT_TRUE(labels.total);
  EXPECT_EQ(labels.total->text, "25.4 mm");
  // Left of the direction of travel: above a left-to-right line (y up).
  EXPECT_NEAR(labels.segments[0].centre.x, 148, 1e-9);
  // The segment's label sits 17 points off the line and the total's 28. The centres are only 11
  // apart while a label is 22 high, so totalLabelCentre has to move the total clear.
  EXPECT_NEAR(labels.segments[0].centre.y, 517, 1e-9);
  EXPECT_NEAR(labels.total->centre.y, 528, 1e-9);
}

// The total's label ("Total length ...") never lies over a segment's length,
// on a level, a sloped and a bent ruler.
TEST(ScaleRulerModel, TheTotalKeepsClearOfTheSegmentLabels) {
  // Strict comparisons: boxes that merely share an edge do not count as covering.
  const auto covers = [](const Box& a, const Box& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
  };
  const struct {
    const char* name;
    std::vector<Vec2> anchors;
  } rulers[] = {
      {"level", {{100, 500}, {196, 500}}},
      {"sloped", {{300, 300}, {420, 380}}},
      {"bent", {{300, 300}, {500, 300}, {520, 420}}},
      {"steep, right to left", {{700, 300}, {650, 500}}},
  };
  for (const auto& ruler : rulers) {
    SCOPED_TRACE(ruler.name);
    ScaleRulerState s;
    s.anchors = ruler.anchors;
    const RulerOverlayLabels labels = rulerLabels(s, 1920, 1080);
    ASSERT_TRUE(labels.total);
    std::vector<Box> segments;
    // 64 and 120 are fixed widths in place of measured text. The bounds are upright boxes around
    // turned labels, so on a slope this check is stricter than one of the labels themselves.
    for (const RulerLabel& label : labels.segments) segments.push_back(lengthLabelBounds(label.centre, 64, label.angle));
    const double totalWidth = 120;
    const Vec2 centre = totalLabelCentre(labels.total->centre, labels.total->angle, totalWidth, segments);
    const Box total = lengthLabelBounds(centre, totalWidth, labels.total->angle);
    for (const Box& segment : segments) EXPECT_FALSE(covers(segment, total));
  }
  // Where nothing is in the way the total stays where the labels put it.
  EXPECT_EQ(totalLabelCentre({500, 500}, 0.4, 120, {}), (Vec2{500, 500}));
}

// A label's upright bounds: level, and a quarter turn.
TEST(ScaleRulerModel, LengthLabelBoundsTurnWithTheLine) {
  const Box level = lengthLabelBounds({100, 100}, 60, 0);
  EXPECT_NEAR(level.width, 60, 1e-9);
  EXPECT_NEAR(level.height, 22, 1e-9);
  // Width and height swap while the centre stays: x = 100 - 22 / 2 = 89.
  const Box upright = lengthLabelBounds({100, 100}, 60, M_PI / 2);
  EXPECT_NEAR(upright.width, 22, 1e-9);
  EXPECT_NEAR(upright.height, 60, 1e-9);
  EXPECT_NEAR(upright.x, 89, 1e-9);
}

// Left of a leftward line is below it, so the offset of 17 gives 300 - 17 = 283. Angles beyond a
// quarter turn are turned by half a turn, 0.75 pi becoming -0.25 pi, while exactly pi / 2 stays.
TEST(ScaleRulerModel, TurnsRightToLeftLabelsUprightAndBelowTheLine) {
  ScaleRulerState s;
  s.anchors = {{400, 300}, {200, 300}};
  const RulerLabel label = rulerLabels(s, 1920, 1080).segments.at(0);
  EXPECT_NEAR(label.centre.y, 283, 1e-9);  // y up: below
  EXPECT_NEAR(uprightLabelAngle(label.angle), 0, 1e-9);
  const struct {
    double in, out;
  } folds[] = {{M_PI * 0.75, -M_PI * 0.25}, {-M_PI * 0.75, M_PI * 0.25}, {M_PI / 2, M_PI / 2}, {0.3, 0.3}};
  for (const auto& f : folds) EXPECT_NEAR(uprightLabelAngle(f.in), f.out, 1e-12);
}

// Without limits the segment's label would centre on (5, 1097), beyond the top edge. It is held 40
// points from the left and 12 from the top; the total keeps 50 from the left.
TEST(ScaleRulerModel, KeepsLabelsOnScreen) {
  ScaleRulerState s;
  s.anchors = {{0, 1080}, {10, 1080}};
  const RulerOverlayLabels labels = rulerLabels(s, 1920, 1080);
  EXPECT_EQ(labels.segments[0].centre.x, 40);
  EXPECT_EQ(labels.segments[0].centre.y, 1068);
  EXPECT_EQ(labels.total->centre.x, 50);
}

TEST(ScaleRulerModel, PlacesAndDragsAnchors) {
  ScaleRulerState s;
  const auto noDouble = [] { return false; };
  EXPECT_EQ(rulerMouseDown(s, {500, 500}, noDouble), RulerPress::Anchor);
  rulerMouseUp(s, {500, 500});
  EXPECT_EQ(s.anchors.size(), 1u);  // a new anchor's press drags nothing
  // A click on the anchor without moving adds one on top of it.
  rulerMouseDown(s, {503, 500}, noDouble);
  // The press is 3 points from the first anchor, so it grabs that one; whether an anchor is added
  // is settled on release, by whether the pointer moved.
  EXPECT_EQ(s.draggedAnchor, 0);
  rulerMouseUp(s, {503, 500});
  ASSERT_EQ(s.anchors.size(), 2u);
  // Two anchors within 9 pt: the later one is hit; dragging moves it and adds none.
  EXPECT_EQ(rulerAnchorAtPoint(s, {501, 500}), 1);
  rulerMouseDown(s, {501, 500}, noDouble);
  EXPECT_TRUE(rulerMouseDragged(s, {600, 600}));
  rulerMouseUp(s, {600, 600});
  ASSERT_EQ(s.anchors.size(), 2u);
  EXPECT_EQ(s.anchors[1], (Vec2{600, 600}));
  EXPECT_EQ(rulerAnchorAtPoint(s, {700, 700}), -1);
}

// The HUD stands 12 above the inset: 70 + 12 = 82. The palette ends at the HUD's right edge, 154 +
// 228 = 16 + 366. Pixels need no dpi, so that chip and its gap go, leaving 366 - 70 - 6 = 290.
TEST(ScaleRulerModel, HudLayoutFollowsTheUnit) {
  ScaleRulerState s;
  s.workAreaBottomInset = 70;
  EXPECT_EQ(ScaleRulerLayout::hudRect(s), (Box{16, 82, 366, 58}));
  EXPECT_EQ(ScaleRulerLayout::dpiRect(s), (Box{216, 96, 70, 30}));
  EXPECT_EQ(ScaleRulerLayout::unitRect(s), (Box{292, 96, 52, 30}));
  EXPECT_EQ(ScaleRulerLayout::colorRect(s), (Box{352, 99, 20, 24}));
  EXPECT_EQ(ScaleRulerLayout::paletteRect(s), (Box{154, 148, 228, 36}));
  s.unit = RulerUnitPixel;
  EXPECT_EQ(ScaleRulerLayout::hudRect(s).width, 290);
  EXPECT_TRUE(ScaleRulerLayout::dpiRect(s).isEmpty());
  EXPECT_EQ(ScaleRulerLayout::unitRect(s).x, 216);
}

// The HUD spans x 16..382 and moves only for boxes that overlap it. The wide dock's top is 114, so
// it rises to 114 + 12 = 126; there the search field, reaching up to 158, pushes it on to 170.
// Each new position therefore has to be checked again.
TEST(ScaleRulerModel, HudRisesAboveTheWindowsInFrontThatItWouldMeet) {
  // The dock along the bottom: 102 high, 12 above the bottom, centred.
  const Box dock{237, 12, 486, 102};
  const struct {
    const char* name;
    std::vector<Box> inFront;
    double hudY;
  } cases[] = {
      {"none", {}, 12},
      {"a one-card dock in the middle", {{409, 12, 142, 102}}, 12},
      {"a wide dock", {dock}, 126},
      {"the dock's search field above it, in the HUD's way after the first rise", {dock, {300, 122, 200, 36}}, 170},
      {"an empty frame", {{0, 0, 0, 0}}, 12},
      {"a window above the HUD", {{16, 300, 400, 100}}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleRulerState s;
    s.windowsInFront = c.inFront;
    const Box hud = ScaleRulerLayout::hudRect(s);
    EXPECT_EQ(hud, (Box{16, c.hudY, 366, 58}));
    // The chips and the palette go with it.
    EXPECT_EQ(ScaleRulerLayout::unitRect(s).y, c.hudY + 14);
    EXPECT_EQ(ScaleRulerLayout::paletteRect(s).y, c.hudY + 58 + 8);
  }
}

// The step is converted back to points for drawing: 20 mm / 25.4 * 96 = 75.59. At 2400 dpi the
// step shrinks to 1 mm, which keeps the bar at 94.49 points.
TEST(ScaleRulerModel, ScaleBarUsesNiceSteps) {
  const struct {
    int unit;
    double dpi, step, drawn;
    const char* label;
  } cases[] = {{0, 96, 20, 75.59, "20.0 mm"}, {8, 96, 100, 100, "100 px"}, {3, 96, 0.00002, 75.59, "0.000020 km"},
               {4, 96, 1, 96, "1.00 in"}, {0, 2400, 1, 94.49, "1.00 mm"}};
  for (const auto& c : cases) {
    ScaleRulerState s;
    s.unit = c.unit;
    s.dpi = c.dpi;
    const ScaleBar bar = rulerScaleBar(s);
    EXPECT_NEAR(bar.step, c.step, 1e-12) << c.label;
    EXPECT_NEAR(bar.drawnLength, c.drawn, 0.01) << c.label;
    EXPECT_EQ(bar.label, c.label);
  }
}

TEST(ScaleRulerModel, PaletteAndChips) {
  ScaleRulerState s;
  const Box color = ScaleRulerLayout::colorRect(s);
  const auto noDouble = [] { return false; };
  EXPECT_EQ(rulerMouseDown(s, {color.x + 5, color.y + 5}, noDouble), RulerPress::PaletteToggled);
  ASSERT_TRUE(s.paletteVisible);
  const Box palette = ScaleRulerLayout::paletteRect(s);
  // Swatches start at (6, 9), are 18 wide and repeat every 24 points: 6 + 17 would still hit the
  // first, 6 + 18 falls in the gap.
  const struct {
    double dx, dy;
    int index;
  } hits[] = {{6, 9, 0}, {6 + 24 * 4 + 17, 26, 4}, {6 + 18, 15, -1}, {6 + 24 * 8 + 5, 15, 8}, {3, 15, -1}, {10, 8, -1}};
  for (const auto& h : hits) EXPECT_EQ(rulerPaletteIndexAtPoint(s, {palette.x + h.dx, palette.y + h.dy}), h.index);
  EXPECT_EQ(rulerMouseDown(s, {palette.x + 6 + 24 * 5 + 2, palette.y + 12}, noDouble), RulerPress::PalettePicked);
  EXPECT_EQ(s.measurementColor, 0xFF1E7AFFu);
  EXPECT_FALSE(s.paletteVisible);
  EXPECT_EQ(rulerPaletteColor(0), 0xFF000000u);
  EXPECT_EQ(rulerPaletteColor(9), 0xFFFFFFFFu);
  EXPECT_EQ(rulerPaletteColor(-3), 0xFF000000u);
  // The DPI chip: the left part does nothing, the chevron opens the menu, a double click the editor.
  const Box dpi = ScaleRulerLayout::dpiRect(s);
  EXPECT_EQ(rulerMouseDown(s, {dpi.x + 5, dpi.y + 5}, noDouble), RulerPress::InHud);
  EXPECT_EQ(rulerMouseDown(s, {dpi.maxX() - 5, dpi.y + 5}, noDouble), RulerPress::DpiMenu);
  EXPECT_EQ(rulerMouseDown(s, {dpi.x + 5, dpi.y + 5}, [] { return true; }), RulerPress::DpiEdit);
  // Presses on the HUD and the palette are used up there and must not place anchors beneath them.
  EXPECT_TRUE(s.anchors.empty());
}

}  // namespace
}  // namespace scale_ruler_model_test
}  // namespace vex::desktop_tools
