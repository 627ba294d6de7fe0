#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "desktop_tools/angle_measure_model.h"

namespace vex::desktop_tools {
namespace angle_measure_model_test {
namespace {

Vec2 polar(Vec2 v, double degrees, double r) {
  return {v.x + r * std::cos(degrees * M_PI / 180), v.y + r * std::sin(degrees * M_PI / 180)};
}

TEST(AngleMeasureModel, RoundsTakeVertexRaysAndUndo) {
  AngleMeasureState s;
  EXPECT_TRUE(angleLeftClick(s, {100, 100}));
  EXPECT_FALSE(angleLeftClick(s, {101.5, 100}));  // too close: refused
  EXPECT_TRUE(angleLeftClick(s, {102, 100}));     // exactly 2 pt: a ray
  ASSERT_EQ(s.rounds.size(), 1u);
  EXPECT_EQ(s.rounds[0].size(), 2u);
  angleEndRound(s);  // one ray: kept
  EXPECT_EQ(s.rounds.size(), 1u);
  EXPECT_EQ(s.activeRound, -1);
  angleLeftClick(s, {300, 300});
  angleEndRound(s);  // vertex only: dropped
  EXPECT_EQ(s.rounds.size(), 1u);
  angleLeftClick(s, {300, 300});
  angleLeftClick(s, {400, 300});
  angleLeftClick(s, {300, 400});
  angleEndRound(s);
  angleUndo(s);  // re-opens the last round with one ray fewer
  EXPECT_EQ(s.activeRound, 1);
  EXPECT_EQ(s.rounds[1].size(), 2u);
  angleLeftClick(s, {200, 300});
  EXPECT_EQ(s.rounds[1].size(), 3u);
  for (int i = 0; i < 3; ++i) angleUndo(s);
  EXPECT_EQ(s.rounds.size(), 1u);
  EXPECT_EQ(s.activeRound, -1);
  angleUndo(s);
  angleUndo(s);
  EXPECT_TRUE(s.rounds.empty());
  angleUndo(s);  // nothing left: harmless
  EXPECT_TRUE(s.rounds.empty());
}

TEST(AngleMeasureModel, ArcsNestWithLabelsOfTheLineAngle) {
  const Vec2 v{500, 500};
  const auto one = angleArcs(v, {polar(v, 30, 200), polar(v, 150, 200)});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].sweep * 180 / M_PI, 120, 1e-9);
  EXPECT_EQ(one[0].radius, 34);
  EXPECT_EQ(one[0].label, "\xE2\x88\xA0" "1  60.00\xC2\xB0 / 1.0472 rad");
  EXPECT_EQ(angleLabelText(0, M_PI / 4), "\xE2\x88\xA0" "1  45.00\xC2\xB0 / 0.7854 rad");
  // Three rays: three angles, the third closing from the last to the first ray.
  const auto three = angleArcs(v, {polar(v, 0, 200), polar(v, 80, 200), polar(v, 200, 200)});
  ASSERT_EQ(three.size(), 3u);
  const double radii[] = {34, 45, 56};
  const double sweeps[] = {80, 120, 160};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(three[k].radius, radii[k]);
    EXPECT_NEAR(three[k].sweep * 180 / M_PI, sweeps[k], 1e-9);
  }
  EXPECT_NEAR(three[2].value * 180 / M_PI, 20, 1e-9);
  // Clockwise sweeps are negative; the label sits on the bisector.
  const auto cw = angleArcs(v, {polar(v, 90, 100), polar(v, 0, 100)});
  EXPECT_NEAR(cw[0].sweep, -M_PI / 2, 1e-12);
  EXPECT_NEAR(cw[0].labelCentre.x, v.x + 76 * std::cos(M_PI / 4), 1e-9);
  // A ray shorter than 2 pt skips its angles without shifting the indices.
  const auto skipped = angleArcs(v, {polar(v, 0, 1), polar(v, 90, 100), polar(v, 180, 100)});
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].index, 1);
  EXPECT_EQ(skipped[0].radius, 45);
}

TEST(AngleMeasureModel, HuesFollowTheGoldenAngle) {
  const double hues[] = {8, 145.50776405, 283.0155281};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(angleHueDegrees(k), hues[k], 1e-6);
  const RgbaF first = angleHueColor(0);  // hue 8: red with a little green
  EXPECT_NEAR(first.r, 1.0, 1e-12);
  EXPECT_NEAR(first.g, 0.82 * (8.0 / 60) + 0.18, 1e-12);
  EXPECT_NEAR(first.b, 0.18, 1e-12);
  const RgbaF third = angleHueColor(2);  // hue 283: between blue and magenta
  EXPECT_NEAR(third.b, 1.0, 1e-12);
  EXPECT_NEAR(third.g, 0.18, 1e-12);
}

