/*
 * Implements the rules that read and change the plain state of a capture window and its view. The
 * mode, pen and polygon setters store their value first and then rebuild cornerRadii from it, so
 * the list length follows the current shape. The conversion functions translate between y-up
 * points, top-down snapshot pixels and display coordinates, and return no value for input they
 * cannot use. A new view state is built by setting up the watermark presets and then laying the
 * toolbar preferences over the defaults.
 */
#include "capture/overlay/state/overlay_view_state.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool finite(double v) { return std::isfinite(v); }
bool finiteRect(const QRectF& r) {
  return finite(r.x()) && finite(r.y()) && finite(r.width()) && finite(r.height());
}

}  // namespace

// The finite check covers the origin too, so a rectangle of good size at an infinite or NaN
// position is refused.
bool selectionIsUsable(const QRectF& rect) {
  return finiteRect(rect) && rect.width() >= kMinimumSelectionPoints && rect.height() >= kMinimumSelectionPoints;
}

void OverlayWindowState::setSelectedRect(const QRectF& rect) {
  const QRectF normalized = rect.normalized();
  shape.selectedRect = normalized.isEmpty() ? PlaneRect{} : annotation::toPlaneRect(normalized);
}

bool modeNeedsFrozenSnapshot(int64_t mode) {
  return mode == kModeRect || mode == kModeIrregular || mode == kModeFixed || mode == kModeWhiteboard;
}

// The length that cornerRadii is reset to. An irregular shape has corners only with the pen tool,
// one per anchor placed so far; other irregular tools give 0, as do the long and whiteboard modes.
size_t cornerCountForShape(const OverlayWindowState& window) {
  switch (window.shape.currentMode) {
    case kModeRect:
    case kModeGif:
    case kModeDelay:
      return 4;
    case kModeFixed:
      return window.shape.fixedPolygonSides >= 1 ? static_cast<size_t>(window.shape.fixedPolygonSides) : 0;
    case kModeIrregular:
      return window.shape.irregularMode == kIrregularPen ? window.shape.irregularAnchorPoints.size() : 0;
    default:
      return 0;
  }
}

void resetCornerRadiiForCurrentMode(OverlayWindowState& window) {
  window.shape.cornerRadii.assign(cornerCountForShape(window), 0.0);
}

void setCurrentMode(OverlayWindowState& window, int64_t mode) {
  window.shape.currentMode = mode;
  resetCornerRadiiForCurrentMode(window);
}

void setIrregularMode(OverlayWindowState& window, int64_t mode) {
  window.shape.irregularMode = mode;
  resetCornerRadiiForCurrentMode(window);
}

// The count is stored even when another mode is current, and the reset then follows that mode: in
// rectangle mode this call zeroes the four radii.
void setFixedPolygonSides(OverlayWindowState& window, int64_t sides) {
  window.shape.fixedPolygonSides = (sides >= 3 && sides <= 64) ? sides : 4;
  resetCornerRadiiForCurrentMode(window);
}

// Sets the mode directly because setCurrentMode would zero the radii. They are replaced only when
// there are not exactly four of them.
void transitionDelayedCaptureToFrozenRectMode(OverlayWindowState& window) {
  window.shape.currentMode = kModeRect;
  if (window.shape.cornerRadii.size() != 4) window.shape.cornerRadii.assign(4, 0.0);
}

