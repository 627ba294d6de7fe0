// The whiteboard's viewport on the capture view: the wheel zoom about the
// pointer and the transform of the content view that shows it.
#include "annotation/hit_testing/whiteboard_viewport.h"
#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"

#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

// Turns a region of the frozen screen into a whiteboard that can be zoomed, dragged and rendered
// to an image. configureWhiteboardFromSelection must succeed first: zooming, the layer transform
// and the image copy all test the configured flag it sets. Scale and offset in the whiteboard
// state are the single source for both the on-screen transform and the exported image. The
// annotation functions work on a copy of that state, built here, so a caller has to write back
// what changed.
annotation::WhiteboardViewport viewportOf(const WhiteboardState& w) {
  annotation::WhiteboardViewport v;
  v.scale = w.scale;
  v.offset = toPlanePoint(w.viewportOffset);
  v.wheelAccumulator = w.wheelAccumulator;
  v.draggingSource = w.draggingSource;
  v.dragStart = toPlanePoint(w.dragStart);
  v.dragStartOffset = toPlanePoint(w.dragStartViewportOffset);
  return v;
}

}  // namespace

// False means there is no whiteboard to zoom; true comes back even when the scale stayed as it
// was.
bool OverlayView::zoomWhiteboardAtPoint(QPointF viewPoint, double delta) {
  auto& w = state_.whiteboard;
  if (!w.configured || resources_.whiteboardSourceImage.isNull()) return false;
  annotation::WhiteboardViewport v = viewportOf(w);
  const auto result = annotation::zoomWhiteboardAtPoint(v, toPlanePoint(viewPoint), delta);
  // Stored before the Unchanged test, so what the call left in the accumulator carries over to the
  // next wheel event.
  w.wheelAccumulator = v.wheelAccumulator;
  if (result == annotation::WhiteboardZoomResult::Unchanged) return true;
  w.scale = v.scale;
  w.viewportOffset = toQPointF(v.offset);
  applyWhiteboardViewportTransform();
  if (annotation::AnnotationEditor* editor = annotationEditor()) {
    editor->invalidateMosaicPreview();
    editor->scheduleDebouncedMosaicPreview();
  }
  return true;
}

void OverlayView::updateWhiteboardSourceDragAtPoint(QPointF viewPoint) {
  auto& w = state_.whiteboard;
  if (!w.draggingSource) return;
  // Measured from the start of the drag, not from the last move, so rounding cannot add up. With a
  // start offset of (10, 0), a drag from (100, 50) to (130, 40) gives (40, -10).
  const QPointF offset = w.dragStartViewportOffset + (viewPoint - w.dragStart);
  if (offset == w.viewportOffset) return;
  w.viewportOffset = offset;
  applyWhiteboardViewportTransform();
  update();
}

void OverlayView::finishWhiteboardSourceDragAtPoint(QPointF viewPoint) {
  auto& w = state_.whiteboard;
  if (!w.draggingSource) return;
  // The last move must run while the drag flag is still set, or it would return at once.
  updateWhiteboardSourceDragAtPoint(viewPoint);
  w.draggingSource = false;
  // Moves during the drag skip the chrome and canvas refresh, so both are caught up here.
  refreshSelectionOverlay();
  // The previews follow the new viewport once the drag is over.
  if (annotation::AnnotationEditor* editor = annotationEditor()) editor->invalidateMosaicPreview();
  if (annotationCanvas_) annotationCanvas_->setNeedsDisplay(true);
  update();
}

void OverlayView::applyWhiteboardViewportTransform() {
  auto& w = state_.whiteboard;
  if (!w.configured || !whiteboardContentView_) return;
  // The content view scales about its own origin (the view's bottom-left in
  // view points), so the transform is the viewport mapping itself.
  const auto t = annotation::whiteboardLayerTransform(viewportOf(w), toPlaneRect(viewBounds()), 0, 0);
  whiteboardContentView_->setLayerTransform(QTransform(t.scale, 0, 0, t.scale, t.translateX, t.translateY));
  if (!w.draggingSource) {
    refreshSelectionOverlay();
    if (annotationCanvas_) annotationCanvas_->setNeedsDisplay(true);
  }
  // An open text editor follows its text to the new scale and place.
  captureSeams(*this).textEditor->updateTextEditorHeight(*this);
}

