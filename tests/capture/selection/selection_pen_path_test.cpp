/*
 * Drives a pen-path selection through clicks, drags, closing and undo, and checks the anchors,
 * stored path, closed flag and selected rectangle they leave. The fixture passes the same state
 * for both state arguments, so each call builds on what the one before it wrote. Anchors stay in
 * view points, while the stored path has y flipped against the view height. A press that grabs an
 * anchor stays pending in the drag record until a release finishes it.
 */
#include <gtest/gtest.h>

#include "capture/selection/pen_path_selection.h"

namespace vex::capture {
namespace selection_pen_path_test {
namespace {

struct PenFixture : testing::Test {
  SelectionShapeState state;
  PenAnchorDrag drag;
  // Both mode fields must say pen path or clicks are not handled, and the view size is what
  // anchors are clamped to and path points flipped against.
  void SetUp() override {
    state.currentMode = modeNumber(CaptureMode::Irregular);
    state.irregularMode = static_cast<int64_t>(IrregularMode::PenPath);
    state.viewWidth = 800;
    state.viewHeight = 600;
  }
  PenPathOutcome click(PlanePoint p, int64_t count = 1) { return handlePenPathClickAtPoint(state, state, drag, p, count); }
  // A press and release at the same place.
  PenPathOutcome clickAndRelease(PlanePoint p, PlanePoint release) {
    const PenPathOutcome down = click(p);
    if (down != PenPathOutcome::AnchorGrabbed) return down;
    return finishPenAnchorDrag(state, state, drag, release);
  }
};

TEST_F(PenFixture, ClicksAddAnchorsAndBuildAnOpenFlippedPath) {
  EXPECT_EQ(click({10, 20}), PenPathOutcome::FirstAnchorAdded);
  EXPECT_EQ(click({300, 20}), PenPathOutcome::AnchorAdded);
  EXPECT_EQ(state.irregularAnchorPoints.size(), 2u);
  EXPECT_EQ(state.cornerRadii, (std::vector<double>{0, 0}));
  ASSERT_TRUE(state.irregularPath);
  // The stored y is 600 - 20 = 580.
  EXPECT_EQ(state.irregularPath->elements()[0].points[0], (PlanePoint{10, 580}));
  EXPECT_EQ(state.irregularPath->elements().size(), 2u);  // no close element
  EXPECT_TRUE(state.selectedRect.isEmpty());
}

TEST_F(PenFixture, DoubleClickClosesOnlyFromThreeAnchors) {
  click({100, 100});
  click({300, 100});
  EXPECT_EQ(click({200, 300}, 1), PenPathOutcome::AnchorAdded);  // first click of the double-click
  // This press lands on the anchor added a moment ago, yet it closes the path: with three anchors
  // the double-click wins over the grab.
  EXPECT_EQ(click({200, 300}, 2), PenPathOutcome::Closed);
  EXPECT_TRUE(state.irregularPathClosed);
  EXPECT_EQ(state.selectedRect, (PlaneRect{100, 100, 200, 200}));
  EXPECT_EQ(state.irregularPath->elements().back().type, annotation::PathElementType::Close);

  SelectionShapeState fresh = state;
  fresh.irregularAnchorPoints.clear();
  fresh.irregularPathClosed = false;
  state = fresh;
  click({100, 100});
  EXPECT_EQ(click({300, 100}, 1), PenPathOutcome::AnchorAdded);
  EXPECT_EQ(click({300, 100}, 2), PenPathOutcome::AnchorGrabbed);  // grabs the second anchor
  EXPECT_EQ(drag.activePenAnchorIndex, 1);
  EXPECT_FALSE(state.irregularPathClosed);
}

TEST_F(PenFixture, ClickOnTheFirstAnchorClosesWithThreeAnchorsAndLittleMovement) {
  click({100, 100});
  click({300, 100});
  EXPECT_EQ(clickAndRelease({101, 101}, {102, 102}), PenPathOutcome::AnchorMoved);  // two anchors: moved
  EXPECT_FALSE(state.irregularPathClosed);
  // The anchor goes to the release point itself; adding the travel of (1, 1) to its old place
  // would give (101, 101).
  EXPECT_EQ(state.irregularAnchorPoints[0], (PlanePoint{102, 102}));

  click({200, 300});
  EXPECT_EQ(clickAndRelease({102, 102}, {105, 106}), PenPathOutcome::AnchorMoved);  // 5 pt: a drag
  EXPECT_FALSE(state.irregularPathClosed);
  // Press to release is (2, 2), about 2.83 points, short enough to count as a click on the first
  // anchor.
  EXPECT_EQ(clickAndRelease({105, 106}, {107, 108}), PenPathOutcome::Closed);  // 2.8 pt
  EXPECT_TRUE(state.irregularPathClosed);
  EXPECT_EQ(state.irregularAnchorPoints[0], (PlanePoint{105, 106}));  // closing leaves the anchor
  EXPECT_EQ(drag.activePenAnchorIndex, -1);
  EXPECT_FALSE(drag.isDraggingPenAnchor);
}

TEST_F(PenFixture, CollinearAnchorsCannotBeClosed) {
  click({100, 100});
  click({200, 200});
  click({300, 300});
  // Three anchors are enough to try closing, but points on one diagonal enclose no area, so the
  // path stays open and the next click can add a fourth.
  EXPECT_EQ(click({300, 300}, 2), PenPathOutcome::CloseRefused);
  EXPECT_FALSE(state.irregularPathClosed);
  EXPECT_TRUE(state.selectedRect.isEmpty());
  EXPECT_EQ(click({400, 100}), PenPathOutcome::AnchorAdded);  // the user goes on
}

TEST_F(PenFixture, AClosedPolygonUnderTwoPointsHighGivesNoSelection) {
  click({100, 100});
  click({300, 100});
  // The triangle encloses an area, so closing itself succeeds, but its box is only 1 point high.
  click({200, 101});
  EXPECT_EQ(closePenPath(state, state), PenPathOutcome::ClosedTooSmall);
  EXPECT_TRUE(state.irregularPathClosed);
  EXPECT_TRUE(state.selectedRect.isEmpty());
}

TEST_F(PenFixture, DraggedAnchorsStayInTheViewAndTheClosedSelectionFollows) {
  click({100, 100});
  click({300, 100});
  click({200, 300});
  closePenPath(state, state);
  state.cornerRadii = {1000, 0, 0};
  EXPECT_TRUE(setPenAnchorAtIndex(state, state, 2, {900, -20}));
  EXPECT_EQ(state.irregularAnchorPoints[2], (PlanePoint{800, 0}));
  // The anchors are now (100, 100), (300, 100) and (800, 0), so the box runs from x 100 to 800 and
  // y 0 to 100.
  EXPECT_EQ(state.selectedRect, (PlaneRect{100, 0, 700, 100}));
  EXPECT_LT(state.cornerRadii[0], 1000);  // clamped to the new corner
  EXPECT_FALSE(setPenAnchorAtIndex(state, state, 3, {1, 1}));
  EXPECT_FALSE(setPenAnchorAtIndex(state, state, -1, {1, 1}));
}

TEST_F(PenFixture, ClicksOnAClosedPathAwayFromAnchorsGoOnToTheSelection) {
  click({100, 100});
  click({300, 100});
  click({200, 300});
  closePenPath(state, state);
  EXPECT_EQ(click({200, 150}), PenPathOutcome::NotHandled);
  EXPECT_EQ(click({300, 105}), PenPathOutcome::AnchorGrabbed);
}

TEST_F(PenFixture, LaterAnchorIsGrabbedWhereAnchorsOverlap) {
  click({100, 100});
  click({300, 100});
  EXPECT_EQ(click({104, 100}), PenPathOutcome::AnchorGrabbed);  // a click there grabs anchor 0
  finishPenAnchorDrag(state, state, drag, {100, 100});
  click({200, 300});
  // A click this close to anchor 0 would grab it, so the overlap has to be made by moving anchor 2
  // by index.
  setPenAnchorAtIndex(state, state, 2, {104, 100});
  EXPECT_EQ(penAnchorIndexAtPoint(state, {102, 100}), 2);
  // The point is 8 from anchor 0 and 12 from anchor 2, which would have won had it been in reach.
  EXPECT_EQ(penAnchorIndexAtPoint(state, {92, 100}), 0);
  EXPECT_EQ(penAnchorIndexAtPoint(state, {150, 150}), -1);
}

TEST_F(PenFixture, UndoRemovesAnchorsReopensAndEmptiesThePath) {
  click({100, 100});
  click({300, 100});
  click({200, 300});
  closePenPath(state, state);
  // One undo both reopens the closed path and removes its last anchor, leaving two radii for two
  // anchors.
  EXPECT_TRUE(undoPenPathAnchor(state, state.viewHeight));
  EXPECT_FALSE(state.irregularPathClosed);
  EXPECT_TRUE(state.selectedRect.isEmpty());
  EXPECT_EQ(state.cornerRadii.size(), 2u);
  EXPECT_TRUE(undoPenPathAnchor(state, state.viewHeight));
  EXPECT_TRUE(undoPenPathAnchor(state, state.viewHeight));
  EXPECT_FALSE(state.irregularPath);
  EXPECT_FALSE(undoPenPathAnchor(state, state.viewHeight));
  EXPECT_EQ(click({5, 5}), PenPathOutcome::FirstAnchorAdded);
}

TEST_F(PenFixture, OnlyThePenSubModeTakesClicks) {
  state.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  EXPECT_EQ(click({10, 10}), PenPathOutcome::NotHandled);
  EXPECT_FALSE(undoPenPathAnchor(state, state.viewHeight));
  state.irregularMode = static_cast<int64_t>(IrregularMode::PenPath);
  state.currentMode = modeNumber(CaptureMode::Rect);
  EXPECT_EQ(click({10, 10}), PenPathOutcome::NotHandled);
  EXPECT_EQ(penAnchorIndexAtPoint(state, {10, 10}), -1);
}

TEST(ClampPointToRect, ClampsEachAxis) {
  const PlaneRect r{0, 0, 800, 600};
  EXPECT_EQ(clampPointToRect({-5, 700}, r), (PlanePoint{0, 600}));
  EXPECT_EQ(clampPointToRect({400, 300}, r), (PlanePoint{400, 300}));
  // NaN falls to the lower bound of its own axis and leaves the other axis alone.
  EXPECT_EQ(clampPointToRect({std::nan(""), 3}, r), (PlanePoint{0, 3}));
}

}  // namespace
}  // namespace selection_pen_path_test
}  // namespace vex::capture
