#include "capture/selection/pen_path_selection.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool withinRadius(PlanePoint a, PlanePoint b, double radius) {
  return annotation::squaredDistance(a, b) <= radius * radius;
}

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

PlanePoint clampPointToRect(PlanePoint point, const PlaneRect& rect) {
  const double x = std::isfinite(point.x) ? point.x : rect.minX();
  const double y = std::isfinite(point.y) ? point.y : rect.minY();
  return {std::clamp(x, rect.minX(), rect.maxX()), std::clamp(y, rect.minY(), rect.maxY())};
}

int64_t penAnchorIndexAtPoint(const SelectionShapeState& state, PlanePoint viewPoint) {
  if (!isPenPathMode(state)) return -1;
  const auto& anchors = state.irregularAnchorPoints;
  for (size_t i = anchors.size(); i-- > 0;) {
    if (withinRadius(anchors[i], viewPoint, kPenAnchorHitRadius)) return static_cast<int64_t>(i);
  }
  return -1;
}

void rebuildPenIrregularPath(SelectionShapeState& state) {
  state.irregularPath.reset();
  if (state.irregularAnchorPoints.empty()) return;
  VectorPath path;
  for (const auto& anchor : state.irregularAnchorPoints) {
    const PlanePoint p = flipPointToTopLeft(anchor, state.viewHeight);
    if (path.isEmpty()) path.moveTo(p); else path.lineTo(p);
  }
  if (state.irregularPathClosed) path.closeSubpath();
  state.irregularPath = std::move(path);
}

void updateClosedPenSelection(SelectionShapeState& state) {
  if (isPenPathMode(state) && state.irregularPathClosed && state.irregularAnchorPoints.size() > 2) {
    const PlaneRect box = anchorBounds(state.irregularAnchorPoints);
    state.selectedRect = selectionRectIsUsable(box) ? box : PlaneRect{};
  } else {
    state.selectedRect = {};
  }
}

PenPathOutcome closePenPath(SelectionShapeState& state) {
  if (state.irregularAnchorPoints.size() < kPenMinimumClosedAnchors) return PenPathOutcome::Unchanged;
  state.irregularPathClosed = true;
  rebuildPenIrregularPath(state);
  if (state.irregularPath && pathIsClosedNonDegenerate(*state.irregularPath)) {
    updateClosedPenSelection(state);
    clampCornerRadiiForCurrentShape(state);
    // A polygon under 2 × 2 pt stays closed on screen but never reaches the output.
    return selectionRectIsUsable(state.selectedRect) ? PenPathOutcome::Closed : PenPathOutcome::ClosedTooSmall;
  }
  state.irregularPathClosed = false;
  state.selectedRect = {};
  rebuildPenIrregularPath(state);
  return PenPathOutcome::CloseRefused;
}

PenPathOutcome handlePenPathClickAtPoint(SelectionShapeState& state, PenAnchorDrag& drag, PlanePoint viewPoint,
                                         int64_t clickCount) {
  if (!isPenPathMode(state)) return PenPathOutcome::NotHandled;
  const PlanePoint p = clampPointToRect(viewPoint, selectionViewBounds(state));
  auto& anchors = state.irregularAnchorPoints;

  // The second click of a double-click, whose first click set the last anchor.
  if (!state.irregularPathClosed && anchors.size() >= kPenMinimumClosedAnchors && clickCount >= 2) {
    return closePenPath(state);
  }
  if (const int64_t index = penAnchorIndexAtPoint(state, p); index >= 0) {
    drag.isDraggingPenAnchor = true;
    drag.activePenAnchorIndex = index;
    drag.penAnchorMouseDownPoint = p;
    return PenPathOutcome::AnchorGrabbed;
  }
  if (state.irregularPathClosed) return PenPathOutcome::NotHandled;

  const bool first = anchors.empty();
  state.selectedRect = {};
  anchors.push_back(p);
  state.cornerRadii.push_back(0.0);
  rebuildPenIrregularPath(state);
  return first ? PenPathOutcome::FirstAnchorAdded : PenPathOutcome::AnchorAdded;
}

bool setPenAnchorAtIndex(SelectionShapeState& state, int64_t index, PlanePoint viewPoint) {
  if (index < 0 || static_cast<size_t>(index) >= state.irregularAnchorPoints.size()) return false;
  state.irregularAnchorPoints[static_cast<size_t>(index)] = clampPointToRect(viewPoint, selectionViewBounds(state));
  rebuildPenIrregularPath(state);
  if (state.irregularPathClosed) {
    updateClosedPenSelection(state);
    clampCornerRadiiForCurrentShape(state);
  }
  return true;
}

PenPathOutcome finishPenAnchorDrag(SelectionShapeState& state, PenAnchorDrag& drag, PlanePoint releasePoint) {
  const int64_t index = drag.activePenAnchorIndex;
  const bool closes = index == 0 && !state.irregularPathClosed &&
                      withinRadius(releasePoint, drag.penAnchorMouseDownPoint, kPenCloseClickTolerance) &&
                      state.irregularAnchorPoints.size() > 2;
  drag = PenAnchorDrag{};
  if (closes) return closePenPath(state);
  setPenAnchorAtIndex(state, index, releasePoint);
  return PenPathOutcome::AnchorMoved;
}

bool undoPenPathAnchor(SelectionShapeState& state) {
  if (!isPenPathMode(state) || state.irregularAnchorPoints.empty()) return false;
  state.irregularPathClosed = false;
  state.irregularAnchorPoints.pop_back();
  if (!state.cornerRadii.empty()) state.cornerRadii.pop_back();
  rebuildPenIrregularPath(state);
  state.selectedRect = {};
  return true;
}

void resetPenPath(SelectionShapeState& state) {
  state.irregularAnchorPoints.clear();
  state.irregularPath.reset();
  state.irregularPathClosed = false;
}

}  // namespace vex::capture
