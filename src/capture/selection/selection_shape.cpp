/*
 * Turns the stored selection state into closed paths for the screen and for the output bitmap, and
 * answers hit tests from the same shapes. The irregular path is kept in top-left coordinates, so
 * createDisplayIrregularPath validates and rounds it there, and the view and output builders each
 * flip it afterwards. cornerVertices defines the order that cornerRadii follows; hit testing and
 * radius clamping both go through it, so an index found by one is valid for the other.
 */
#include "capture/selection/selection_shape.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool isRoundedRectMode(int64_t mode) {
  return mode == modeNumber(CaptureMode::Rect) || mode == modeNumber(CaptureMode::Gif) ||
         mode == modeNumber(CaptureMode::Delay);
}

bool pathIsFinite(const VectorPath& path) {
  for (const auto& e : path.elements()) {
    for (int i = 0; i < e.pointCount(); ++i) {
      if (!annotation::isFinitePoint(e.points[static_cast<size_t>(i)])) return false;
    }
  }
  return true;
}

bool penPathHasClosedPolygon(const SelectionShape& shape) {
  return isPenPathMode(shape) && shape.irregularPathClosed && shape.irregularAnchorPoints.size() > 2;
}

}  // namespace

bool isPenPathMode(const SelectionShape& shape) {
  return shape.currentMode == modeNumber(CaptureMode::Irregular) &&
         shape.irregularMode == static_cast<int64_t>(IrregularMode::PenPath);
}

PlaneRect selectionViewBounds(const SelectionViewFrame& view) { return {0, 0, view.viewWidth, view.viewHeight}; }

// An open path passes through unchanged, so a path still being drawn can be shown; the area test
// applies only once it is closed.
std::optional<VectorPath> createDisplayIrregularPath(const SelectionShapeState& state) {
  if (!state.irregularPath || state.irregularPath->isEmpty()) return std::nullopt;
  // A stored path with a point that is not a number draws and clips nothing sensible.
  if (!pathIsFinite(*state.irregularPath)) return std::nullopt;
  if (state.irregularPathClosed && !pathIsClosedNonDegenerate(*state.irregularPath)) return std::nullopt;
  if (isPenPathMode(state) && state.irregularPathClosed && state.irregularAnchorPoints.size() > 2) {
    std::vector<PlanePoint> flipped;
    flipped.reserve(state.irregularAnchorPoints.size());
    // Flipping keeps the anchor order, so radius i still belongs to anchor i.
    for (const auto& anchor : state.irregularAnchorPoints) flipped.push_back(flipPointToTopLeft(anchor, state.viewHeight));
    // When the anchors give no rounded polygon, for instance because all lie on one line, the
    // stored path is used instead.
    if (auto rounded = createRoundedPolygonPath(flipped, state.cornerRadii)) return rounded;
  }
  return *state.irregularPath;
}

std::optional<VectorPath> createSelectionPathInViewCoordinates(const SelectionShapeState& state) {
  if (!selectionRectIsUsable(state.selectedRect)) return std::nullopt;
  const int64_t mode = state.currentMode;
  if (mode == modeNumber(CaptureMode::Irregular)) {
    auto display = createDisplayIrregularPath(state);
    if (!display) return std::nullopt;
    return flipPathVertically(*display, state.viewHeight);
  }
  if (mode == modeNumber(CaptureMode::Fixed)) {
    // Clamping before the cast keeps a huge 64-bit count from wrapping into a valid int:
    // 4294967300 would become 4. Both limits lie outside 3..64, so a bad count stays bad.
    return createRegularPolygonPath(static_cast<int>(std::clamp<int64_t>(state.fixedPolygonSides, -1, 1000)),
                                    state.cornerRadii, state.selectedRect);
  }
  if (isRoundedRectMode(mode)) {
    const auto corners = rectCornerVertices(state.selectedRect.standardized());
    return createRoundedPolygonPath(corners, state.cornerRadii);
  }
  // The remaining modes get a plain rectangle, and cornerRadii is not read.
  const PlaneRect r = state.selectedRect.standardized();
  VectorPath path;
  for (const auto& corner : rectCornerVertices(r)) {
    if (path.isEmpty()) path.moveTo(corner); else path.lineTo(corner);
  }
  path.closeSubpath();
  return path;
}

std::optional<VectorPath> createOutputSelectionPath(const SelectionShapeState& state, uint32_t width,
                                                    uint32_t height) {
  // During a GIF export the rect and radii come from the frozen copies, while mode, side count and
  // irregular path are still read from the shape.
  const PlaneRect selection = (state.gifExportActive ? state.gifExportSelectedRect : state.selectedRect).standardized();
  const std::vector<double>& radii = state.gifExportActive ? state.gifExportCornerRadii : state.cornerRadii;
  if (width == 0 || height == 0 || !selectionRectIsUsable(selection)) return std::nullopt;

  const double w = width, h = height;
  // Radii take the smaller of the two scales so that they stay a single number per corner: a 200 ×
  // 100 selection in a 400 × 300 bitmap scales by 2 and 3, so a radius of 10 becomes 20.
  double k = std::min(w / selection.width, h / selection.height);
  if (!std::isfinite(k) || k <= 0) k = 1.0;
  std::vector<double> scaledRadii;
  scaledRadii.reserve(radii.size());
  for (double r : radii) scaledRadii.push_back(std::isfinite(r) ? std::max(0.0, k * r) : 0.0);

  const PlaneRect output{0, 0, w, h};
  const int64_t mode = state.currentMode;
  if (mode == modeNumber(CaptureMode::Fixed)) {
    return createRegularPolygonPath(static_cast<int>(std::clamp<int64_t>(state.fixedPolygonSides, -1, 1000)),
                                    scaledRadii, output);
  }
  if (isRoundedRectMode(mode)) {
    const auto corners = rectCornerVertices(output);
    return createRoundedPolygonPath(corners, scaledRadii);
  }
  if (mode == modeNumber(CaptureMode::Irregular)) {
    auto display = createDisplayIrregularPath(state);
    if (!display) return std::nullopt;
    const double viewHeight = state.viewHeight;
    // Flips y back to view points, moves the selection's origin to zero and scales each axis on
    // its own. With a view height of 100 and a selection at y 50 with height 30, a stored y of 20
    // becomes 80, then 30, then exactly h, the top edge.
    return mapPathPoints(*display, [&](PlanePoint p) {
      return PlanePoint{(p.x - selection.x) * w / selection.width,
                        ((viewHeight - p.y) - selection.y) * h / selection.height};
    });
  }
  VectorPath path;
  for (const auto& corner : rectCornerVertices(output)) {
    if (path.isEmpty()) path.moveTo(corner); else path.lineTo(corner);
  }
  path.closeSubpath();
  return path;
}