std::optional<PixelSpan> frozenPixelSpanForScreenRect(const QRectF& r, const QRectF& frame, QSize imageSize) {
  if (!finiteRect(r) || !finiteRect(frame)) return std::nullopt;
  // Checked before the intersection because QRectF::intersected accepts negative sizes, which
  // would let a rectangle that is not normalised through.
  if (r.width() < 2 || r.height() < 2) return std::nullopt;
  if (frame.width() <= 0 || frame.height() <= 0 || imageSize.width() <= 0 || imageSize.height() <= 0)
    return std::nullopt;
  const QRectF i = r.intersected(frame);
  if (i.isEmpty() || i.width() < 2 || i.height() < 2) return std::nullopt;
  const double sx = imageSize.width() / frame.width();
  const double sy = imageSize.height() / frame.height();
  if (!finite(sx) || !finite(sy)) return std::nullopt;
  // Clamping happens while the value is still a double, so the cast to int cannot overflow.
  auto clampTo = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
  PixelSpan span;
  // Starts round down and ends round up, so a partly covered pixel counts as covered. With a
  // 1000x800 frame at the origin and a 2000x1600 image, the rectangle (10, 20, 100, 50) gives
  // columns 20..220 and rows 1460..1560. The upper edge at y 70 is bottom() in QRectF terms, which
  // is why bottom() yields the first row.
  span.x0 = clampTo(std::floor((i.left() - frame.left()) * sx), imageSize.width());
  span.x1 = clampTo(std::ceil((i.right() - frame.left()) * sx), imageSize.width());
  // Rows count from the top while the rectangles are y-up.
  span.y0 = clampTo(std::floor((frame.height() - (i.bottom() - frame.top())) * sy), imageSize.height());
  span.y1 = clampTo(std::ceil((frame.height() - (i.top() - frame.top())) * sy), imageSize.height());
  if (span.x0 >= span.x1 || span.y0 >= span.y1) return std::nullopt;
  return span;
}

std::optional<QRectF> initialSelectionRect(const OverlayWindowState& window, QSizeF windowSize,
                                           double pixelsPerPoint) {
  if (!window.hasInitialSelectionSize) return std::nullopt;
  double w = window.initialSelectionSize.width();
  double h = window.initialSelectionSize.height();
  // Written as a negated test so that NaN, which fails every comparison, is refused as well.
  if (!(w >= 2 && h >= 2) || !finite(w) || !finite(h)) return std::nullopt;
  const bool ratio = window.selectionRatioWidth > 0 && window.selectionRatioHeight > 0;
  if (!ratio && window.initialSelectionSizeInPixels) {
    const double s = finite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    // Whole pixels, centred on whole pixels: the cut is then exact at any scale.
    const double screenW = std::floor(windowSize.width() * s + 1e-6);
    const double screenH = std::floor(windowSize.height() * s + 1e-6);
    const double pw = std::min(std::round(w), screenW), ph = std::min(std::round(h), screenH);
    if (!(pw >= 1 && ph >= 1)) return std::nullopt;
    return QRectF(std::floor((screenW - pw) / 2) / s, std::floor((screenH - ph) / 2) / s, pw / s, ph / s);
  }
  // With a ratio set, the requested size only decides whether there is a selection at all; the
  // size itself comes from the window. For 1:1 in a 1000x500 window the width starts at 600, the
  // height of 600 exceeds 300, and the result is 300x300.
  if (ratio) {
    const double k = static_cast<double>(window.selectionRatioWidth) / static_cast<double>(window.selectionRatioHeight);
    w = 0.6 * windowSize.width();
    h = w / k;
    if (h > 0.6 * windowSize.height()) {
      h = 0.6 * windowSize.height();
      w = k * h;
    }
  }
  w = std::min(w, windowSize.width());
  h = std::min(h, windowSize.height());
  return QRectF((windowSize.width() - w) / 2, (windowSize.height() - h) / 2, w, h);
}

void applyToolbarPreferences(OverlayViewState& view, const annotation::ToolbarPreferencesRecord& record) {
  auto& t = view.tools;
  t.stepBadgeShape = record.badgeShape;
  t.arrowStyle = record.arrowStyle;
  t.lineStyle = record.lineStyle;
  t.frameStyle = record.frameStyle;
  t.ellipseStyle = record.ellipseStyle;
  t.mosaicMode = record.mosaicMode;
  t.mosaicPattern = record.mosaicPattern;
  t.mosaicColorMask = static_cast<uint32_t>(record.mosaicColorMask);
  t.annotationColor = static_cast<uint32_t>(record.annotationColor);
  t.preferredStickerIndex = record.stickerIndex;
  t.shellStyle = (record.shellStyle >= 0 && record.shellStyle < kShellStyleCount) ? record.shellStyle : 0;
  view.edit.restoreWatermarkPreset(record.watermarkPresetIndex);
}

