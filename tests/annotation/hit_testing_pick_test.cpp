/*
 * Checks which stored annotation, and which part of it, a pointer position selects. Small builders
 * make arrow, line and box items in their stored dictionary form. The part functions are tested
 * first on single items, then the pick functions that run over a list. Those share one rule: the
 * selected item is tried first if it is of the right kind, and otherwise the later item in the
 * list wins, even when an earlier one is nearer.
 */
#include <gtest/gtest.h>

#include "annotation/stored_item.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"

#include <cmath>

namespace vex::annotation {
namespace hit_testing_pick_test {
namespace {

// The curve anchor is stored only when given, so a straight arrow has no such key at all.
// withStored hands back the changed item, hence the reassignment.
AnnotationItem arrow(QPointF start, QPointF end, std::optional<QPointF> anchor = std::nullopt) {
  AnnotationItem item = storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary(start)}, {"end", pointDictionary(end)}});
  if (anchor) item = withStored(item, "curveAnchor", pointDictionary(*anchor));
  return item;
}

// Radii correspond to the points by position, and the key is left out when there are none, which
// gives sharp corners.
AnnotationItem line(std::vector<QPointF> points, QVariantList radii = {}) {
  AnnotationItem item = storedItem(QVariantMap{{"tool", "line"}, {"points", pointList(points)}});
  if (!radii.isEmpty()) item = withStored(item, "cornerRadii", radii);
  return item;
}

AnnotationItem box(const QString& kind, QPointF start, QPointF end, double rotation = 0) {
  return storedItem(QVariantMap{{"tool", kind}, {"start", pointDictionary(start)}, {"end", pointDictionary(end)},
          {"rotationRadians", rotation}});
}

TEST(ArrowShaft, StraightAndCurvedShafts) {
  EXPECT_NEAR(arrowShaftDistance({50, 6}, {0, 0}, {100, 0}, {50, 0}), 6, 1e-9);
  // Beyond the start the distance is to the end point itself, not to the extended line: (-3, -4)
  // gives 5.
  EXPECT_NEAR(arrowShaftDistance({-3, -4}, {0, 0}, {100, 0}, {50, 0}), 5, 1e-9);
  // The curve passes through its control point at its middle.
  EXPECT_NEAR(arrowShaftDistance({50, 40}, {0, 0}, {100, 0}, {50, 40}), 0, 0.05);
  EXPECT_GT(arrowShaftDistance({50, 0}, {0, 0}, {100, 0}, {50, 40}), 30);
  EXPECT_NEAR(arrowShaftDistance({3, 4}, {0, 0}, {0, 0}, {0, 0}), 5, 1e-9);  // zero-length arrow
}

