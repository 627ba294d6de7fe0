/*
 * Edits the anchor list of a selection shape and derives the rest from it: the drawable path is
 * rebuilt after each anchor change, and the selected rectangle is filled only while the path is
 * closed. A press either closes the path, grabs an anchor or appends one; the release of a grabbed
 * anchor then closes the path or moves the anchor. Both ways of closing go through closePenPath,
 * which reopens the path if the polygon is degenerate. Anchors stay in the view's bottom-up
 * coordinates, while the path is stored top-down.
 */
#include "capture/selection/pen_path_selection.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool withinRadius(PlanePoint a, PlanePoint b, double radius) {
  return annotation::squaredDistance(a, b) <= radius * radius;
}

// Needs at least one anchor, because it starts from front().
PlaneRect anchorBounds(const std::vector<PlanePoint>& anchors) {
  double x0 = anchors.front().x, x1 = x0, y0 = anchors.front().y, y1 = y0;
  for (const auto& p : anchors) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// A coordinate that is not finite goes to the minimum edge, even for +infinity, because std::clamp
// would let NaN through into the anchors.
PlanePoint clampPointToRect(PlanePoint point, const PlaneRect& rect) {
  const double x = std::isfinite(point.x) ? point.x : rect.minX();
  const double y = std::isfinite(point.y) ? point.y : rect.minY();
  return {std::clamp(x, rect.minX(), rect.maxX()), std::clamp(y, rect.minY(), rect.maxY())};
}

int64_t penAnchorIndexAtPoint(const SelectionShape& shape, PlanePoint viewPoint) {
  if (!isPenPathMode(shape)) return -1;
  const auto& anchors = shape.irregularAnchorPoints;
  // Counts down from the newest anchor; testing before the decrement keeps the unsigned index from
  // wrapping at 0.
  for (size_t i = anchors.size(); i-- > 0;) {
    if (withinRadius(anchors[i], viewPoint, kPenAnchorHitRadius)) return static_cast<int64_t>(i);
  }
  return -1;
}

void rebuildPenIrregularPath(SelectionShape& shape, double viewHeight) {
  shape.irregularPath.reset();
  if (shape.irregularAnchorPoints.empty()) return;
  VectorPath path;
  for (const auto& anchor : shape.irregularAnchorPoints) {
    const PlanePoint p = flipPointToTopLeft(anchor, viewHeight);
    if (path.isEmpty()) path.moveTo(p); else path.lineTo(p);
  }
  if (shape.irregularPathClosed) path.closeSubpath();
  shape.irregularPath = std::move(path);
}

void updateClosedPenSelection(SelectionShape& shape) {
  if (isPenPathMode(shape) && shape.irregularPathClosed && shape.irregularAnchorPoints.size() > 2) {
    const PlaneRect box = anchorBounds(shape.irregularAnchorPoints);
    // The selection is the bounding box of the anchors: (10,10), (50,10), (30,40) give origin
    // 10,10 and size 40 × 30.
    shape.selectedRect = selectionRectIsUsable(box) ? box : PlaneRect{};
  } else {
    shape.selectedRect = {};
  }
}

PenPathOutcome closePenPath(SelectionShape& shape, const SelectionViewFrame& view) {
  if (shape.irregularAnchorPoints.size() < kPenMinimumClosedAnchors) return PenPathOutcome::Unchanged;
  // Must be set before the rebuild, which reads it to close the subpath that the next check
  // examines.
  shape.irregularPathClosed = true;
  rebuildPenIrregularPath(shape, view.viewHeight);
  if (shape.irregularPath && pathIsClosedNonDegenerate(*shape.irregularPath)) {
    updateClosedPenSelection(shape);
    clampCornerRadiiForCurrentShape(shape, view);
    // A polygon under 2 × 2 pt stays closed on screen but never reaches the output.
    return selectionRectIsUsable(shape.selectedRect) ? PenPathOutcome::Closed : PenPathOutcome::ClosedTooSmall;
  }
  // Rolls the attempt back but keeps the anchors. The second rebuild is needed because the first
  // one already closed the subpath.
  shape.irregularPathClosed = false;
  shape.selectedRect = {};
  rebuildPenIrregularPath(shape, view.viewHeight);
  return PenPathOutcome::CloseRefused;
}

PenPathOutcome handlePenPathClickAtPoint(SelectionShape& shape, const SelectionViewFrame& view, PenAnchorDrag& drag,
                                         PlanePoint viewPoint, int64_t clickCount) {
  if (!isPenPathMode(shape)) return PenPathOutcome::NotHandled;
  const PlanePoint p = clampPointToRect(viewPoint, selectionViewBounds(view));
  auto& anchors = shape.irregularAnchorPoints;

  // The second click of a double-click, whose first click set the last anchor.
  if (!shape.irregularPathClosed && anchors.size() >= kPenMinimumClosedAnchors && clickCount >= 2) {
    return closePenPath(shape, view);
  }
  // Also runs on a closed path, so its anchors stay draggable. On an open path a press on the
  // first anchor only grabs it; the release decides about closing.
  if (const int64_t index = penAnchorIndexAtPoint(shape, p); index >= 0) {
    drag.isDraggingPenAnchor = true;
    drag.activePenAnchorIndex = index;
    drag.penAnchorMouseDownPoint = p;
    return PenPathOutcome::AnchorGrabbed;
  }
  if (shape.irregularPathClosed) return PenPathOutcome::NotHandled;

  const bool first = anchors.empty();
  shape.selectedRect = {};
  anchors.push_back(p);
  // One radius is added per anchor, and undoPenPathAnchor removes both together, so the indices
  // stay in step.
  shape.cornerRadii.push_back(0.0);
  rebuildPenIrregularPath(shape, view.viewHeight);
  return first ? PenPathOutcome::FirstAnchorAdded : PenPathOutcome::AnchorAdded;
}

bool setPenAnchorAtIndex(SelectionShape& shape, const SelectionViewFrame& view, int64_t index, PlanePoint viewPoint) {
  if (index < 0 || static_cast<size_t>(index) >= shape.irregularAnchorPoints.size()) return false;
  shape.irregularAnchorPoints[static_cast<size_t>(index)] = clampPointToRect(viewPoint, selectionViewBounds(view));
  rebuildPenIrregularPath(shape, view.viewHeight);
  if (shape.irregularPathClosed) {
    updateClosedPenSelection(shape);
    clampCornerRadiiForCurrentShape(shape, view);
  }
  return true;
}

PenPathOutcome finishPenAnchorDrag(SelectionShape& shape, const SelectionViewFrame& view, PenAnchorDrag& drag,
                                   PlanePoint releasePoint) {
  const int64_t index = drag.activePenAnchorIndex;
  // Worked out before the drag is cleared, since it reads the press point. The distance runs from
  // press to release, not to the anchor, so an off-centre click still closes the path.
  const bool closes = index == 0 && !shape.irregularPathClosed &&
                      withinRadius(releasePoint, drag.penAnchorMouseDownPoint, kPenCloseClickTolerance) &&
                      shape.irregularAnchorPoints.size() > 2;
  drag = PenAnchorDrag{};
  if (closes) return closePenPath(shape, view);
  // An index outside the list changes nothing, though the outcome is still AnchorMoved.
  setPenAnchorAtIndex(shape, view, index, releasePoint);
  return PenPathOutcome::AnchorMoved;
}

bool undoPenPathAnchor(SelectionShape& shape, double viewHeight) {
  if (!isPenPathMode(shape) || shape.irregularAnchorPoints.empty()) return false;
  shape.irregularPathClosed = false;
  shape.irregularAnchorPoints.pop_back();
  if (!shape.cornerRadii.empty()) shape.cornerRadii.pop_back();
  rebuildPenIrregularPath(shape, viewHeight);
  shape.selectedRect = {};
  return true;
}

// Leaves selectedRect and cornerRadii untouched; a caller that starts afresh has to handle those
// itself.
void resetPenPath(SelectionShape& shape) {
  shape.irregularAnchorPoints.clear();
  shape.irregularPath.reset();
  shape.irregularPathClosed = false;
}

}  // namespace vex::capture
