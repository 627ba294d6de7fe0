/*
 * Checks what a mouse release does to a selection: which interaction it ends, what an adjustment
 * leaves selected, which rectangle a drag yields, when a freehand path is kept, and what follows a
 * new selection. The functions are called directly on hand-built states, with no events.
 * Rectangles are in view points, while freehand paths are stored with y flipped against the view
 * height.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/selection/selection_release.h"

namespace vex::capture {
namespace selection_release_test {
namespace {

// Apart from the delay rows, a row that holds two states expects the route of the one checked
// first, so it fails if those two checks swap places. An active delay capture swallows the release
// of a drag but not that of a selection adjustment. Line anchor index 0 counts as held, while
// arrow handle 4 does not, so that row falls through to Nothing.
TEST(ReleaseRoute, FirstHoldingStateInTheFixedOrderDecides) {
  struct Case { ReleaseState state; ReleaseRoute route; } cases[] = {
      {{}, ReleaseRoute::Nothing},
      {{.delayCaptureActive = true, .isDragging = true}, ReleaseRoute::Ignored},
      {{.delayCaptureActive = true, .isAdjustingSelection = true}, ReleaseRoute::SelectionAdjustment},
      {{.ocrTextSelecting = true, .activeTextHandle = 2}, ReleaseRoute::OcrTextSelection},
      {{.activeTextHandle = 6, .activeArrowHandle = 1}, ReleaseRoute::TextInteraction},
      {{.activeArrowHandle = 3, .activeLineAnchorIndex = 0}, ReleaseRoute::ArrowInteraction},
      {{.activeArrowHandle = 4}, ReleaseRoute::Nothing},
      {{.activeLineAnchorIndex = 0, .frameRotating = true}, ReleaseRoute::LineInteraction},
      {{.frameRotating = true, .frameMoving = true}, ReleaseRoute::FrameRotation},
      {{.activeFrameCorner = 2, .isDraggingPenAnchor = true}, ReleaseRoute::FrameInteraction},
      {{.frameMoving = true}, ReleaseRoute::FrameInteraction},
      {{.isDraggingPenAnchor = true, .lineDrawing = true}, ReleaseRoute::PenAnchorDrag},
      {{.lineDrawing = true, .isAnnotating = true}, ReleaseRoute::LineDrawing},
      {{.isAnnotating = true, .draggingWhiteboardSource = true}, ReleaseRoute::Annotation},
      {{.draggingWhiteboardSource = true, .isDragging = true}, ReleaseRoute::WhiteboardSourceDrag},
      {{.isAdjustingSelection = true, .isDragging = true}, ReleaseRoute::SelectionAdjustment},
      {{.isDragging = true}, ReleaseRoute::SelectionDrag},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(releaseRouteForState(cases[i].state), cases[i].route) << i;
}

TEST(AdjustmentEnd, PicksTheEdgeCornerOrWholeSelection) {
  // Edges and corners keep the handle's own number: odd handles 1 and 7 come back as edges, even
  // handles 0 and 6 as corners, and the field not in use is -1. Handle 100 selects the whole
  // selection, and -1 selects nothing and leaves the colour HUD alone.
  struct Case { int64_t handle; bool selected; int64_t edge, corner; bool hud; } cases[] = {
      {100, true, -1, -1, true}, {1, false, 1, -1, true}, {7, false, 7, -1, true},
      {0, false, -1, 0, true},   {6, false, -1, 6, true}, {-1, false, -1, -1, false},
  };
  for (const auto& c : cases) {
    const AdjustmentEnd end = adjustmentEndForHandle(c.handle);
    EXPECT_EQ(end.selectionSelected, c.selected) << c.handle;
    EXPECT_EQ(end.selectedEdge, c.edge) << c.handle;
    EXPECT_EQ(end.selectedCorner, c.corner) << c.handle;
    EXPECT_EQ(end.updatesColorHud, c.hud) << c.handle;
  }
}

SelectionShapeState view(CaptureMode mode) {
  SelectionShapeState s;
  s.currentMode = modeNumber(mode);
  s.viewWidth = 800;
  s.viewHeight = 600;
  return s;
}

TEST(DragEnd, ClickTakesTheHighlightAndDragsTakeTheDraggedRect) {
  const SelectionShapeState rect = view(CaptureMode::Rect);
  const PlaneRect window{50, 60, 300, 100};
  // Travel is judged per axis: 4 on both axes is still a click, though 5.66 in a straight line,
  // while the next row's 5 on one axis is a drag.
  EXPECT_EQ(selectionRectForDragEnd(rect, {100, 100}, {104, 96}, window, {104, 96}), window);
  EXPECT_EQ(selectionRectForDragEnd(rect, {100, 100}, {105, 100}, window, {105, 100}), (PlaneRect{}));  // a line
  // A height of 1 comes out as 2, while the zero height above stays empty.
  EXPECT_EQ(selectionRectForDragEnd(rect, {100, 100}, {105, 101}, window, {105, 101}), (PlaneRect{100, 100, 5, 2}));
  EXPECT_EQ(selectionRectForDragEnd(rect, {100, 100}, {100, 100}, {}, {100, 100}), (PlaneRect{}));
  EXPECT_EQ(selectionRectForDragEnd(rect, {100, 100}, {300, 0}, {}, {300, 0}), (PlaneRect{100, 0, 200, 100}));
  // A drag towards smaller x and y is normalised: 700 - 104 = 596 wide and 500 - 96 = 404 high.
  // The highlight is ignored.
  EXPECT_EQ(selectionRectForDragEnd(rect, {700, 500}, {104, 96}, PlaneRect{750, 550, 100, 100}, {0, 0}),
            (PlaneRect{104, 96, 596, 404}));
  const SelectionShapeState fixed = view(CaptureMode::Fixed);
  // The square takes the window's shorter side, 100, and stays inside the window.
  EXPECT_EQ(selectionRectForDragEnd(fixed, {100, 100}, {101, 101}, window, {60, 70}), (PlaneRect{50, 60, 100, 100}));
  // The drag is 60 by 30, and the longer side sets the square.
  EXPECT_EQ(selectionRectForDragEnd(fixed, {100, 100}, {160, 130}, {}, {160, 130}), (PlaneRect{100, 100, 60, 60}));
  // Off the view: nothing.
  EXPECT_EQ(selectionRectForDragEnd(rect, {1, 1}, {1, 1}, PlaneRect{900, 900, 50, 50}, {1, 1}), (PlaneRect{}));
}

TEST(DragEnd, FreehandPathsThatSpanNoAreaAreDropped) {
  SelectionShapeState s = view(CaptureMode::Irregular);
  s.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  // A selection is planted first, so that an empty one afterwards shows it was cleared.
  s.selectedRect = {10, 10, 100, 100};
  VectorPath line;
  line.moveTo({0, 0});
  line.lineTo({10, 10});
  line.lineTo({20, 20});
  s.irregularPath = line;
  // The points span a 20 by 20 box but lie on one line, so a check of the box alone would let them
  // through.
  EXPECT_FALSE(finishFreehandPath(s, s.viewHeight));
  EXPECT_FALSE(s.irregularPath);
  EXPECT_FALSE(s.irregularPathClosed);
  EXPECT_TRUE(s.selectedRect.isEmpty());

  VectorPath triangle;
  triangle.moveTo({0, 0});
  triangle.lineTo({10, 0});
  triangle.lineTo({5, 10});
  s.irregularPath = triangle;
  EXPECT_TRUE(finishFreehandPath(s, s.viewHeight));
  EXPECT_TRUE(s.irregularPathClosed);
  EXPECT_EQ(s.irregularPath->elements().back().type, annotation::PathElementType::Close);
  EXPECT_TRUE(finishFreehandPath(s, s.viewHeight));  // already closed: no second close element
  EXPECT_EQ(s.irregularPath->elements().size(), 4u);
}

TEST(DragEnd, AFreehandDragBuildsThePathItIsJudgedBy) {
  SelectionShapeState s = view(CaptureMode::Irregular);
  s.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  s.irregularAnchorPoints = {{1, 1}};
  beginIrregularSelectionPath(s, s.viewHeight, {100, 100});
  EXPECT_TRUE(s.irregularAnchorPoints.empty());
  extendFreehandPath(s, s.viewHeight, {200, 100});
  extendFreehandPath(s, s.viewHeight, {std::nan(""), 100});  // dropped
  extendFreehandPath(s, s.viewHeight, {150, 180});
  // One move and two lines: the NaN point added nothing.
  ASSERT_EQ(s.irregularPath->elements().size(), 3u);
  EXPECT_EQ(s.irregularPath->elements()[0].points[0], (PlanePoint{100, 500}));
  EXPECT_EQ(s.irregularPath->elements()[2].points[0], (PlanePoint{150, 420}));
  EXPECT_TRUE(finishFreehandPath(s, s.viewHeight));
  EXPECT_EQ(s.selectedRect, (PlaneRect{100, 100, 100, 80}));  // the path's box in view points

  // Spans an area, but only 1 pt high: no selection to output.
  beginIrregularSelectionPath(s, s.viewHeight, {100, 100});
  extendFreehandPath(s, s.viewHeight, {200, 100});
  extendFreehandPath(s, s.viewHeight, {150, 101});
  // The triangle has an area of 50 but a height of 1, below the 2 points a selection needs.
  EXPECT_FALSE(finishFreehandPath(s, s.viewHeight));
  EXPECT_FALSE(s.irregularPath);
  EXPECT_TRUE(s.selectedRect.isEmpty());
}

TEST(DragEnd, FollowUpByModeOnlyForUsableSelections) {
  // The tiny rect fails on its width alone, so the last row shows that Rect mode does not complete
  // a selection under 2 points.
  const PlaneRect ok{0, 0, 10, 10}, tiny{0, 0, 1.9, 10};
  struct Case { CaptureMode mode; PlaneRect rect; bool board; SelectionFollowUp follow; } cases[] = {
      {CaptureMode::Rect, ok, false, SelectionFollowUp::CompleteSelection},
      {CaptureMode::Fixed, ok, false, SelectionFollowUp::CompleteSelection},
      {CaptureMode::Long, ok, false, SelectionFollowUp::ShowCapturePanel},
      {CaptureMode::Gif, ok, false, SelectionFollowUp::ShowCapturePanel},
      {CaptureMode::Delay, ok, false, SelectionFollowUp::ShowCapturePanel},
      {CaptureMode::Whiteboard, ok, false, SelectionFollowUp::ConfigureWhiteboard},
      {CaptureMode::Whiteboard, ok, true, SelectionFollowUp::None},
      {CaptureMode::Rect, tiny, false, SelectionFollowUp::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(followUpForNewSelection(modeNumber(c.mode), c.rect, c.board), c.follow) << modeNumber(c.mode);
  }
}

}  // namespace
}  // namespace selection_release_test
}  // namespace vex::capture