TEST(ArrowParts, EndsThenControlPointThenShaft) {
  // Parts are 1 start, 2 end, 3 control point, 4 shaft. The point (50, 47) is 7 from the curve's
  // middle, within the control point's reach but outside the shaft's, so the flag decides between
  // 3 and 0. At 6.1 from the shaft, (50, 33.9) is already a miss.
  const AnnotationItem a = arrow({0, 0}, {100, 0}, QPointF(50, 40));
  struct Case { PlanePoint point; bool control; int part; } cases[] = {
      {{0, 6}, true, 1},     {{100, -6}, true, 2},  {{50, 47}, true, 3},  {{50, 47}, false, 0},
      {{50, 44}, false, 4},  {{50, 33}, true, 3},   {{50, 33.9}, false, 0}, {{200, 0}, true, 0},
      {{std::nan(""), 0}, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(arrowHitPart(a, c.point, c.control), c.part) << c.point.x << "," << c.point.y << " " << c.control;
  }
  // An arrow stored without its end points is never hit, instead of being treated as lying at the
  // origin.
  EXPECT_EQ(arrowHitPart(storedItem(QVariantMap{{"tool", "arrow"}}), {0, 0}), 0);
}

TEST(ArrowPick, SelectedFirstThenTopmostWithTheControlPointOnlyWhenHovered) {
  const QList<AnnotationItem> items = {arrow({0, 0}, {100, 0}), arrow({0, 2}, {100, 2}),
                                       box("frame", {0, 0}, {100, 100})};
  // Both shafts are 1 away from y = 1, so list order or selection must settle it.
  EXPECT_EQ(pickArrowAtPoint(items, kNoIndex, kNoIndex, {50, 1}).index, 1);
  EXPECT_EQ(pickArrowAtPoint(items, 0, kNoIndex, {50, 1}).index, 0);
  EXPECT_EQ(pickArrowAtPoint(items, 2, kNoIndex, {50, 1}).index, 1);  // the "selection" is no arrow
  EXPECT_FALSE(pickArrowAtPoint(items, kNoIndex, kNoIndex, {50, 50}));

  const QList<AnnotationItem> curved = {arrow({0, 0}, {100, 0}, QPointF(50, 40))};
  EXPECT_FALSE(pickArrowAtPoint(curved, kNoIndex, kNoIndex, {50, 47}));
  // Either being hovered or being selected makes the control point reachable.
  // hoveredArrowIndexAtPoint needs neither, as it is what finds the arrow to hover in the first
  // place.
  EXPECT_EQ(pickArrowAtPoint(curved, kNoIndex, 0, {50, 47}).part, kArrowPartControl);
  EXPECT_EQ(pickArrowAtPoint(curved, 0, kNoIndex, {50, 47}).part, kArrowPartControl);
  EXPECT_EQ(hoveredArrowIndexAtPoint(curved, {50, 47}), 0);
  EXPECT_EQ(hoveredArrowIndexAtPoint(curved, {50, 60}), kNoIndex);
}

TEST(PolylineParts, LastVertexFirstThenTheRoundedLine) {
  const AnnotationItem l = line({{0, 0}, {100, 0}, {100, 100}}, {0.0, 40.0, 0.0});
  // Not an index of any vertex, so the first check also shows that the output is written. A
  // segment hit resets it to kNoIndex, so no stale vertex survives.
  qint64 vertex = -5;
  EXPECT_EQ(polylineHitPart(l, {98, 4}, &vertex), kPolylinePartVertex);
  EXPECT_EQ(vertex, 1);
  EXPECT_EQ(polylineHitPart(l, {50, 5}, &vertex), kPolylinePartSegment);
  EXPECT_EQ(vertex, kNoIndex);
  // The corner is rounded by 40 pt: the sharp corner's neighbourhood is off the line.
  EXPECT_EQ(polylineHitPart(l, {93, -7}, &vertex), kPolylinePartNone);
  // Without radii, (93, -5) is 5 from the first segment and about 8.6 from the vertex, so it
  // counts as the segment.
  EXPECT_EQ(polylineHitPart(line({{0, 0}, {100, 0}, {100, 100}}), {93, -5}, &vertex), kPolylinePartSegment);
  EXPECT_EQ(polylineHitPart(line({{0, 0}, {3, 0}}), {2, 0}, &vertex), kPolylinePartVertex);
  EXPECT_EQ(vertex, 1);  // overlapping vertices: the later one
  EXPECT_EQ(polylineHitPart(line({{0, 0}}), {20, 0}, &vertex), kPolylinePartNone);
  // The vertex output may be null, and a line without points is no hit.
  EXPECT_EQ(polylineHitPart(storedItem(QVariantMap{{"tool", "line"}}), {0, 0}, nullptr), kPolylinePartNone);

  const QList<AnnotationItem> items = {line({{0, 0}, {100, 0}}), line({{0, 3}, {100, 3}})};
  // The upper line wins although it is 2 away and the lower one only 1.
  EXPECT_EQ(pickLineAtPoint(items, kNoIndex, {50, 1}).index, 1);
  EXPECT_EQ(pickLineAtPoint(items, 0, {50, 1}).index, 0);
  EXPECT_EQ(pickLineAtPoint(items, kNoIndex, {100, 3}).vertex, 1);
}

TEST(FramePick, OutlineOrCornerOfTheStoredBoxSelectedFirst) {
  // The text item is last and fills the same box as the first two, yet is never picked: it doesn't
  // belong to the frame kinds.
  const QList<AnnotationItem> items = {box("frame", {0, 0}, {200, 100}), box("ellipse", {0, 0}, {200, 100}),
                                       box("spotlightRect", {300, 0}, {400, 100}),
                                       box("text", {0, 0}, {200, 100})};
  // At x = 20 the ellipse's outline is at y = 20, which is 18 from the point, while the frame's
  // edge is 2 away.
  EXPECT_EQ(pickFrameAtPoint(items, kNoIndex, {20, 2}).index, 0);      // the ellipse's outline is far
  EXPECT_EQ(pickFrameAtPoint(items, kNoIndex, {0, 50}).index, 1);      // both: the later wins
  EXPECT_EQ(pickFrameAtPoint(items, 0, {0, 50}).index, 0);             // unless the other is selected
  EXPECT_EQ(pickFrameAtPoint(items, kNoIndex, {2, 2}).part, kFramePartCornerMinMin);
  EXPECT_EQ(pickFrameAtPoint(items, kNoIndex, {350, 100}).index, 2);
  EXPECT_FALSE(pickFrameAtPoint(items, kNoIndex, {100, 50}));          // inside is no hit
  // A rotated frame is hit where it is drawn: a quarter turn about (100, 50)
  // puts its stored bottom edge at x = 150, and the stored place is no hit.
  EXPECT_EQ(frameFamilyHitPart(box("frame", {0, 0}, {200, 100}, M_PI / 2), {150, 50}), kFramePartOutline);
  EXPECT_EQ(frameFamilyHitPart(box("frame", {0, 0}, {200, 100}, M_PI / 2), {100, 0}), kFramePartNone);
  // The long half-axis of 100 now points along y, so the outline reaches 50 + 100 = 150.
  EXPECT_EQ(frameFamilyHitPart(box("ellipse", {0, 0}, {200, 100}, M_PI / 2), {100, 150}), kFramePartOutline);
  // A box just 1 wide is too thin to be hit, even exactly on a corner.
  EXPECT_EQ(frameFamilyHitPart(box("frame", {0, 0}, {1, 100}), {0, 0}), kFramePartNone);
}

}  // namespace
}  // namespace hit_testing_pick_test
}  // namespace vex::annotation