TEST(AngleMeasureModel, MagnifierAndLabelsStayInside) {
  EXPECT_EQ(angleMagnifierRect({100, 100}, 1920, 1080), (Box{124, 124, 150, 150}));
  EXPECT_EQ(angleMagnifierRect({1910, 1075}, 1920, 1080), (Box{1736, 901, 150, 150}));
  EXPECT_EQ(angleMagnifierRect({1910, 10}, 1920, 1080), (Box{1736, 34, 150, 150}));
  EXPECT_EQ(angleMagnifierRect({100, 1075}, 300, 160), (Box{124, 6, 150, 150}));
  const Box label = angleLabelBox({1915, 2}, 100, 14, 1920, 1080);
  EXPECT_EQ(label.x, 1920 - 114 - 6);
  EXPECT_EQ(label.y, 6);
  // 15 image pixels around the pointer: 7.5 pt on a 2x image, rows top-down.
  const auto source = angleMagnifierSource({100, 1000}, 1080, 2, 3840, 2160);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->x, 192);
  EXPECT_EQ(source->y, 152);
  EXPECT_EQ(source->width, 15);
  EXPECT_EQ(source->height, 15);
  const auto corner = angleMagnifierSource({2, 1078}, 1080, 1, 1920, 1080);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->x, 0);
  EXPECT_EQ(corner->width, 9);
  EXPECT_FALSE(angleMagnifierSource({-50, 1000}, 1080, 1, 1920, 1080));
}

bool overlaps(const Box& a, const Box& b) {
  return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

// Narrow angles put their labels' bisector points close together: every label
// stays readable, none over another, all inside the view.
TEST(AngleMeasureModel, LabelsOfNarrowAnglesDoNotCoverEachOther) {
  const double w = 1920, h = 1080;
  const struct {
    const char* name;
    Vec2 vertex;
    std::vector<double> rayDegrees;
    Vec2 textSize;
  } cases[] = {
      {"a fan of 4-degree angles", {900, 500}, {0, 4, 8, 12, 16, 20}, {64, 17}},
      {"two 1-degree angles", {900, 500}, {90, 91, 92}, {64, 17}},
      {"larger text (scale 2 fonts)", {600, 400}, {30, 33, 36, 39}, {96, 26}},
      {"pointing left", {1400, 500}, {180, 183, 186, 189}, {64, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec2> rays;
    for (double degrees : c.rayDegrees) rays.push_back(polar(c.vertex, degrees, 300));
    const std::vector<AngleArc> arcs = angleArcs(c.vertex, rays);
    ASSERT_GE(arcs.size(), rays.size() - 1);
    const std::vector<Box> boxes = angleLabelBoxes(c.vertex, arcs, std::vector<Vec2>(arcs.size(), c.textSize), w, h);
    ASSERT_EQ(boxes.size(), arcs.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_GE(boxes[i].x, 6);
      EXPECT_LE(boxes[i].maxX(), w - 6);
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(overlaps(boxes[i], boxes[j])) << "labels " << i + 1 << " and " << j + 1 << " overlap";
    }
  }
  // A single wide angle keeps its label on its bisector point.
  const Vec2 v{900, 500};
  const std::vector<AngleArc> wide = angleArcs(v, {polar(v, 0, 300), polar(v, 60, 300)});
  const std::vector<Box> one = angleLabelBoxes(v, wide, {{64, 17}}, w, h);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], angleLabelBox(wide[0].labelCentre, 64, 17, w, h));
}

// The hint is never under the loupe that follows the pointer (view y up: the
// hint's usual place is near the top).
TEST(AngleMeasureModel, TheHintKeepsClearOfTheLoupe) {
  const double w = 1920, h = 1080, textWidth = 520;
  const struct {
    const char* name;
    std::optional<Vec2> cursor;
  } cases[] = {
      {"pointer outside", std::nullopt},
      {"middle", Vec2{960, 540}},
      {"near the top, in the middle", Vec2{960, h - 60}},
      {"near the top, left of the hint", Vec2{600, h - 120}},
      {"at the top edge", Vec2{900, h - 2}},
      {"near the bottom", Vec2{960, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Box panel = angleHintPanel(textWidth, c.cursor, w, h);
    EXPECT_EQ(panel.width, textWidth + 26);
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.maxY(), h);
    if (c.cursor) { EXPECT_FALSE(overlaps(panel, angleMagnifierRect(*c.cursor, w, h))); }
  }
}

}  // namespace
}  // namespace angle_measure_model_test
}  // namespace vex::desktop_tools
