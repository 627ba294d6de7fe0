/*
 * Maps points and rectangles between a whiteboard's document space and the view, and changes that
 * mapping by zooming and dragging. The scale and offset in WhiteboardViewport drive all the
 * conversions; zooming also keeps a running wheel remainder there, and dragging keeps its start
 * point and start offset. A drag has to be begun before updates or a finish take effect.
 * Separately, candidate rectangles are narrowed to one region inside the view, and an image plan
 * turns the visible part of the view into bitmap pixels.
 */
#include "annotation/hit_testing/whiteboard_viewport.h"

#include <cmath>

namespace vex::annotation {

namespace {
constexpr double kMinimumRegionSide = 2.0;
// Serves both as the smallest divisor for view-to-document conversion and as the smallest scale
// change that counts as a zoom.
constexpr double kScaleFloor = 0.000001;
}  // namespace

PlanePoint whiteboardDocumentPointForViewPoint(const WhiteboardViewport& viewport, PlanePoint viewPoint) {
  // The floor keeps a zero or negative scale from dividing by zero or mirroring the point. The
  // opposite conversion uses the raw scale, so the two undo each other only for scales at or above
  // the floor.
  const double s = std::max(viewport.scale, kScaleFloor);
  return {(viewPoint.x - viewport.offset.x) / s, (viewPoint.y - viewport.offset.y) / s};
}

PlanePoint whiteboardViewPointForDocumentPoint(const WhiteboardViewport& viewport, PlanePoint documentPoint) {
  return {documentPoint.x * viewport.scale + viewport.offset.x, documentPoint.y * viewport.scale + viewport.offset.y};
}

PlaneRect whiteboardViewRectForDocumentRect(const WhiteboardViewport& viewport, const PlaneRect& documentRect) {
  const PlanePoint origin = whiteboardViewPointForDocumentPoint(viewport, {documentRect.x, documentRect.y});
  return {origin.x, origin.y, documentRect.width * viewport.scale, documentRect.height * viewport.scale};
}

PlaneRect clampRectIntoBounds(const PlaneRect& rect, const PlaneRect& bounds) {
  if (rect.isEmpty() || bounds.isEmpty()) return {};
  const PlaneRect r = rect.standardized();
  const PlaneRect b = bounds.standardized();
  const double x0 = std::max(r.minX(), b.minX()), x1 = std::min(r.maxX(), b.maxX());
  const double y0 = std::max(r.minY(), b.minY()), y1 = std::min(r.maxY(), b.maxY());
  // The comparison is strict, so rectangles that merely touch pass with zero width or height and
  // are grown below.
  if (x1 < x0 || y1 < y0) return {};
  PlaneRect out{x0, y0, x1 - x0, y1 - y0};
  out.width = std::max(out.width, std::min(b.width, kMinimumRegionSide));
  out.height = std::max(out.height, std::min(b.height, kMinimumRegionSide));
  // Growing may push the far edge outside, so the origin moves back. With bounds 0 to 100 and a
  // rect from 100 to 110, the overlap is 0 wide at 100; it becomes 2 wide and moves to 98. The
  // inner max keeps the upper limit from falling below the lower one, which std::clamp requires.
  out.x = std::clamp(out.x, b.minX(), std::max(b.minX(), b.maxX() - out.width));
  out.y = std::clamp(out.y, b.minY(), std::max(b.minY(), b.maxY() - out.height));
  return out;
}

bool rectCoversWholeView(const PlaneRect& rect, const PlaneRect& viewBounds) {
  const PlaneRect r = rect.standardized();
  // The low edges are compared with 1.0 itself, so the view bounds are expected to start at the
  // origin.
  return r.minX() <= 1.0 && r.minY() <= 1.0 && r.maxX() >= viewBounds.maxX() - 1.0 &&
         r.maxY() >= viewBounds.maxY() - 1.0;
}

std::optional<PlaneRect> whiteboardRegionForSetup(const PlaneRect& highlightedRect,
                                                  const std::optional<PlaneRect>& windowUnderPointer,
                                                  const PlaneRect& selectedRect, const PlaneRect& viewBounds) {
  std::optional<PlaneRect> region;
  // The first candidate that qualifies is final: if it then turns out to lie off the view, the
  // result is empty and later candidates are not tried.
  if (!highlightedRect.isEmpty() && highlightedRect.hasMinimumSize(kMinimumRegionSide)) {
    region = highlightedRect;
  } else if (windowUnderPointer && !windowUnderPointer->isEmpty() &&
             windowUnderPointer->hasMinimumSize(kMinimumRegionSide)) {
    region = *windowUnderPointer;
  } else if (!selectedRect.isEmpty() && selectedRect.hasMinimumSize(kMinimumRegionSide) &&
             !rectCoversWholeView(selectedRect, viewBounds)) {
    region = selectedRect;
  }
  if (!region) return std::nullopt;
  const PlaneRect clamped = clampRectIntoBounds(*region, viewBounds);
  // Off the view entirely: nothing of the screen to take.
  if (clamped.isEmpty()) return std::nullopt;
  return clamped;
}

WhiteboardViewport freshWhiteboardViewport() { return {}; }

uint32_t whiteboardBackgroundColorForAppearance(bool dark) {
  return dark ? kWhiteboardDarkBackground : kWhiteboardLightBackground;
}

WhiteboardZoomResult zoomWhiteboardAtPoint(WhiteboardViewport& viewport, PlanePoint viewPoint, double delta) {
  // A NaN or infinite delta would otherwise stay in the accumulator and spoil later zooms.
  if (!std::isfinite(delta)) return WhiteboardZoomResult::Unchanged;
  double& acc = viewport.wheelAccumulator;
  if (!std::isfinite(acc)) acc = 0.0;
  if (acc != 0.0 && ((delta < 0 && acc > 0) || (delta > 0 && acc < 0))) acc = 0.0;
  acc += delta;
  // Truncation toward zero treats both directions alike and leaves the fraction for the next
  // event: 0.6 left over plus 0.7 gives 1.3, so one step is taken and 0.3 remains.
  const double steps = std::trunc(acc);
  acc -= steps;
  if (steps == 0.0) return WhiteboardZoomResult::Unchanged;

  double newScale = std::pow(kWhiteboardZoomStepFactor, steps) * viewport.scale;
  if (!std::isfinite(newScale)) newScale = kWhiteboardMinimumScale;
  newScale = std::clamp(newScale, kWhiteboardMinimumScale, kWhiteboardMaximumScale);
  // At a scale limit the clamped value equals the current one, so nothing moves, though the whole
  // steps have already been used up.
  if (std::abs(newScale - viewport.scale) < kScaleFloor) return WhiteboardZoomResult::Unchanged;

  // The document point must be read before the scale changes. With scale 1, offset 0 and the
  // pointer at 100, one step gives scale 1.1 and offset 100 - 110 = -10, and 100 × 1.1 - 10 is
  // still 100.
  const PlanePoint d = whiteboardDocumentPointForViewPoint(viewport, viewPoint);
  viewport.scale = newScale;
  viewport.offset = {viewPoint.x - d.x * newScale, viewPoint.y - d.y * newScale};
  return WhiteboardZoomResult::Zoomed;
}

void beginWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint) {
  viewport.draggingSource = true;
  viewport.dragStart = viewPoint;
  viewport.dragStartOffset = viewport.offset;
}