OverlayViewState makeInitialOverlayViewState(const std::optional<annotation::ToolbarPreferencesRecord>& preferences,
                                             bool watermarkEnabled,
                                             const QList<annotation::VexmoraWatermarkPreset>& watermarkPresets,
                                             bool darkAppearance) {
  OverlayViewState view;
  // The presets must be in place before the preferences are applied, because the stored preset
  // index is fitted to that list.
  view.edit.setUpWatermark(watermarkEnabled, watermarkPresets);
  // Without stored preferences a default record takes the same path, so the record's defaults
  // replace those of the tool state.
  applyToolbarPreferences(view, preferences.value_or(annotation::ToolbarPreferencesRecord{}));
  view.whiteboard.backgroundColor = darkAppearance ? 0xFF000000u : 0xFFFFFFFFu;
  return view;
}

void clearAnnotationsForNewSelection(OverlayViewState& view, ActiveToolOnClear tool) {
  view.model.annotations.clear();
  view.model.clearAnnotationHistory();
  view.edit.clearEditInProgress();
  if (tool == ActiveToolOnClear::Drop) view.tools.activeTool = annotation::kToolNone;
}

// True means busy. An irregular selection counts as unfinished until its path is closed, even if
// its rectangle is already usable.
bool captureBusyForPinShortcut(const OverlayWindowState& window, const OverlayViewState& view) {
  return !selectionIsUsable(window.selectedRect()) ||
         (window.shape.currentMode == kModeIrregular && !window.shape.irregularPathClosed) || view.selection.isDragging ||
         view.selection.isAdjustingSelection || view.selection.isDraggingPenAnchor || view.edit.live().isAnnotating ||
         view.edit.interaction().activeTextHandle() != 0 || view.ocr.ocrTextSelecting || view.live.longCaptureActive ||
         view.live.gifCaptureActive;
}

QRectF highlightedViewRect(const HoverHighlightState& highlight) {
  const ElementRect& r = highlight.highlightedRect;
  if (r.isEmpty()) return {};
  return {r.x, r.y, r.width, r.height};
}

ElementRect elementRect(const QRectF& viewRect) {
  if (viewRect.isEmpty()) return {};
  return {viewRect.x(), viewRect.y(), viewRect.width(), viewRect.height()};
}

QPointF flipPointToTopLeft(QPointF viewPoint, double viewHeight) { return {viewPoint.x(), viewHeight - viewPoint.y()}; }

// Scales by the ratio of display bounds to frame and flips y. With a 1000x800 frame and 2000x1600
// bounds at the origin, (200, 100, 400, 300) becomes 200x150 at x 100 and y 800 - 50 - 150 = 600.
// The frame's origin is not used, so the result is relative to the screen's own corner.
std::optional<QRectF> screenRectToViewRect(const QRectF& r, const QRectF& f, const QRectF& d) {
  if (!finiteRect(r) || !finiteRect(f) || !finiteRect(d)) return std::nullopt;
  if (r.width() <= 0 || r.height() <= 0 || f.width() <= 0 || f.height() <= 0 || d.width() <= 0 || d.height() <= 0)
    return std::nullopt;
  const double kx = d.width() / f.width();
  const double ky = d.height() / f.height();
  if (!(kx > 0) || !(ky > 0)) return std::nullopt;
  const double width = r.width() / kx;
  const double height = r.height() / ky;
  const double x = (r.x() - d.x()) / kx;
  const double y = f.height() - (r.y() - d.y()) / ky - height;
  const QRectF out(x, y, width, height);
  // Extreme but finite input can still overflow or shrink to zero in the divisions, so the result
  // is checked again.
  if (!finiteRect(out) || width <= 0 || height <= 0) return std::nullopt;
  return out;
}

}  // namespace vex::capture
