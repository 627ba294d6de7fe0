/*
 * Checks the shapes derived from one selection state: the outline in view coordinates, the outline
 * in output bitmap pixels, the corner vertices with their hit test, and the clamped radii. The
 * capture mode picks the shape family, and the rectangle, radii or pen anchors fill it in. Input
 * that cannot form a shape, such as a side under 2 points, a NaN origin or collinear anchors, must
 * give no path rather than a broken one. Anchors and rectangles are in view points, while stored
 * irregular paths have y flipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/selection/selection_shape.h"

namespace vex::capture {
namespace selection_shape_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using annotation::PathElementType;

SelectionShapeState shapeFor(CaptureMode mode, PlaneRect selection, std::vector<double> radii = {}) {
  SelectionShapeState s;
  s.currentMode = modeNumber(mode);
  s.selectedRect = selection;
  s.cornerRadii = std::move(radii);
  s.viewWidth = 800;
  s.viewHeight = 600;
  return s;
}

// A closed pen path through view points.
SelectionShapeState penShape(std::vector<PlanePoint> anchors, bool closed = true) {
  SelectionShapeState s = shapeFor(CaptureMode::Irregular, {});
  s.irregularMode = static_cast<int64_t>(IrregularMode::PenPath);
  s.irregularAnchorPoints = anchors;
  s.cornerRadii.assign(anchors.size(), 0.0);
  VectorPath path;
  for (const auto& a : anchors) {
    const PlanePoint p = flipPointToTopLeft(a, s.viewHeight);
    if (path.isEmpty()) path.moveTo(p); else path.lineTo(p);
  }
  if (closed) path.closeSubpath();
  s.irregularPath = path;
  s.irregularPathClosed = closed;
  // The start values lie far outside the view, so the first anchor replaces all four. A closed
  // shape needs at least one anchor, or the width would come out as -2e9.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const auto& a : anchors) {
    x0 = std::min(x0, a.x); x1 = std::max(x1, a.x); y0 = std::min(y0, a.y); y1 = std::max(y1, a.y);
  }
  if (closed) s.selectedRect = {x0, y0, x1 - x0, y1 - y0};
  return s;
}

bool hasCurves(const VectorPath& path) {
  for (const auto& e : path.elements()) {
    if (e.type == PathElementType::CubicTo || e.type == PathElementType::QuadTo) return true;
  }
  return false;
}

TEST(SelectionShape, UnderTwoPointsThereIsNoShapeAnywhere) {
  for (CaptureMode mode : {CaptureMode::Rect, CaptureMode::Fixed, CaptureMode::Gif, CaptureMode::Long,
                           CaptureMode::Delay}) {
    // Only the width is under 2 points; one short side is enough to lose the shape.
    SelectionShapeState s = shapeFor(mode, {100, 100, 1.5, 80}, {4, 4, 4, 4});
    EXPECT_FALSE(createSelectionPathInViewCoordinates(s)) << modeNumber(mode);
    EXPECT_FALSE(createOutputSelectionPath(s, 300, 160)) << modeNumber(mode);
    EXPECT_TRUE(cornerVertices(s).empty()) << modeNumber(mode);
    EXPECT_FALSE(selectionContainsPoint(s, {100.5, 120}, false)) << modeNumber(mode);
    EXPECT_TRUE(selectionContainsPoint(s, {100.5, 120}, true)) << modeNumber(mode);
  }
  // The size of 50 by 50 passes a minimum check, so the NaN origin has to be caught on its own.
  SelectionShapeState broken = shapeFor(CaptureMode::Rect, {kNaN, 100, 50, 50});
  EXPECT_FALSE(createSelectionPathInViewCoordinates(broken));
  EXPECT_FALSE(createOutputSelectionPath(broken, 100, 100));
}

TEST(SelectionShape, ShapeFamilyFollowsTheCaptureMode) {
  const PlaneRect sel{100, 100, 300, 100};
  struct Case { CaptureMode mode; bool curved; size_t vertices; } cases[] = {
      {CaptureMode::Rect, true, 4}, {CaptureMode::Gif, true, 4}, {CaptureMode::Delay, true, 0},
      {CaptureMode::Fixed, true, 4}, {CaptureMode::Long, false, 0}, {CaptureMode::Whiteboard, false, 0},
  };
  for (const auto& c : cases) {
    // Each mode gets the same radii, so a path without curves means the mode ignores them.
    const SelectionShapeState s = shapeFor(c.mode, sel, {6, 6, 6, 6});
    const auto path = createSelectionPathInViewCoordinates(s);
    ASSERT_TRUE(path) << modeNumber(c.mode);
    EXPECT_EQ(hasCurves(*path), c.curved) << modeNumber(c.mode);
    EXPECT_EQ(cornerVertices(s).size(), c.vertices) << modeNumber(c.mode);
  }
  // Mode 4's square sits in the middle of the 300 x 100 selection.
  const auto square = cornerVertices(shapeFor(CaptureMode::Fixed, sel));
  // The side is the shorter one, 100, and the centre is (250, 150), so x runs from 200 to 300.
  EXPECT_EQ(square.front(), (PlanePoint{200, 100}));
  EXPECT_EQ(square[2], (PlanePoint{300, 200}));
  SelectionShapeState bad = shapeFor(CaptureMode::Fixed, sel);
  bad.fixedPolygonSides = 65;
  EXPECT_FALSE(createSelectionPathInViewCoordinates(bad));
  EXPECT_TRUE(cornerVertices(bad).empty());
}

TEST(CornerRadiiClamp, LimitsEachRadiusToItsCornerAndMatchesTheVertexCount) {
  SelectionShapeState s = shapeFor(CaptureMode::Rect, {0, 0, 100, 40}, {1000, -5, kNaN});
  clampCornerRadiiForCurrentShape(s, s);
  ASSERT_EQ(s.cornerRadii.size(), 4u);
  // Half of the 40-point side is 20, and the limit is kept just below it.
  EXPECT_NEAR(s.cornerRadii[0], 19.96, 1e-9);
  EXPECT_EQ(s.cornerRadii[1], 0.0);
  EXPECT_EQ(s.cornerRadii[2], 0.0);
  EXPECT_EQ(s.cornerRadii[3], 0.0);

  SelectionShapeState hexagon = shapeFor(CaptureMode::Fixed, {0, 0, 100, 100}, std::vector<double>(9, 3.0));
  hexagon.fixedPolygonSides = 6;
  clampCornerRadiiForCurrentShape(hexagon, hexagon);
  EXPECT_EQ(hexagon.cornerRadii, std::vector<double>(6, 3.0));

  // Timed capture: drawn with its radii, but it has no vertices, so clamping leaves them.
  SelectionShapeState delay = shapeFor(CaptureMode::Delay, {0, 0, 100, 40}, {1000, 8});
  clampCornerRadiiForCurrentShape(delay, delay);
  EXPECT_EQ(delay.cornerRadii, (std::vector<double>{1000, 8}));
  const auto delayPath = createSelectionPathInViewCoordinates(delay);
  ASSERT_TRUE(delayPath);
  EXPECT_NEAR(delayPath->elements()[0].points[0].y, 19.96, 1e-9);  // drawn clamped
}

TEST(CornerVertexHit, HigherIndexWinsWhereHitAreasOverlap) {
  const SelectionShapeState pen = penShape({{100, 100}, {105, 100}, {200, 300}});
  // Both anchors are 2.5 away, so the index decides.
  EXPECT_EQ(cornerVertexIndexAtPoint(pen, {102.5, 100}), 1);
  EXPECT_EQ(cornerVertexIndexAtPoint(pen, {95, 100}), 0);
  // This and the next line pin the reach: 8.5 points hit, 8.6 miss.
  EXPECT_EQ(cornerVertexIndexAtPoint(pen, {200, 308.5}), 2);
  EXPECT_EQ(cornerVertexIndexAtPoint(pen, {200, 308.6}), -1);

  SelectionShapeState rect = shapeFor(CaptureMode::Rect, {0, 0, 100, 40});
  // Corner 2 is at (100, 40); the point is 6 off on each axis, about 8.49 in a straight line, just
  // in reach.
  EXPECT_EQ(cornerVertexIndexAtPoint(rect, {106, 46}), 2);
  rect.isDragging = true;  // no vertices while a new selection is dragged out
  EXPECT_EQ(cornerVertexIndexAtPoint(rect, {100, 40}), -1);
  EXPECT_TRUE(cornerVertices(penShape({{100, 100}, {105, 100}, {200, 300}}, false)).empty());
}

TEST(PenShape, RoundedCornersOnlyWhenClosedAndCollinearAnchorsFallBack) {
  SelectionShapeState pen = penShape({{100, 100}, {300, 100}, {200, 300}});
  pen.cornerRadii = {10, 10, 10};
  const auto display = createDisplayIrregularPath(pen);
  ASSERT_TRUE(display);
  EXPECT_TRUE(hasCurves(*display));
  const auto view = createSelectionPathInViewCoordinates(pen);
  ASSERT_TRUE(view);
  EXPECT_TRUE(pathContainsPoint(*view, {200, 150}));
  // At this height the sharp triangle's left edge is at x 100.25, so the point would be inside it
  // without the rounding.
  EXPECT_FALSE(pathContainsPoint(*view, {101, 100.5}));  // the rounded corner

  // An open pen path: the stored path as drawn, not contained anywhere.
  SelectionShapeState open = penShape({{100, 100}, {300, 100}, {200, 300}}, false);
  EXPECT_EQ(createDisplayIrregularPath(open), open.irregularPath);
  EXPECT_FALSE(selectionContainsPoint(open, {200, 150}, false));

  // Closed but collinear: no polygon, and the stored path is refused too.
  SelectionShapeState line = penShape({{100, 100}, {200, 200}, {300, 300}});
  // The box is 200 by 200, so it is the missing area that refuses this shape, not its size.
  EXPECT_FALSE(createDisplayIrregularPath(line));
  EXPECT_FALSE(createSelectionPathInViewCoordinates(line));

  SelectionShapeState nan = penShape({{100, 100}, {300, 100}, {200, 300}});
  // The anchors stay finite; one bad point in the stored path is enough to refuse the display
  // path.
  nan.irregularPath->lineTo({kNaN, 4});
  EXPECT_FALSE(createDisplayIrregularPath(nan));
}

TEST(OutputPath, ScalesRadiiToPixelsAndMapsIrregularPathsIntoTheBitmap) {
  SelectionShapeState s = shapeFor(CaptureMode::Rect, {50, 60, 100, 40}, {10, 0, 0, 0});
  const auto out = createOutputSelectionPath(s, 200, 80);
  ASSERT_TRUE(out);
  EXPECT_NEAR(out->elements()[0].points[0].y, 20, 1e-9);  // 10 pt radius at 2 px per pt
  EXPECT_FALSE(createOutputSelectionPath(s, 0, 80));
  EXPECT_FALSE(createOutputSelectionPath(s, 200, 0));

  // A running GIF export keeps using its frozen selection and radii.
  s.gifExportActive = true;
  s.gifExportSelectedRect = {0, 0, 100, 100};
  s.gifExportCornerRadii = {0, 0, 0, 0};
  // The live selection is now too small for a shape, so getting a path at all shows that the
  // frozen one was used.
  s.selectedRect = {0, 0, 1, 1};
  const auto frozen = createOutputSelectionPath(s, 100, 100);
  ASSERT_TRUE(frozen);
  // With the live 10-point radius the path would start at y 10.
  EXPECT_EQ(frozen->elements()[0].points[0], (PlanePoint{0, 0}));

  // Freehand triangle: bottom edge on y' = 0, apex on y' = H.
  SelectionShapeState freehand = penShape({{100, 100}, {200, 100}, {150, 200}});
  freehand.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  const auto mapped = createOutputSelectionPath(freehand, 200, 200);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->elements()[0].points[0], (PlanePoint{0, 0}));
  // The apex is 50 in x and 100 in y from the selection's origin, doubled by the 200-pixel bitmap.
  EXPECT_EQ(mapped->elements()[2].points[0], (PlanePoint{100, 200}));

  SelectionShapeState polygon = shapeFor(CaptureMode::Fixed, {0, 0, 300, 100}, {});
  polygon.fixedPolygonSides = 3;
  const auto tri = createOutputSelectionPath(polygon, 600, 200);
  ASSERT_TRUE(tri);
  // The polygon sits in the middle 100-point square, x 100 to 200 at 2 pixels per point, so its
  // first vertex, at the centre, is at x 300.
  EXPECT_EQ(tri->elements()[0].points[0], (PlanePoint{300, 0}));
}

TEST(AnnotationArea, WorkingRectAndToolsInsideTheSelection) {
  const SelectionShapeState s = shapeFor(CaptureMode::Rect, {100, 100, 200, 100});
  EXPECT_EQ(annotationWorkingRect(s, nullptr, {0, 0, 800, 600}), s.selectedRect);
  annotation::WhiteboardViewport wb;
  wb.scale = 2;
  wb.offset = {100, 50};
  // The view is mapped back through the viewport: (0 - 100) / 2 = -50, (0 - 50) / 2 = -25, and 800
  // by 600 halves to 400 by 300.
  EXPECT_EQ(annotationWorkingRect(s, &wb, {0, 0, 800, 600}), (PlaneRect{-50, -25, 400, 300}));
  EXPECT_TRUE(shouldHandleAnnotationAtPoint(s, {150, 150}, 1, false));
  // With 0 as the third argument even a point inside is turned down; with 1, a last argument of
  // true accepts one outside.
  EXPECT_FALSE(shouldHandleAnnotationAtPoint(s, {150, 150}, 0, false));
  EXPECT_FALSE(shouldHandleAnnotationAtPoint(s, {50, 50}, 1, false));
  EXPECT_TRUE(shouldHandleAnnotationAtPoint(s, {50, 50}, 1, true));
}

TEST(InitialRadii, ZerosPerCornerOfTheMode) {
  EXPECT_EQ(initialCornerRadiiForMode(0, 4).size(), 4u);
  EXPECT_EQ(initialCornerRadiiForMode(5, 4).size(), 4u);
  // Mode 4 takes its count from the second argument, the number of polygon sides.
  EXPECT_EQ(initialCornerRadiiForMode(4, 7).size(), 7u);
  EXPECT_TRUE(initialCornerRadiiForMode(1, 4).empty());
  EXPECT_TRUE(initialCornerRadiiForMode(2, 4).empty());
}

}  // namespace
}  // namespace selection_shape_test
}  // namespace vex::capture