bool updateWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint) {
  if (!viewport.draggingSource) return false;
  // Measured from the start of the drag rather than from the previous event, so rounding does not
  // build up and a repeated event gives the same offset.
  const PlanePoint next{viewport.dragStartOffset.x + (viewPoint.x - viewport.dragStart.x),
                        viewport.dragStartOffset.y + (viewPoint.y - viewport.dragStart.y)};
  if (!isFinitePoint(next) || next == viewport.offset) return false;
  viewport.offset = next;
  return true;
}

bool finishWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint) {
  if (!viewport.draggingSource) return false;
  // This must run before the flag is cleared, because an update outside a drag does nothing.
  const bool changed = updateWhiteboardSourceDrag(viewport, viewPoint);
  viewport.draggingSource = false;
  return changed;
}

WhiteboardLayerTransform whiteboardLayerTransform(const WhiteboardViewport& viewport, const PlaneRect& layerBounds,
                                                  double anchorX, double anchorY) {
  const double s = viewport.scale;
  // Scaling about anchor A sends p to s·p + (1 - s)·A, and the (s - 1)·A term cancels the extra
  // part. With A = 100, s = 2 and offset 10 the translation is 110; point 30 goes to -40, then to
  // 70, which is 30 × 2 + 10.
  return {s, (s - 1.0) * (layerBounds.minX() + layerBounds.width * anchorX) + viewport.offset.x,
          (s - 1.0) * (layerBounds.minY() + layerBounds.height * anchorY) + viewport.offset.y};
}

std::optional<WhiteboardImagePlan> whiteboardImagePlan(const WhiteboardViewport& viewport, const PlaneRect& viewRect,
                                                       const PlaneRect& viewBounds,
                                                       const PlaneRect& sourceDocumentRect,
                                                       const std::optional<PlaneSize>& snapshotPixelSize,
                                                       double backingScale) {
  // Rejecting empty bounds here also protects the divisions by their width and height below.
  if (viewRect.isEmpty() || !viewRect.hasMinimumSize(kMinimumRegionSide) || viewBounds.isEmpty()) return std::nullopt;
  const PlaneRect e = intersectRects(viewRect, viewBounds);
  if (e.isEmpty() || !e.hasMinimumSize(kMinimumRegionSide)) return std::nullopt;

  double fx = 0, fy = 0;
  if (snapshotPixelSize && snapshotPixelSize->width > 0 && snapshotPixelSize->height > 0) {
    // The snapshot is taken to span the whole view, so 3840 pixels over a 1920 pt view gives 2
    // pixels per point; the axes may differ.
    fx = snapshotPixelSize->width / viewBounds.width;
    fy = snapshotPixelSize->height / viewBounds.height;
  } else {
    const double s = std::isfinite(backingScale) && backingScale >= 1.0 ? backingScale : 1.0;
    fx = fy = s;
  }
  if (!std::isfinite(fx) || !std::isfinite(fy) || fx <= 0 || fy <= 0) return std::nullopt;

  WhiteboardImagePlan plan;
  plan.pixelsPerPointX = fx;
  plan.pixelsPerPointY = fy;
  plan.visibleViewRect = e;
  // Rounding up keeps a partly covered last pixel: 100.5 pt at 1.5 gives 150.75, hence 151.
  plan.pixelWidth = static_cast<int>(std::max(std::ceil(e.width * fx), 1.0));
  plan.pixelHeight = static_cast<int>(std::max(std::ceil(e.height * fy), 1.0));
  const PlaneRect v = whiteboardViewRectForDocumentRect(viewport, sourceDocumentRect);
  // Relative to the visible rect's corner, so the source may start at negative pixels or reach
  // past the bitmap when only part of it shows.
  plan.sourceDrawRect = {(v.x - e.x) * fx, (v.y - e.y) * fy, v.width * fx, v.height * fy};
  return plan;
}

}  // namespace vex::annotation
