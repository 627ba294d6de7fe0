/*
 * Checks which mouse cursor is chosen for a point, given the selection, the annotations, the
 * active tool and any drag in progress. One mutable input is shared by the steps of a test, and
 * each step changes a flag or the point and asks again. Besides the cursor, the decision can carry
 * a brush indicator and a new hovered rotate corner, which the caller has to store itself.
 */
#include <gtest/gtest.h>

#include "annotation/stored_item.h"
#include "capture/selection/selection_chrome.h"
#include "capture/selection/selection_cursor.h"

namespace vex::capture {
namespace selection_cursor_test {
namespace {

using annotation::AnnotationItem;
using annotation::pointDictionary;

// The input holds pointers to the fixture's own shape and items, so later edits to either are seen
// without reassigning them. GoogleTest builds a new fixture for each test, so nothing leaks from
// one to the next.
struct CursorFixture : testing::Test {
  SelectionShapeState shape;
  QList<AnnotationItem> items;
  SelectionCursorInput in;
  void SetUp() override {
    shape.currentMode = modeNumber(CaptureMode::Rect);
    shape.selectedRect = {100, 100, 300, 200};
    shape.cornerRadii = {0, 0, 0, 0};
    shape.viewWidth = 800;
    shape.viewHeight = 600;
    in.shape = &shape;
    in.annotations = &items;
    in.resizeHandlesShown = true;
  }
  // Leaves the point in the shared input, so a later direct call without a new documentPoint
  // reuses it.
  SelectionCursor at(PlanePoint p) {
    in.documentPoint = p;
    return selectionCursorAtDocumentPoint(in).cursor;
  }
};

TEST_F(CursorFixture, SelectionHandlesEdgesInsideAndOutside) {
  // The selection spans x 100 to 400 and y 100 to 300. Mid-edge points resize along one axis,
  // corners give the crosshair, and (50, 50) lies outside.
  struct Case { PlanePoint point; SelectionCursor cursor; } cases[] = {
      {{250, 300}, SelectionCursor::ResizeUpDown},    {{250, 100}, SelectionCursor::ResizeUpDown},
      {{400, 200}, SelectionCursor::ResizeLeftRight}, {{100, 200}, SelectionCursor::ResizeLeftRight},
      {{100, 300}, SelectionCursor::Crosshair},       {{400, 100}, SelectionCursor::Crosshair},
      {{250, 200}, SelectionCursor::OpenHand},        {{50, 50}, SelectionCursor::Arrow},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.point), c.cursor) << c.point.x << "," << c.point.y;
  // One point below the top edge now counts as inside the selection, since the edge handle no
  // longer claims it.
  in.resizeHandlesShown = false;  // the corner is still a radius vertex
  EXPECT_EQ(at({100, 300}), SelectionCursor::Crosshair);
  EXPECT_EQ(at({250, 299}), SelectionCursor::OpenHand);
  in.activeTool = annotation::kToolArrow;  // a tool would act inside: the arrow cursor
  EXPECT_EQ(at({250, 200}), SelectionCursor::Arrow);
}

TEST_F(CursorFixture, TextLikeItemHandlesAndBoxes) {
  // The text box spans x 200 to 300 and y 180 to 220, so its delete handle is the top-right corner
  // and its rotate handle the top-left one.
  items = {vex::annotation::storedItem(QVariantMap{{"tool", "text"}, {"center", pointDictionary({250, 200})}, {"width", 100.0},
                          {"height", 40.0}}),
           vex::annotation::storedItem(QVariantMap{{"tool", "badge"}, {"center", pointDictionary({150, 150})}, {"width", 24.0},
                          {"height", 24.0}})};
  in.selectedTextIndex = 0;
  EXPECT_EQ(at({300, 220}), SelectionCursor::PointingHand);  // delete handle
  EXPECT_EQ(at({250, 220}), SelectionCursor::OpenHand);      // top move handle
  EXPECT_EQ(at({250, 180}), SelectionCursor::OpenHand);      // bottom move handle
  EXPECT_EQ(at({270, 200}), SelectionCursor::IBeam);         // inside the text
  EXPECT_EQ(at({200, 220}), SelectionCursor::IBeam);         // rotate handle, inside the box
  in.selectedTextIndex = 1;
  EXPECT_EQ(at({150, 150}), SelectionCursor::OpenHand);      // badge body
  // The point is still inside the text item, but only the selected item takes part in the
  // decision.
  in.selectedTextIndex = annotation::kNoIndex;
  EXPECT_EQ(at({270, 200}), SelectionCursor::OpenHand);      // unselected: the selection's own cursor
}

TEST_F(CursorFixture, SelectedFrameRingAndCornersUpdateTheHover) {
  items = {vex::annotation::storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary({150, 150})},
                          {"end", pointDictionary({300, 250})}})};
  in.selectedFrameIndex = 0;
  // This point is 20 pt left of corner 0 at (150, 150), in the ring that rotates the frame; 2 pt
  // off the corner, as tested next, the corner itself wins and the hover is cleared.
  in.documentPoint = {130, 150};
  auto decision = selectionCursorAtDocumentPoint(in);
  EXPECT_EQ(decision.cursor, SelectionCursor::OpenHand);
  EXPECT_EQ(decision.hoveredFrameRotateCorner, 0);
  in.hoveredFrameRotateCorner = 0;
  in.documentPoint = {152, 152};
  decision = selectionCursorAtDocumentPoint(in);
  EXPECT_EQ(decision.cursor, SelectionCursor::Crosshair);
  EXPECT_EQ(decision.hoveredFrameRotateCorner, -1);
  EXPECT_EQ(at({225, 250}), SelectionCursor::OpenHand);  // outline
  in.selectedFrameIndex = annotation::kNoIndex;
  // The hover result has three forms: an index sets it, -1 clears it, and no value means nothing
  // changed. The input still says 0 here, so -1 is returned; once the input is -1, there is
  // nothing left to report.
  in.documentPoint = {200, 200};
  EXPECT_EQ(selectionCursorAtDocumentPoint(in).hoveredFrameRotateCorner, -1);  // reset once
  in.hoveredFrameRotateCorner = -1;
  EXPECT_FALSE(selectionCursorAtDocumentPoint(in).hoveredFrameRotateCorner.has_value());
}

