/*
 * Decides which interaction a pointer release ends, and turns the end of a selection drag into a
 * final shape and a next step. The caller owns the flags and acts on the returned route or
 * follow-up; nothing here clears a flag or opens a panel. The freehand functions share the path in
 * SelectionShape and need the order begin, extend, finish: view points are flipped to top-left
 * coordinates going in, and the finished box is flipped back.
 */
#include "capture/selection/selection_release.h"

#include <cmath>

#include "annotation/hit_testing/whiteboard_viewport.h"
#include "capture/selection/selection_chrome.h"

namespace vex::capture {

// The order of the tests is the priority: with isAnnotating and isDragging both set, the release
// goes to Annotation. Idle values differ by field: 0 is idle for the text and arrow handles, but
// is an active frame corner, whose idle value is -1.
ReleaseRoute releaseRouteForState(const ReleaseState& s) {
  if (s.delayCaptureActive && !s.isAdjustingSelection) return ReleaseRoute::Ignored;
  if (s.ocrTextSelecting) return ReleaseRoute::OcrTextSelection;
  if (s.activeTextHandle != 0) return ReleaseRoute::TextInteraction;
  if (s.activeArrowHandle >= 1 && s.activeArrowHandle <= 3) return ReleaseRoute::ArrowInteraction;
  if (s.activeLineAnchorIndex != annotation::kNoIndex) return ReleaseRoute::LineInteraction;
  if (s.frameRotating) return ReleaseRoute::FrameRotation;
  if (s.activeFrameCorner != -1 || s.frameMoving) return ReleaseRoute::FrameInteraction;
  if (s.isDraggingPenAnchor) return ReleaseRoute::PenAnchorDrag;
  if (s.lineDrawing) return ReleaseRoute::LineDrawing;
  if (s.isAnnotating) return ReleaseRoute::Annotation;
  if (s.draggingWhiteboardSource) return ReleaseRoute::WhiteboardSourceDrag;
  if (s.isAdjustingSelection) return ReleaseRoute::SelectionAdjustment;
  if (s.isDragging) return ReleaseRoute::SelectionDrag;
  return ReleaseRoute::Nothing;
}

// Handle 3 gives selectedEdge 3 and leaves selectedCorner at -1; a handle such as 8 leaves every
// default.
AdjustmentEnd adjustmentEndForHandle(int64_t h) {
  AdjustmentEnd end;
  end.selectionSelected = h == kSelectionMoveHandle;
  if (h == 1 || h == 3 || h == 5 || h == 7) end.selectedEdge = h;
  if (h == 0 || h == 2 || h == 4 || h == 6) end.selectedCorner = h;
  end.updatesColorHud = (h >= 0 && h <= 7) || h == kSelectionMoveHandle;
  return end;
}

void beginIrregularSelectionPath(SelectionShape& shape, double viewHeight, PlanePoint startPoint) {
  VectorPath path;
  path.moveTo(flipPointToTopLeft(startPoint, viewHeight));
  shape.irregularPath = std::move(path);
  shape.irregularPathClosed = false;
  shape.irregularAnchorPoints.clear();
}

void extendFreehandPath(SelectionShape& shape, double viewHeight, PlanePoint currentPoint) {
  // A point that is not finite is skipped, since a single one would make
  // createDisplayIrregularPath reject the whole path.
  if (!shape.irregularPath || !annotation::isFinitePoint(currentPoint)) return;
  shape.irregularPath->lineTo(flipPointToTopLeft(currentPoint, viewHeight));
}

bool finishFreehandPath(SelectionShape& shape, double viewHeight) {
  if (shape.irregularPath) {
    // Closing only when the last element is not already a Close keeps a repeated call from adding
    // a second one.
    if (shape.irregularPath->elements().empty() ||
        shape.irregularPath->elements().back().type != annotation::PathElementType::Close) {
      shape.irregularPath->closeSubpath();
    }
    shape.irregularPathClosed = true;
    if (pathIsClosedNonDegenerate(*shape.irregularPath)) {
      // The path's box is the selection, as the pen path's anchors give theirs:
      // the toolbar, the output size and the clip all read it.
      if (const auto box = shape.irregularPath->controlPointBounds()) {
        // The box's maxY is its lower edge on screen, so it becomes the rect's origin: with a view
        // height of 100, y 20..50 gives y 50 and height 30.
        const PlaneRect bounds{box->minX, viewHeight - box->maxY, box->maxX - box->minX, box->maxY - box->minY};
        if (selectionRectIsUsable(bounds)) {
          shape.selectedRect = bounds;
          return true;
        }
      }
    }
  }
  // Every failure ends here, and the emptied rect makes followUpForNewSelection answer None.
  shape.irregularPath.reset();
  shape.irregularPathClosed = false;
  shape.selectedRect = {};
  return false;
}

PlaneRect selectionRectForDragEnd(const SelectionShapeState& state, PlanePoint startPoint, PlanePoint currentPoint,
                                  const PlaneRect& highlightedRect, PlanePoint releasePoint) {
  const PlaneRect bounds = selectionViewBounds(state);
  const bool fixed = state.currentMode == modeNumber(CaptureMode::Fixed);
  const PlaneRect dragged = fixed ? squareDragRect(startPoint, currentPoint, bounds)
                                  : annotation::rectSpannedByPoints(startPoint, currentPoint);
  PlaneRect candidate = dragged;
  // A move of (4, 4) is a click, (6, 0) is a drag. A click with no highlighted rect keeps the tiny
  // dragged one.
  const bool click = std::abs(currentPoint.x - startPoint.x) < kClickMovementLimit &&
                     std::abs(currentPoint.y - startPoint.y) < kClickMovementLimit;
  if (click && !highlightedRect.isEmpty()) {
    candidate = fixed ? squareInHighlightedRect(highlightedRect, releasePoint, bounds) : highlightedRect;
  }
  return annotation::clampRectIntoBounds(candidate, bounds);
}

SelectionFollowUp followUpForNewSelection(int64_t mode, const PlaneRect& selection, bool whiteboardConfigured) {
  if (!selectionRectIsUsable(selection)) return SelectionFollowUp::None;
  if (mode == modeNumber(CaptureMode::Whiteboard)) {
    return whiteboardConfigured ? SelectionFollowUp::None : SelectionFollowUp::ConfigureWhiteboard;
  }
  if (mode == modeNumber(CaptureMode::Long) || mode == modeNumber(CaptureMode::Gif) ||
      mode == modeNumber(CaptureMode::Delay)) {
    return SelectionFollowUp::ShowCapturePanel;
  }
  return SelectionFollowUp::CompleteSelection;
}

}  // namespace vex::capture
