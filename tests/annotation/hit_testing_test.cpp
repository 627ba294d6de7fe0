/*
 * Checks the hit-testing functions below the picking level: text box handles and containment,
 * arrow handles, the rotate ring around frame corners, and the outlines of rectangles and
 * ellipses. Most tests walk a table of points placed just inside and just outside a limit, so they
 * fix both the distance and whether the limit itself counts. Rotated items are tested by turning
 * the point back into the item's own unrotated coordinates. Not-a-number points and degenerate
 * shapes must come out as a miss.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "annotation/stored_item.h"
#include "annotation/hit_testing/annotation_hit_testing.h"

namespace vex::annotation {
namespace hit_testing_test {
namespace {

// Text-like items are stored by centre and size, while frameItem stores two opposite corners. The
// tests use the builder that matches the kind.
AnnotationItem textItem(const QString& kind, QPointF centre, double w, double h, double rotation = 0) {
  return storedItem(QVariantMap{{"tool", kind},           {"center", pointDictionary(centre)}, {"width", w},
          {"height", h},            {"rotationRadians", rotation},       {"fontSize", 18.0}});
}

AnnotationItem frameItem(const QString& kind, QPointF start, QPointF end, double rotation = 0) {
  return storedItem(QVariantMap{{"tool", kind}, {"start", pointDictionary(start)}, {"end", pointDictionary(end)},
          {"rotationRadians", rotation}});
}

// A 200 x 100 box centred at (100, 100): on screen handle 1 is top-left,
// 2 top-centre, 3 bottom-centre, 4 top-right, 5 bottom-left, 6 bottom-right.
TEST(TextHandles, EachHandleSitsOnItsCornerOrEdgeWithin13Points) {
  // Screen-up is increasing y here, so the top-left handle is at (0, 150) and the bottom-left one
  // at (0, 50). The reach is a radius of 13 around each handle: 12.9 beyond handle 1 hits and 13.1
  // beyond handle 6 misses.
  const TextBox box = textBoxGeometry(textItem(kind::kText, {100, 100}, 200, 100));
  struct Case { PlanePoint point; int handle; } cases[] = {
      {{0, 150}, 1},   {{100, 150}, 2}, {{100, 50}, 3},      {{200, 150}, 4},
      {{0, 50}, 5},    {{200, 50}, 6},  {{0, 150 + 12.9}, 1}, {{200 + 13.1, 50}, 0},
      {{100, 100}, 0}, {{std::nan(""), 150}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textHandleAtPoint(box, c.point), c.handle) << c.point.x << "," << c.point.y;
  }
}

TEST(TextHandles, FixedOrderWinsOverNearestHandleOnSmallBoxes) {
  // Handles 1, 2 and 4 of a 20 x 10 box all lie within 13 pt of the top centre.
  const TextBox box = textBoxGeometry(textItem(kind::kBadge, {100, 100}, 20, 10));
  // The point is exactly on handle 2, but handle 1 at (90, 105) is 10 away and tested earlier. In
  // the next check handle 3 at (100, 95) is also in reach, about 10.05 away, and still loses to 4,
  // so the test order isn't simply the handle numbers.
  EXPECT_EQ(textHandleAtPoint(box, {100, 105}), 1);
  // Right next to handle 6 but also within reach of 4: 4 comes first.
  EXPECT_EQ(textHandleAtPoint(box, {110, 96}), 4);
}

TEST(TextHandles, RotatedBoxMovesItsHandles) {
  // A quarter turn counter-clockwise on screen takes the top-left corner to (50, 0).
  const TextBox box = textBoxGeometry(textItem(kind::kText, {100, 100}, 200, 100, std::numbers::pi / 2));
  // The corner's offset from the centre, (-100, 50), turns into (-50, -100), which gives (50, 0).
  // The place it left no longer reacts.
  EXPECT_EQ(textHandleAtPoint(box, {50, 0}), 1);
  EXPECT_EQ(textHandleAtPoint(box, {0, 150}), 0);
}

TEST(TextBox, EdgesCountAsInsideWithoutTolerance) {
  // The box spans 38 to 62 both ways. The bounds are inclusive, corners too, and 0.01 beyond is
  // outside.
  const TextBox box = textBoxGeometry(textItem(kind::kBadge, {50, 50}, 24, 24));
  EXPECT_TRUE(textBoxContainsPoint(box, {62, 50}));
  EXPECT_TRUE(textBoxContainsPoint(box, {50, 38}));
  EXPECT_TRUE(textBoxContainsPoint(box, {62, 62}));
  EXPECT_FALSE(textBoxContainsPoint(box, {62.01, 50}));
  const TextBox turned = textBoxGeometry(textItem(kind::kText, {0, 0}, 100, 10, std::numbers::pi / 2));
  // Turned upright, the 100 x 10 box reaches 50 along y but only 5 along x.
  EXPECT_TRUE(textBoxContainsPoint(turned, {0, 45}));
  EXPECT_FALSE(textBoxContainsPoint(turned, {45, 0}));
}

TEST(TextHover, UsesTheEditedItemElseAValidSelectedTextLikeItem) {
  const QList<AnnotationItem> items = {frameItem(kind::kArrow, {0, 0}, {10, 10}),
                                       textItem(kind::kSticker, {100, 100}, 40, 40)};
  // The sticker's top-left corner: 100 - 20 and 100 + 20.
  const PlanePoint topLeftOfSticker{80, 120};
  EXPECT_EQ(textHoverHandleAtPoint(items, nullptr, 1, topLeftOfSticker), 1);
  EXPECT_EQ(textHoverHandleAtPoint(items, nullptr, 0, topLeftOfSticker), 0);  // an arrow
  EXPECT_EQ(textHoverHandleAtPoint(items, nullptr, kNoIndex, topLeftOfSticker), 0);
  EXPECT_EQ(textHoverHandleAtPoint(items, nullptr, 2, topLeftOfSticker), 0);  // past the end
  EXPECT_EQ(textHoverHandleAtPoint(items, nullptr, -1, topLeftOfSticker), 0);
  const AnnotationItem editing = textItem(kind::kText, {300, 300}, 40, 20);
  // While a text is being edited it replaces the selection completely. The sticker is still
  // selected and the point is on its handle, yet the answer is 0. The edited box has its handle 6
  // at (320, 290).
  EXPECT_EQ(textHoverHandleAtPoint(items, &editing, 1, topLeftOfSticker), 0);
  EXPECT_EQ(textHoverHandleAtPoint(items, &editing, 1, {320, 290}), 6);
}

TEST(ArrowHandles, EndpointsWithin6AndControlPointWithin7) {
  AnnotationItem arrow = frameItem(kind::kArrow, {0, 0}, {100, 0});
  EXPECT_TRUE(arrowHandleHitAtPoint(arrow, {0, 6}));
  EXPECT_FALSE(arrowHandleHitAtPoint(arrow, {0, 6.1}));
  // With no stored anchor the control point sits halfway along the arrow, at (50, 0). Storing one
  // moves the handle, so (50, 7) stops reacting.
  EXPECT_TRUE(arrowHandleHitAtPoint(arrow, {50, 7}));  // midpoint stands in for the control point
  EXPECT_FALSE(arrowHandleHitAtPoint(arrow, {50, 7.1}));
  arrow = withStored(arrow, "curveAnchor", pointDictionary({50, 40}));
  EXPECT_TRUE(arrowHandleHitAtPoint(arrow, {50, 46}));
  EXPECT_FALSE(arrowHandleHitAtPoint(arrow, {50, 7}));
}

TEST(FrameRotateRing, RingLiesBetween18And22PointsFromACorner) {
  const PlanePoint start{0, 0}, end{200, 100};
  // The ring runs from 6 + 12 = 18 to 6 + 16 = 22. The inner limit is excluded and the outer one
  // included, so exactly 18 is no hit and exactly 22 is. Corners count from 0 at the smallest x
  // and y, then (200, 0), (200, 100) and (0, 100), with -1 for none.
  struct Case { PlanePoint point; int corner; } cases[] = {
      {{-18, 0}, -1}, {{-18.01, 0}, 0}, {{-22, 0}, 0},   {{-22.01, 0}, -1},
      {{220, 0}, 1},  {{200, 120}, 2},  {{0, 120}, 3},    {{100, 50}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameRotateCornerAtPoint(c.point, start, end, 6, 12, 16), c.corner) << c.point.x << "," << c.point.y;
  }
  // The same corners whichever way the item was drawn.
  EXPECT_EQ(frameRotateCornerAtPoint({220, 0}, end, start, 6, 12, 16), 1);
  // The ring would start at 22 and end at 18, so it has no width. Equal inner and outer values are
  // empty for the same reason.
  EXPECT_EQ(frameRotateCornerAtPoint({-20, 0}, start, end, 6, 16, 12), -1);  // empty ring
  EXPECT_EQ(frameRotateCornerAtPoint({-20, 0}, start, end, 6, 16, 16), -1);
}

TEST(EllipseHitPart, OutlineBandCornersAndDegenerateEllipses) {
  const PlanePoint start{0, 0}, end{200, 100};
  // Part 1 is the outline, a band of 6 on either side: at the right end 194 and 206 hit, 193 and
  // 207 don't. Parts 2 to 5 are the corners of the surrounding box, which the outline doesn't pass
  // through: (3, 3) is about 4.2 from its corner.
  struct Case { PlanePoint point; int part; } cases[] = {
      {{100, 50}, 0},  {{206, 50}, 1}, {{207, 50}, 0}, {{194, 50}, 1}, {{193, 50}, 0},
      {{100, 106}, 1}, {{100, -7}, 0}, {{3, 3}, 2},    {{198, 2}, 3},  {{200, 100}, 4},
      {{-4, 104}, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ellipseFrameHitPart(c.point, start, end, 6), c.part) << c.point.x << "," << c.point.y;
  }
  // 1 pt high: nothing at all, not even the corners.
  EXPECT_EQ(ellipseFrameHitPart({0, 0}, {0, 0}, {200, 1}, 6), 0);
  EXPECT_EQ(ellipseFrameHitPart({100, 0.5}, {0, 0}, {200, 1}, 6), 0);
  // Tolerance larger than a half-axis: the whole ellipse is outline.
  EXPECT_EQ(ellipseFrameHitPart({100, 5}, {0, 0}, {200, 10}, 6), 1);
}

TEST(RectHitPart, BorderBandsAndCornersButNeverTheInside) {
  // The corners are given in reverse on purpose. The function must order them itself, so part 2
  // remains the corner with the smallest x and y.
  const PlanePoint start{200, 100}, end{0, 0};
  // The middle of an edge reacts up to and including 6 outside it, and the band lies on both
  // sides: y = 3 and y = -6 both hit the edge at 0. The interior is a miss, so items beneath a
  // frame can still be reached.
  struct Case { PlanePoint point; int part; } cases[] = {
      {{100, 50}, 0}, {{100, 3}, 1},  {{100, -6}, 1}, {{100, -6.5}, 0}, {{-6, 50}, 1},
      {{206, 50}, 1}, {{207, 50}, 0}, {{100, 97}, 1}, {{0, 0}, 2},      {{200, 0}, 3},
      {{200, 100}, 4}, {{0, 100}, 5}, {{-7, 110}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rectFrameHitPart(c.point, start, end, 6), c.part) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(rectFrameHitPart({0, 0}, {0, 0}, {1.5, 100}, 6), 0);
  // The point lies exactly on the edge, so a tolerance of 0 still hits it.
  EXPECT_EQ(rectFrameHitPart({100, 0}, {0, 0}, {200, 100}, -3), 1);  // negative tolerance counts as 0
  EXPECT_EQ(rectFrameHitPart({std::nan(""), 0}, {0, 0}, {200, 100}, 6), 0);
}

TEST(FrameHover, RotatedItemsAreTestedInTheirOwnFrame) {
  // A 200 x 100 frame turned a quarter turn about (100, 50): its unrotated
  // right edge at x = 200 now runs along y = 150.
  const AnnotationItem frame = frameItem(kind::kFrame, {0, 0}, {200, 100}, std::numbers::pi / 2);
  // Relative to the centre (100, 50) the point is (0, 100). Turning it back by a quarter gives
  // (100, 0), which is (200, 50), the middle of the stored right edge.
  const PlanePoint local = pointInUnrotatedFrame(frame, {100, 150});
  EXPECT_NEAR(local.x, 200, 1e-9);
  EXPECT_NEAR(local.y, 50, 1e-9);
  EXPECT_EQ(frameHoverAtPoint(frame, {100, 150}).hitPart, kFramePartOutline);
  EXPECT_EQ(frameHoverAtPoint(frame, {100, 50}).hitPart, kFramePartNone);

  const AnnotationItem ellipse = frameItem(kind::kEllipse, {0, 0}, {200, 100});
  // The hover result carries the hit part and the rotate corner separately. This point is 20 from
  // corner 0, inside the ring from 18 to 22. Ellipses use the corners of their box for this, just
  // as frames do.
  EXPECT_EQ(frameHoverAtPoint(ellipse, {-20, 0}).rotateCorner, 0);
  EXPECT_EQ(frameHoverAtPoint(ellipse, {0, 50}).hitPart, kFramePartOutline);
  EXPECT_EQ(frameHoverAtPoint(ellipse, {2, 2}).hitPart, kFramePartCornerMinMin);
  // A frame without stored corners reports no part, even at the origin.
  EXPECT_EQ(frameHoverAtPoint(storedItem(QVariantMap{{"tool", kind::kFrame}}), {0, 0}).hitPart, kFramePartNone);
}

}  // namespace
}  // namespace hit_testing_test
}  // namespace vex::annotation