std::vector<PlanePoint> cornerVertices(const SelectionShape& shape, const SelectionViewFrame& view) {
  // No vertices during a drag also means that clampCornerRadiiForCurrentShape leaves the radii
  // alone until the drag ends.
  if (view.isDragging) return {};
  const int64_t mode = shape.currentMode;
  const bool usable = selectionRectIsUsable(shape.selectedRect);
  if ((mode == modeNumber(CaptureMode::Rect) || mode == modeNumber(CaptureMode::Gif)) && usable) {
    const auto corners = rectCornerVertices(shape.selectedRect.standardized());
    return {corners.begin(), corners.end()};
  }
  if (mode == modeNumber(CaptureMode::Fixed) && usable) {
    // The range is checked on the 64-bit value, before the cast below could narrow it.
    if (shape.fixedPolygonSides < kMinimumPolygonSides || shape.fixedPolygonSides > kMaximumPolygonSides) return {};
    return regularPolygonVertices(static_cast<int>(shape.fixedPolygonSides), shape.selectedRect);
  }
  if (penPathHasClosedPolygon(shape)) return shape.irregularAnchorPoints;
  return {};
}

int64_t cornerVertexIndexAtPoint(const SelectionShapeState& state, PlanePoint viewPoint) {
  const auto vertices = cornerVertices(state);
  // Counts down so that the highest index wins where hit areas overlap; the test inside the
  // condition lets index 0 be visited without the unsigned counter wrapping. Distances are
  // compared squared: an offset of (6, 6) gives 72 and hits, (6, 7) gives 85 and misses.
  for (size_t i = vertices.size(); i-- > 0;) {
    if (annotation::squaredDistance(vertices[i], viewPoint) <= kCornerVertexHitRadius * kCornerVertexHitRadius) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

void clampCornerRadiiForCurrentShape(SelectionShape& shape, const SelectionViewFrame& view) {
  const auto vertices = cornerVertices(shape, view);
  // Without this return the resize below would cut the radii to none and lose the stored values.
  if (vertices.empty()) return;
  shape.cornerRadii.resize(vertices.size(), 0.0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    double r = shape.cornerRadii[i];
    if (!std::isfinite(r) || r < 0) r = 0.0;
    // In a 100 × 40 rect each right-angled corner holds 0.499 × 40 = 19.96, so a stored 30 is cut
    // to that. An infinite radius has already become 0 above, not the maximum.
    shape.cornerRadii[i] = std::min(r, maxCornerRadiusAtVertex(vertices, i));
  }
}

bool selectionContainsPoint(const SelectionShapeState& state, PlanePoint viewPoint, bool whiteboardConfigured) {
  if (whiteboardConfigured) return true;
  // Needed because createDisplayIrregularPath hands back an open path too, which would otherwise
  // be tested as if it enclosed an area.
  if (state.currentMode == modeNumber(CaptureMode::Irregular) && !state.irregularPathClosed) return false;
  const auto path = createSelectionPathInViewCoordinates(state);
  return path && pathContainsPoint(*path, viewPoint);
}

bool shouldHandleAnnotationAtPoint(const SelectionShapeState& state, PlanePoint viewPoint, int64_t activeTool,
                                   bool whiteboardConfigured) {
  return activeTool != 0 && selectionContainsPoint(state, viewPoint, whiteboardConfigured);
}

PlaneRect annotationWorkingRect(const SelectionShapeState& state, const annotation::WhiteboardViewport* whiteboard,
                                const PlaneRect& viewBounds) {
  if (!whiteboard) return state.selectedRect;
  const PlanePoint a = annotation::whiteboardDocumentPointForViewPoint(*whiteboard, {viewBounds.minX(), viewBounds.minY()});
  const PlanePoint b = annotation::whiteboardDocumentPointForViewPoint(*whiteboard, {viewBounds.maxX(), viewBounds.maxY()});
  // Spanning the two mapped corners gives a proper rect whichever of them has the smaller document
  // coordinates.
  return annotation::rectSpannedByPoints(a, b);
}

std::vector<double> initialCornerRadiiForMode(int64_t mode, int64_t fixedPolygonSides) {
  if (isRoundedRectMode(mode)) return std::vector<double>(4, 0.0);
  if (mode == modeNumber(CaptureMode::Fixed)) {
    // The lower limit stops a negative count from turning into an enormous size_t, the upper one
    // bounds the allocation: -1 gives no radii, 100 gives 64.
    return std::vector<double>(static_cast<size_t>(std::clamp<int64_t>(fixedPolygonSides, 0, kMaximumPolygonSides)), 0.0);
  }
  return {};
}

}  // namespace vex::capture
