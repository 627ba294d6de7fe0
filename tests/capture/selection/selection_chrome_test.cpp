/*
 * Checks the geometry and visibility rules behind the selection overlay: handles, drag squares,
 * dimming, border, canvas frame, size readout and toolbar position. The overlay cases build a
 * SelectionChromeInput through chromeInput(), change a few fields and compare the returned value,
 * so nothing is painted here. Coordinates are view points with y growing upwards, so "above" means
 * a larger y. Several tests keep one input and alter it step by step, which makes later
 * expectations depend on fields set earlier.
 */
#include <gtest/gtest.h>

#include "capture/selection/selection_chrome.h"

namespace vex::capture {
namespace selection_chrome_test {
namespace {

using annotation::PathElementType;
// Must stay the same size as the view that chromeInput() sets up; the right edge at 800 and the
// top at 600 bound the expected squares.
const PlaneRect kView{0, 0, 800, 600};

// The radii are computed from the default number of polygon sides, so a test that changes
// fixedPolygonSides afterwards still carries the radii of the default shape.
SelectionChromeInput chromeInput(CaptureMode mode, PlaneRect selection = {}) {
  SelectionChromeInput in;
  in.shape.currentMode = modeNumber(mode);
  in.shape.selectedRect = selection;
  in.shape.viewWidth = 800;
  in.shape.viewHeight = 600;
  in.shape.cornerRadii = initialCornerRadiiForMode(modeNumber(mode), in.shape.fixedPolygonSides);
  return in;
}

// Every subpath starts with a MoveTo, so counting them tells a plain dim path (1) from one with a
// hole (2), and counts separate handles or dots.
size_t subpathCount(const VectorPath& path) {
  size_t n = 0;
  for (const auto& e : path.elements()) n += e.type == PathElementType::MoveTo;
  return n;
}

// Sums such as 100 + 49.6 + 6 need not be exact in binary floating point, hence the tolerance
// instead of operator==.
void expectRectNear(const PlaneRect& actual, const PlaneRect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

bool hasCurves(const VectorPath& path) {
  for (const auto& e : path.elements()) {
    if (e.type == PathElementType::CubicTo) return true;
  }
  return false;
}

TEST(SelectionHandles, PointsAndHitsAroundTheRectangle) {
  const PlaneRect r{10, 20, 300, 200};
  // The order is part of the contract: index 0 is the top-left corner and the numbering runs along
  // the top, down the right side, back along the bottom and up the left side. Other tests address
  // handles by these numbers.
  const auto h = selectionHandlePoints(r);
  const PlanePoint expected[8] = {{10, 220}, {160, 220}, {310, 220}, {310, 120},
                                  {310, 20}, {160, 20},  {10, 20},   {10, 120}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h[i], expected[i]) << i;
  // An offset of 6 on both axes is about 8.49 pt away diagonally, just within the 8.5 pt reach
  // probed below.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(selectionHandleAtPoint({expected[i].x + 6, expected[i].y - 6}, r), i);
  EXPECT_EQ(selectionHandleAtPoint({10 + 8.5, 220}, r), 0);
  EXPECT_EQ(selectionHandleAtPoint({10 + 8.6, 220}, r), -1);
  EXPECT_EQ(selectionHandleAtPoint({100, 100}, r), -1);
  EXPECT_EQ(selectionHandleAtPoint({2, 2}, {0, 0, 4, 4}), 0);  // overlapping handles: the lowest index
  // An empty rectangle has no handles, even for a point at the origin where all eight would
  // coincide.
  EXPECT_EQ(selectionHandleAtPoint({0, 0}, {}), -1);
}

TEST(SquareDrag, AnchoredAtThePressAndLimitedByTheRoom) {
  // The longer axis gives the side: (100,100) to (40,90) moves 60 and 10, so the square is 60 wide
  // and grows left and down from the press to (40,40).
  struct Case { PlanePoint start, current; PlaneRect expected; } cases[] = {
      {{100, 100}, {150, 130}, {100, 100, 50, 50}},
      {{100, 100}, {40, 90}, {40, 40, 60, 60}},
      {{790, 100}, {850, 200}, {790, 100, 10, 10}},  // 10 pt to the right edge
      {{100, 100}, {101, 100.5}, {100, 100, 1, 0.5}},  // under 2 pt: the plain drag rect
  };
  for (const auto& c : cases) EXPECT_EQ(squareDragRect(c.start, c.current, kView), c.expected);
}

TEST(SquareInHighlight, LargestSquareCentredOnThePointerInsideTheHighlight) {
  const PlaneRect window{0, 0, 300, 100};
  // The side is the shorter edge, 100. Centring on x = 10 would start at -40 and is pushed back to
  // 0; x = 290 would start at 240 and is held at 300 - 100 = 200.
  EXPECT_EQ(squareInHighlightedRect(window, {10, 50}, kView), (PlaneRect{0, 0, 100, 100}));
  EXPECT_EQ(squareInHighlightedRect(window, {150, 50}, kView), (PlaneRect{100, 0, 100, 100}));
  EXPECT_EQ(squareInHighlightedRect(window, {290, 10}, kView), (PlaneRect{200, 0, 100, 100}));
  // The rectangle comes back unchanged, not squared, in three cases: it covers the view to within
  // a fraction of a point, it is too thin, or it lies outside the view.
  EXPECT_EQ(squareInHighlightedRect({0.4, 0, 800, 599.6}, {400, 300}, kView), (PlaneRect{0.4, 0, 800, 599.6}));
  EXPECT_EQ(squareInHighlightedRect({10, 10, 300, 1}, {20, 10}, kView), (PlaneRect{10, 10, 300, 1}));
  EXPECT_EQ(squareInHighlightedRect({900, 900, 30, 30}, {20, 10}, kView), (PlaneRect{900, 900, 30, 30}));
}

TEST(BorderColour, PickedStateThenModeColours) {
  // The picked colour wins over the mode's own: Long is orange when not picked but gets the same
  // yellow as Rect when picked.
  struct Case { CaptureMode mode; bool picked; ChromeColor colour; } cases[] = {
      {CaptureMode::Rect, true, {1.0, 0.88, 0.36, 1}}, {CaptureMode::Long, false, {1.0, 0.5, 0.0, 1}},
      {CaptureMode::Gif, false, {0.8, 0.2, 0.8, 1}},   {CaptureMode::Fixed, false, {0.0, 0.75, 0.45, 1}},
      {CaptureMode::Rect, false, {0.2, 0.6, 1.0, 1}},  {CaptureMode::Whiteboard, false, {0.2, 0.6, 1.0, 1}},
      {CaptureMode::Long, true, {1.0, 0.88, 0.36, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(selectionBorderColor(modeNumber(c.mode), c.picked), c.colour);
}

TEST(ResizeHandles, OnlyForAFreeSelectionInRectangleModes) {
  const PlaneRect sel{10, 10, 100, 100};
  // The flags are filled by position, and each row sets just one of them to show that it alone
  // hides the handles. Reordering the bool fields of ResizeHandleConditions would still compile
  // but would test different conditions.
  struct Case { ResizeHandleConditions c; bool shown; } cases[] = {
      {{0, sel}, true}, {{2, sel}, true}, {{3, sel}, true}, {{5, sel}, true},
      {{1, sel}, false}, {{4, sel}, false}, {{6, sel}, false},
      {{0, {10, 10, 1.9, 100}}, false},
      {{0, sel, true}, false}, {{0, sel, false, true}, false}, {{0, sel, false, false, true}, false},
      {{0, sel, false, false, false, true}, false}, {{0, sel, false, false, false, false, true}, false},
      {{0, sel, false, false, false, false, false, true}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shouldShowResizeHandles(cases[i].c), cases[i].shown) << i;
}

TEST(Chrome, NoSelectionDimsTheWholeViewWithoutABorder) {
  // A single subpath means the dimming covers the view with no hole. The whiteboard keeps the
  // overlay but with an alpha of 0.
  const SelectionChrome chrome = buildSelectionChrome(chromeInput(CaptureMode::Rect));
  EXPECT_EQ(subpathCount(chrome.dimPath), 1u);
  EXPECT_TRUE(chrome.borderPath.isEmpty());
  EXPECT_TRUE(chrome.handlePath.isEmpty());
  EXPECT_EQ(chrome.dimAlpha, 0.4);
  EXPECT_EQ(buildSelectionChrome(chromeInput(CaptureMode::Whiteboard)).dimAlpha, 0.0);
}

TEST(Chrome, SelectionCutsAHoleAndShowsEightSquareHandles) {
  // The selection spans x 100 to 400 and y 100 to 300, so the right edge starts at its top corner
  // (400, 300).
  SelectionChromeInput in = chromeInput(CaptureMode::Rect, {100, 100, 300, 200});
  in.selectedEdge = 3;
  SelectionChrome chrome = buildSelectionChrome(in);
  EXPECT_EQ(subpathCount(chrome.dimPath), 2u);
  EXPECT_FALSE(chrome.borderPath.isEmpty());
  EXPECT_EQ(subpathCount(chrome.handlePath), 8u);
  EXPECT_EQ(chrome.selectedEdgePath.elements()[0].points[0], (PlanePoint{400, 300}));
  // The picked edge's handle is the picked handle: right edge, handle 3 at (400, 200).
  ASSERT_FALSE(chrome.selectedHandlePath.isEmpty());
  // Handle squares have a half side of 3.5: 400 - 3.5 = 396.5 and 200 - 3.5 = 196.5.
  EXPECT_EQ(chrome.selectedHandlePath.controlPointBounds()->minX, 396.5);
  EXPECT_EQ(chrome.selectedHandlePath.controlPointBounds()->minY, 196.5);

  // During an adjustment the active handle takes over from the one belonging to the picked edge,
  // although selectedEdge is still 3. Handle 0 sits at y = 300, so its square starts at 296.5.
  in.isAdjustingSelection = true;
  in.activeHandle = 0;
  chrome = buildSelectionChrome(in);
  EXPECT_EQ(chrome.selectedHandlePath.controlPointBounds()->minY, 296.5);

  in.shellStyle = 3;  // a device frame hides border, edge and handles but keeps the dimming
  chrome = buildSelectionChrome(in);
  EXPECT_FALSE(chrome.borderVisible);
  EXPECT_TRUE(chrome.borderPath.isEmpty());
  EXPECT_TRUE(chrome.handlePath.isEmpty());
  EXPECT_TRUE(chrome.selectedEdgePath.isEmpty());
  EXPECT_EQ(subpathCount(chrome.dimPath), 2u);

  // The shell style is reset first so that the empty border is caused by the pinned artifact
  // alone; unlike a device frame, this state drops the dimming too.
  in.shellStyle = 0;
  in.editingPinnedArtifact = true;
  chrome = buildSelectionChrome(in);
  EXPECT_TRUE(chrome.everythingHidden);
  EXPECT_TRUE(chrome.dimPath.isEmpty());
  EXPECT_TRUE(chrome.borderPath.isEmpty());
}

TEST(Chrome, AnOpenFreehandPathIsOutlinedButCutsNoHole) {
  // The irregular path is stored with y growing downwards, so its first point (100, 100) is
  // reported at y = 600 - 100 = 500.
  SelectionChromeInput in = chromeInput(CaptureMode::Irregular);
  in.shape.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  VectorPath path;
  path.moveTo({100, 100});
  path.lineTo({200, 100});
  path.lineTo({150, 200});
  in.shape.irregularPath = path;
  SelectionChrome chrome = buildSelectionChrome(in);
  EXPECT_FALSE(chrome.borderPath.isEmpty());
  EXPECT_EQ(chrome.borderPath.elements()[0].points[0], (PlanePoint{100, 500}));  // back in view points
  EXPECT_EQ(subpathCount(chrome.dimPath), 1u);
  // The hole is expected once the path has its closing element and the closed flag is set as well;
  // the test changes both together.
  in.shape.irregularPath->closeSubpath();
  in.shape.irregularPathClosed = true;
  chrome = buildSelectionChrome(in);
  EXPECT_EQ(subpathCount(chrome.dimPath), 2u);
}

TEST(Chrome, FixedModeDragShowsASquareWithoutRadiiAndVertexDotsAfterwards) {
  // The drag moves 200 across and 60 up, so the side would be 200, but only 100 pt remain to the
  // right edge. The square becomes x 700 to 800 and y 100 to 200, and the stored radii of 20 are
  // ignored while dragging.
  SelectionChromeInput in = chromeInput(CaptureMode::Fixed);
  in.shape.cornerRadii = {20, 20, 20, 20};
  in.shape.isDragging = true;
  in.startPoint = {700, 100};
  in.currentPoint = {900, 160};
  SelectionChrome chrome = buildSelectionChrome(in);
  ASSERT_FALSE(chrome.borderPath.isEmpty());
  EXPECT_FALSE(hasCurves(chrome.borderPath));
  const auto box = chrome.borderPath.controlPointBounds();
  EXPECT_EQ(box->minX, 700);
  EXPECT_EQ(box->maxX, 800);  // bounded by the view's right edge
  EXPECT_EQ(box->maxY, 200);

  SelectionChromeInput pentagon = chromeInput(CaptureMode::Fixed, {100, 100, 200, 200});
  pentagon.shape.fixedPolygonSides = 5;
  pentagon.hoveredCornerIndex = 2;
  chrome = buildSelectionChrome(pentagon);
  EXPECT_EQ(subpathCount(chrome.handlePath), 5u);  // one dot per vertex, no squares
  EXPECT_TRUE(hasCurves(chrome.handlePath));
  EXPECT_FALSE(chrome.hoverRingPath.isEmpty());
  // Valid vertex indices of a pentagon are 0 to 4, so 5 gives no ring. The next check goes back to
  // the valid index 2, so that only the delayed capture can be hiding it.
  pentagon.hoveredCornerIndex = 5;
  EXPECT_TRUE(buildSelectionChrome(pentagon).hoverRingPath.isEmpty());
  pentagon.hoveredCornerIndex = 2;
  pentagon.delayCaptureActive = true;
  EXPECT_TRUE(buildSelectionChrome(pentagon).hoverRingPath.isEmpty());
}

TEST(Chrome, TinyDragsAndHighlightsDrawNothing) {
  SelectionChromeInput in = chromeInput(CaptureMode::Rect);
  // With no selection the highlighted rectangle supplies the border, but one that is only 1 pt
  // wide is treated as nothing.
  in.highlightedRect = {10, 10, 1, 300};
  EXPECT_TRUE(buildSelectionChrome(in).borderPath.isEmpty());
  in.highlightedRect = {10, 10, 100, 300};
  EXPECT_FALSE(buildSelectionChrome(in).borderPath.isEmpty());
  EXPECT_TRUE(buildSelectionChrome(in).handlePath.isEmpty());  // a highlight has no handles
}

TEST(CanvasFrame, SelectionGrownBy16AndSnappedToDevicePixels) {
  SelectionChromeInput in = chromeInput(CaptureMode::Rect, {10.3, 20, 100, 50});
  in.backingScale = 2;
  EXPECT_TRUE(annotationCanvasFrame(in).isEmpty());  // nothing to draw
  in.hasCanvasContent = true;
  // Growing 10.3 by 16 gives -5.7, which at two pixels per point is -11.4 and rounds down to -12
  // pixels, or -6 pt. The low edges round outwards to the left and the high edges to the right, so
  // no content is cut off.
  const PlaneRect frame = annotationCanvasFrame(in);
  EXPECT_EQ(frame.x, -6.0);
  EXPECT_EQ(frame.y, 4.0);
  EXPECT_EQ(frame.x + frame.width, 126.5);  // ceil(2 × 126.3) / 2
  in.backingScale = 0.5;  // counts as 1
  EXPECT_EQ(annotationCanvasFrame(in).x, -6.0);
  // With a whiteboard viewport the frame comes from the view instead of the selection: 800 x 600
  // at scale 2 is 400 x 300, grown by 16 on each side.
  in.whiteboard = annotation::WhiteboardViewport{};
  in.whiteboard->scale = 2;
  EXPECT_EQ(annotationCanvasFrame(in), (PlaneRect{-16, -16, 432, 332}));
}

TEST(Readout, RoundedSizeLeftAlignedAboveTheSelection) {
  SelectionChromeInput in = chromeInput(CaptureMode::Rect, {100, 100, 100.4, 49.6});
  const SelectionReadout readout = selectionReadoutContent(in);
  ASSERT_TRUE(readout.visible);
  EXPECT_EQ(readout.width, 100);
  EXPECT_EQ(readout.height, 50);
  EXPECT_FALSE(readout.manualEndText);
  // The text width is rounded up to 62 and padded by 18, giving the 80 pt box.
  const auto frame = selectionReadoutFrame(61.2, readout.selection, {800, 600}, false);
  ASSERT_TRUE(frame);
  expectRectNear(*frame, {100, 155.6, 80, 24});  // 6 pt above the top edge at 149.6
}

TEST(Readout, PlacementTable) {
  // A box 24 high needs 30 pt including its gap. In the first row the selection ends at 600, so
  // the box goes inside at 600 - 30 = 570; the right limit is 800 - 6 - 80 = 714.
  struct Case { PlaneRect selection; bool scrolling; PlaneRect expected; } cases[] = {
      {{100, 400, 200, 200}, false, {100, 570, 80, 24}},   // touches the top: inside, 6 pt below it
      {{-50, 100, 200, 100}, false, {6, 206, 80, 24}},     // never left of 6
      {{780, 100, 20, 100}, false, {714, 206, 80, 24}},    // never past the right margin
      {{100, 100, 200, 100}, true, {100, 70, 80, 24}},     // scrolling: 6 pt below
      {{100, 10, 200, 100}, true, {100, 116, 80, 24}},     // no room below: above instead
  };
  for (const auto& c : cases) {
    const auto frame = selectionReadoutFrame(62, c.selection, {800, 600}, c.scrolling);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, c.expected) << c.selection.x << "," << c.selection.y;
  }
  // A view too low for the readout yields no frame at all, so callers have to check the optional.
  EXPECT_FALSE(selectionReadoutFrame(62, {0, 0, 10, 10}, {800, 11}, false));
  // Overlong text is cut to the view width less a 6 pt margin on both sides: 100 - 12 = 88.
  EXPECT_EQ(selectionReadoutFrame(1000, {0, 0, 10, 10}, {100, 100}, false)->width, 88);
}

TEST(Readout, HiddenWhereNoSizeIsShown) {
  SelectionChromeInput in = chromeInput(CaptureMode::Rect, {100, 100, 100, 100});
  in.delayCaptureActive = true;
  EXPECT_FALSE(selectionReadoutContent(in).visible);
  EXPECT_FALSE(selectionReadoutContent(chromeInput(CaptureMode::Irregular, {100, 100, 100, 100})).visible);
  EXPECT_FALSE(selectionReadoutContent(chromeInput(CaptureMode::Rect, {100, 100, 1.5, 100})).visible);
  // Without a selection, the size of the highlighted rectangle is reported instead.
  SelectionChromeInput highlight = chromeInput(CaptureMode::Rect);
  highlight.highlightedRect = {5, 5, 40, 30};
  EXPECT_EQ(selectionReadoutContent(highlight).width, 40);
  SelectionChromeInput board = chromeInput(CaptureMode::Whiteboard, {0, 0, 800, 600});
  board.whiteboard = annotation::WhiteboardViewport{};
  EXPECT_FALSE(selectionReadoutContent(board).visible);
  SelectionChromeInput scrolling = chromeInput(CaptureMode::Long, {100, 100, 100, 100});
  scrolling.longCaptureActive = true;
  EXPECT_TRUE(selectionReadoutContent(scrolling).manualEndText);
}

TEST(ToolbarPlacement, BelowTheSelectionRightAlignedAndClampedIntoTheVisibleFrame) {
  // The toolbar's right edge follows the selection's: 600 - 400 = 200, and its bottom is 400 - 10
  // - 40 = 350. The second row would land at y = 0 and is lifted to the visible bottom, 40. On the
  // whiteboard it is centred, (1440 - 400) / 2 = 520, and sits 10 above the bottom.
  const PlaneRect visible{0, 40, 1440, 860};
  struct Case { PlaneRect selection; bool whiteboard; PlaneRect expected; } cases[] = {
      {{100, 400, 500, 300}, false, {200, 350, 400, 40}},
      {{100, 50, 500, 300}, false, {200, 40, 400, 40}},     // no room below: over the selection
      {{-100, 400, 200, 300}, false, {0, 350, 400, 40}},
      {{1300, 400, 200, 300}, false, {1040, 350, 400, 40}},
      {{100, 400, 500, 300}, true, {520, 50, 400, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toolbarFrameForSelection({400, 40}, c.selection, visible, c.whiteboard), c.expected);
  }
  EXPECT_EQ(capturePanelModeForCaptureMode(3), 1);
  EXPECT_EQ(capturePanelModeForCaptureMode(5), 2);
  EXPECT_EQ(capturePanelModeForCaptureMode(2), 0);
}

}  // namespace
}  // namespace selection_chrome_test
}  // namespace vex::capture