namespace {

// isValid rejects negative sizes, so callers normalize a rectangle first.
bool atLeastTwoByTwo(const QRectF& r) { return r.isValid() && r.width() >= 2 && r.height() >= 2; }

// Allows one point of slack at each edge: in a 1920 point wide view, a selection from 1 to 1919
// still counts as full width.
bool coversWholeView(const QRectF& r, const QRectF& bounds) {
  return r.x() <= 1 && r.y() <= 1 && r.right() >= bounds.right() - 1 && r.bottom() >= bounds.bottom() - 1;
}

// A dark window colour in the application palette is the dark appearance.
bool darkDesktop() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

bool OverlayView::configureWhiteboardFromSelection() {
  if (!parentWindow_) return false;
  auto& window = parentWindow_->state();
  auto& w = state_.whiteboard;
  if (window.shape.currentMode != kModeWhiteboard || w.configured) return false;
  const QRectF bounds = viewBounds();
  // The highlighted window or element under the pointer; else the window
  // under the pointer (a click may come before any pointer move was looked
  // up); else a selection that is not simply the whole screen.
  QRectF region;
  QRectF underPointer;
  const QRectF highlighted = highlightedViewRect(state_.recognition.highlight);
  if (atLeastTwoByTwo(highlighted.normalized())) {
    region = highlighted.normalized();
  } else if (atLeastTwoByTwo(underPointer = captureSeams(*this).hover->windowViewRectUnderPointer(*this).normalized())) {
    region = underPointer;
  } else if (atLeastTwoByTwo(window.selectedRect().normalized()) && !coversWholeView(window.selectedRect().normalized(), bounds)) {
    region = window.selectedRect().normalized();
  }
  if (!atLeastTwoByTwo(region)) return false;
  // Clamping can cut a region that lies mostly outside the view below the minimum, hence the
  // second test.
  region = toQRectF(annotation::clampRectIntoBounds(toPlaneRect(region), toPlaneRect(bounds)));
  if (!atLeastTwoByTwo(region)) return false;
  // Set before the copy, which takes its screen rectangle from the selection; a failed copy clears
  // the selection again.
  window.setSelectedRect(region);
  const QImage source = parentWindow_->copyFrozenImageForScreenRect(selectedRectInScreenCoordinates());
  if (source.isNull()) {
    window.setSelectedRect(QRectF());
    return false;
  }
  resources_.whiteboardSourceImage = source;
  w.sourceRect = region;
  w.scale = 1;
  w.viewportOffset = w.dragStartViewportOffset = QPointF();
  w.wheelAccumulator = 0;
  w.backgroundColor = darkDesktop() ? 0xFF000000u : 0xFFFFFFFFu;
  w.configured = true;
  state_.recognition.highlight.highlightedRect = {};
  state_.recognition.highlight.highlightedRectIsComponent = false;
  // The selection now spans the whole view, while sourceRect keeps the region the image came from.
  window.setSelectedRect(bounds);
  // Both histories go with the annotations, so undo cannot bring back items from before the
  // whiteboard.
  state_.model.annotations.clear();
  state_.model.undoHistory.clear();
  state_.model.redoHistory.clear();
  update();
  refreshSelectionOverlay();
  // Needs the configured flag, which is set above.
  applyWhiteboardViewportTransform();
  captureSeams(*this).toolbar->showToolbar(*this);
  return true;
}

void OverlayView::reportNoWhiteboardSource() {
  QApplication::beep();
  if (parentWindow_) parentWindow_->modeIndicator()->showText(QStringLiteral("未找到可用作白板的窗口"));
}

// Scale applies about the view's origin, then the offset is added. A source at (100, 50) of 200 x
// 100, at scale 2 and offset (-30, 10), lands at (170, 110) with 400 x 200.
QRectF OverlayView::whiteboardSourceViewRect() const {
  const auto& w = state_.whiteboard;
  const double s = w.scale > 0 ? w.scale : 1.0;
  return QRectF(w.sourceRect.topLeft() * s + w.viewportOffset, w.sourceRect.size() * s);
}

QImage OverlayView::copyWhiteboardImageForViewRect(const QRectF& viewRect) const {
  const auto& w = state_.whiteboard;
  const QImage& source = resources_.whiteboardSourceImage;
  const QRectF bounds = viewBounds();
  if (!w.configured || source.isNull() || !atLeastTwoByTwo(viewRect.normalized()) || bounds.isEmpty()) return {};
  // Only the part inside the view is rendered, so the result can be smaller than the rectangle
  // asked for.
  const QRectF e = viewRect.normalized() & bounds;
  if (!atLeastTwoByTwo(e)) return {};
  double fx = devicePixelRatioF() < 1 ? 1 : devicePixelRatioF();
  double fy = fx;
  if (!snapshot_.isNull()) {
    // With a snapshot, its own pixels per point replace the device ratio: 3840 pixels over 1920
    // points give 2.
    fx = snapshot_.width() / bounds.width();
    fy = snapshot_.height() / bounds.height();
  }
  // Rounded up so that a partly covered pixel is kept: 100.5 points at 1.5 make 151 pixels.
  QImage bitmap(std::max(int(std::ceil(e.width() * fx)), 1), std::max(int(std::ceil(e.height() * fy)), 1),
                QImage::Format_ARGB32_Premultiplied);
  // Alpha is forced to opaque; this colour fills whatever the source image does not cover.
  bitmap.fill(QColor::fromRgb(w.backgroundColor | 0xFF000000u));
  // View space is y up, the bitmap top row first.
  const QRectF v = whiteboardSourceViewRect();
  // With y up, bottom() is the upper edge on screen. If the part spans y 0 to 100 and the source
  // 20 to 80, at factor 2 the source starts (100 - 80) * 2 = 40 pixels below the bitmap's top.
  const QRectF target((v.x() - e.x()) * fx, (e.bottom() - v.bottom()) * fy, v.width() * fx, v.height() * fy);
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, source);
  painter.end();
  return bitmap;
}

}  // namespace vex::capture