TEST_F(CursorFixture, DragsToolsAndIndicators) {
  // The point lies outside the selection, where the plain answer is the arrow, so the closed hand
  // shows that a running drag comes first.
  in.draggingWhiteboardSource = true;
  EXPECT_EQ(at({50, 50}), SelectionCursor::ClosedHand);
  in.draggingWhiteboardSource = false;
  in.frameMoving = true;
  EXPECT_EQ(at({50, 50}), SelectionCursor::ClosedHand);
  in.frameMoving = false;

  in.activeTool = annotation::kToolMosaic;
  in.documentPoint = {250, 200};
  auto decision = selectionCursorAtDocumentPoint(in);
  EXPECT_EQ(decision.cursor, SelectionCursor::Crosshair);
  EXPECT_EQ(decision.indicator, BrushIndicator::ShowMosaic);
  in.mosaicMode = 1;  // box mosaic draws no brush
  EXPECT_EQ(selectionCursorAtDocumentPoint(in).indicator, BrushIndicator::Clear);
  // mosaicMode is still 1 here and does not affect the eraser. Outside the selection the indicator
  // is cleared even with the eraser active.
  in.activeTool = annotation::kToolEraser;
  EXPECT_EQ(selectionCursorAtDocumentPoint(in).indicator, BrushIndicator::ShowEraser);
  in.documentPoint = {50, 50};
  EXPECT_EQ(selectionCursorAtDocumentPoint(in).indicator, BrushIndicator::Clear);

  in.activeTool = 0;
  in.ocrToolActive = true;
  in.hasOcrRegions = true;
  EXPECT_EQ(at({250, 200}), SelectionCursor::IBeam);
}

TEST_F(CursorFixture, PenAnchorsAndTheWhiteboard) {
  shape.currentMode = modeNumber(CaptureMode::Irregular);
  shape.irregularMode = static_cast<int64_t>(IrregularMode::PenPath);
  // Anchors are compared with the document point directly, without flipping y: (52, 50) is 2 pt
  // from the first anchor, while (70, 80) is about 36 pt from both.
  shape.irregularAnchorPoints = {{50, 50}, {90, 50}};
  shape.selectedRect = {};
  in.resizeHandlesShown = false;
  EXPECT_EQ(at({52, 50}), SelectionCursor::OpenHand);
  EXPECT_EQ(at({70, 80}), SelectionCursor::Arrow);

  // The selection is still empty, so the open hand comes from the configured whiteboard and not
  // from the inside of a selection.
  shape.currentMode = modeNumber(CaptureMode::Whiteboard);
  in.whiteboardConfigured = true;
  EXPECT_EQ(at({700, 500}), SelectionCursor::OpenHand);
}

}  // namespace
}  // namespace selection_cursor_test
}  // namespace vex::capture
