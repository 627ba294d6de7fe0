/*
 * Checks the pure geometry under the selection shapes: polygon vertices, corner radius limits,
 * rounded outlines, closed-path checks, containment and the vertical flip. The parts build on each
 * other: vertices feed the radius limit, the limited radii feed the rounded path, and the
 * resulting path is tested for area and containment. Bad input such as NaN, too few points or flat
 * shapes is expected to give an empty result, zero or false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/selection/selection_geometry.h"

namespace vex::capture {
namespace selection_geometry_test {
namespace {

// NaN compares false with everything, so a plain range check can let it through; the cases using
// it make sure it is refused explicitly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using annotation::PathElementType;

void expectNear(PlanePoint actual, PlanePoint expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(RegularPolygon, FourSidesAreTheCentredAxisAlignedSquare) {
  // The square takes the full shorter side, 100, centred on x = 150. Corners on a circle of radius
  // 50 would give a side of only about 70.7.
  const auto v = regularPolygonVertices(4, {0, 0, 300, 100});
  ASSERT_EQ(v.size(), 4u);
  expectNear(v[0], {100, 0});
  expectNear(v[1], {200, 0});
  expectNear(v[2], {200, 100});
  expectNear(v[3], {100, 100});
}

TEST(RegularPolygon, TriangleStartsBelowTheCentreAndTurnsCounterClockwise) {
  const auto v = regularPolygonVertices(3, {0, 0, 300, 100});
  ASSERT_EQ(v.size(), 3u);
  // The circle has radius 50 around (150, 50). Vertices start at -90° and step by 120°, so the
  // second is at 30°: x is about 150 + 43.3 and y is 50 + 25.
  const double dx = 50 * std::cos(std::numbers::pi / 6);
  expectNear(v[0], {150, 0});
  expectNear(v[1], {150 + dx, 75});  // 30° above the horizontal through (150, 50)
  expectNear(v[2], {150 - dx, 75});
  const auto sixtyFour = regularPolygonVertices(64, {10, 10, 100, 100});
  ASSERT_EQ(sixtyFour.size(), 64u);
  for (const auto& p : sixtyFour) EXPECT_NEAR(std::hypot(p.x - 60, p.y - 60), 50, 1e-9);
}

TEST(RegularPolygon, RefusesSidesOutOfRangeAndSmallOrBrokenRects) {
  // The accepted range is 3 to 64 sides, so 2 and 65 probe just outside it. A side of 1.5 is too
  // small, while exactly 2 is accepted below.
  struct Case { int sides; PlaneRect rect; } cases[] = {
      {2, {0, 0, 100, 100}},  {65, {0, 0, 100, 100}}, {0, {0, 0, 100, 100}}, {5, {0, 0, 100, 1.5}},
      {5, {0, 0, 0, 100}},    {5, {kNaN, 0, 100, 100}}, {5, {0, 0, kNaN, 100}},
  };
  for (const auto& c : cases) EXPECT_TRUE(regularPolygonVertices(c.sides, c.rect).empty()) << c.sides;
  EXPECT_EQ(regularPolygonVertices(5, {0, 0, 2, 300}).size(), 5u);
}

TEST(CornerRadius, LimitIsHalfTheShorterEdgeAlongTheTangent) {
  // At a right angle the tangent of half the corner is 1, so the limit is 0.499 × 40 = 19.96. With
  // 0.499 instead of a half, two neighbouring arcs use at most 0.998 of their common edge and
  // cannot overlap.
  const auto rect = rectCornerVertices({0, 0, 100, 40});
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(maxCornerRadiusAtVertex(rect, i), 19.96, 1e-9);
  // Equilateral triangle of side 100: tan(30°) × 0.499 × 100.
  const std::vector<PlanePoint> tri = {{0, 0}, {100, 0}, {50, 100 * std::sqrt(3.0) / 2}};
  // Half of the 60° corner is 30°, so the same rule gives about 28.81.
  EXPECT_NEAR(maxCornerRadiusAtVertex(tri, 0), 0.499 * 100 * std::tan(std::numbers::pi / 6), 1e-9);

  struct Case { std::vector<PlanePoint> points; size_t index; } none[] = {
      {{{0, 0}, {10, 0}}, 0},                           // fewer than 3 points
      {{{0, 0}, {10, 0}, {20, 0}}, 1},                  // straight corner
      {{{0, 0}, {0.0005, 0}, {10, 10}}, 1},             // degenerate edge
      {{{0, 0}, {10, 0}, {10, 10}}, 3},                 // index past the end
      {{{0, 0}, {kNaN, 0}, {10, 10}}, 1},
  };
  for (const auto& c : none) EXPECT_EQ(maxCornerRadiusAtVertex(c.points, c.index), 0.0);
}

TEST(CornerRadius, DrawnRadiusIsTheStoredOneLimitedOrZero) {
  const auto rect = rectCornerVertices({0, 0, 100, 40});
  // A large finite radius is cut to the limit, but negative, NaN, infinite and missing ones become
  // 0, which means a sharp corner.
  const std::vector<double> radii = {1000, 5, -3, kNaN};
  EXPECT_NEAR(clampedCornerRadiusAtIndex(rect, 0, radii), 19.96, 1e-9);
  EXPECT_EQ(clampedCornerRadiusAtIndex(rect, 1, radii), 5.0);
  EXPECT_EQ(clampedCornerRadiusAtIndex(rect, 2, radii), 0.0);
  EXPECT_EQ(clampedCornerRadiusAtIndex(rect, 3, radii), 0.0);
  EXPECT_EQ(clampedCornerRadiusAtIndex(rect, 0, std::vector<double>{}), 0.0);
  EXPECT_EQ(clampedCornerRadiusAtIndex(rect, 0, std::vector<double>{std::numeric_limits<double>::infinity()}), 0.0);
}

TEST(RoundedPolygon, SharpCornersAreStraightLines) {
  const auto rect = rectCornerVertices({0, 0, 100, 40});
  const auto path = createRoundedPolygonPath(rect, std::vector<double>{});
  ASSERT_TRUE(path);
  const auto& e = path->elements();
  // There is one line per corner, and the first ends at corner 0 where the path already stands.
  // That is why the second corner is found in e[2], not e[1].
  ASSERT_EQ(e.size(), 6u);  // move, four lines, close
  EXPECT_EQ(e[0].type, PathElementType::MoveTo);
  EXPECT_EQ(e[0].points[0], (PlanePoint{0, 0}));
  EXPECT_EQ(e[2].points[0], (PlanePoint{100, 0}));
  EXPECT_EQ(e[5].type, PathElementType::Close);
  EXPECT_TRUE(pathIsClosedNonDegenerate(*path));
}

TEST(RoundedPolygon, RoundedCornersCutTheCornerAndStayInsideTheShape) {
  const auto rect = rectCornerVertices({0, 0, 100, 40});
  const auto path = createRoundedPolygonPath(rect, std::vector<double>{1000, 10, 0, 0});
  ASSERT_TRUE(path);
  // Corner 0 starts r / tan(45°) = 19.96 towards the last vertex.
  expectNear(path->elements()[0].points[0], {0, 19.96});
  // Control points are included in these bounds, so this also shows that the curve handles do not
  // stick out of the rectangle.
  const auto bounds = path->controlPointBounds();
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->minX, 0, 1e-9);
  EXPECT_NEAR(bounds->maxX, 100, 1e-9);
  // The arc's centre is (19.96, 19.96). The point (1, 1) is about 26.8 away and cut off, while (6,
  // 6) is about 19.74 away and just inside.
  EXPECT_FALSE(pathContainsPoint(*path, {1, 1}));      // cut off by the 19.96 pt corner
  EXPECT_FALSE(pathContainsPoint(*path, {98, 1}));     // cut off by the 10 pt corner
  EXPECT_TRUE(pathContainsPoint(*path, {99.5, 39.5}));  // sharp corner
  EXPECT_TRUE(pathContainsPoint(*path, {6, 6}));        // inside the arc of radius 19.96
  EXPECT_TRUE(pathContainsPoint(*path, {50, 20}));
  EXPECT_TRUE(pathIsClosedNonDegenerate(*path));
}

TEST(RoundedPolygon, NothingForCollinearFewOrBrokenPoints) {
  const std::vector<double> none;
  // Three points on one line enclose no area, and neither do four equal ones, so no path is
  // returned rather than a degenerate one.
  EXPECT_FALSE(createRoundedPolygonPath(std::vector<PlanePoint>{{0, 0}, {10, 10}, {20, 20}}, none));
  EXPECT_FALSE(createRoundedPolygonPath(std::vector<PlanePoint>{{0, 0}, {10, 10}}, none));
  EXPECT_FALSE(createRoundedPolygonPath(std::vector<PlanePoint>{{0, 0}, {10, 0}, {kNaN, 10}}, none));
  EXPECT_FALSE(createRoundedPolygonPath(std::vector<PlanePoint>{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, none));
  EXPECT_FALSE(createRegularPolygonPath(3, none, {0, 0, 1.5, 100}));
  EXPECT_TRUE(createRegularPolygonPath(7, std::vector<double>(7, 4.0), {0, 0, 100, 100}));
}

TEST(ClosedPathCheck, NeedsACloseAndPointsSpanningAnArea) {
  VectorPath triangle;
  triangle.moveTo({0, 0});
  triangle.lineTo({10, 0});
  triangle.lineTo({5, 10});
  EXPECT_FALSE(pathIsClosedNonDegenerate(triangle));  // open
  triangle.closeSubpath();
  EXPECT_TRUE(pathIsClosedNonDegenerate(triangle));

  // The last point is off the diagonal by far less than a thousandth of a point, so the closed
  // path still counts as flat.
  VectorPath line;
  line.moveTo({0, 0});
  line.lineTo({10, 10});
  line.lineTo({20, 20.00005});
  line.closeSubpath();
  EXPECT_FALSE(pathIsClosedNonDegenerate(line));

  VectorPath dot;
  dot.moveTo({1, 1});
  dot.lineTo({1.0005, 1});
  dot.closeSubpath();
  EXPECT_FALSE(pathIsClosedNonDegenerate(dot));
  EXPECT_FALSE(pathIsClosedNonDegenerate(VectorPath{}));

  // Control points count: a curve bulging off the line spans an area.
  VectorPath curve;
  curve.moveTo({0, 0});
  curve.quadTo({5, 10}, {10, 0});
  curve.closeSubpath();
  EXPECT_TRUE(pathIsClosedNonDegenerate(curve));

  // The copy starts as an accepted triangle; a single point that is not finite is enough for a
  // refusal.
  VectorPath broken = triangle;
  broken.lineTo({kNaN, 3});
  EXPECT_FALSE(pathIsClosedNonDegenerate(broken));
}

TEST(PathContainment, EvenOddRuleAcrossSubpaths) {
  VectorPath ring;
  // Both squares run in the same direction, so a nonzero winding rule would count the centre as
  // inside. Even-odd sees two enclosing outlines and leaves a hole.
  for (const PlaneRect& r : {PlaneRect{0, 0, 100, 100}, PlaneRect{25, 25, 50, 50}}) {
    const auto c = rectCornerVertices(r);
    ring.moveTo(c[0]);
    for (int i = 1; i < 4; ++i) ring.lineTo(c[i]);
    ring.closeSubpath();
  }
  EXPECT_TRUE(pathContainsPoint(ring, {10, 10}));
  EXPECT_FALSE(pathContainsPoint(ring, {50, 50}));
  EXPECT_FALSE(pathContainsPoint(ring, {150, 50}));
  EXPECT_FALSE(pathContainsPoint(ring, {kNaN, 50}));
}

TEST(PathFlip, TopLeftCoordinatesMirrorTheViewHeight) {
  // The flip is height - y, here 100 - 20 = 80, and x is kept. Applying it twice with the same
  // height restores the path, so one function serves both directions.
  EXPECT_EQ(flipPointToTopLeft({10, 20}, 100), (PlanePoint{10, 80}));
  VectorPath p;
  p.moveTo({1, 2});
  p.cubicTo({3, 4}, {5, 6}, {7, 8});
  const VectorPath flipped = flipPathVertically(p, 10);
  EXPECT_EQ(flipped.elements()[1].points[2], (PlanePoint{7, 2}));
  EXPECT_EQ(flipPathVertically(flipped, 10), p);
}

}  // namespace
}  // namespace selection_geometry_test
}  // namespace vex::capture
