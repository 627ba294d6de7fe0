// The whiteboard's viewport on the capture view: the wheel zoom about the
// pointer and the transform of the content view that shows it.
#include "annotation/whiteboard_viewport.h"
#include "capture/overlay_canvas.h"
#include "capture/overlay_view.h"

#include <QTransform>

namespace vex::capture {

namespace {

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

bool OverlayView::zoomWhiteboardAtPoint(QPointF viewPoint, double delta) {
  auto& w = state_.whiteboard;
  if (!w.configured || resources_.whiteboardSourceImage.isNull()) return false;
  annotation::WhiteboardViewport v = viewportOf(w);
  const auto result = annotation::zoomWhiteboardAtPoint(v, toPlanePoint(viewPoint), delta);
  w.wheelAccumulator = v.wheelAccumulator;
  if (result == annotation::WhiteboardZoomResult::Unchanged) return true;
  w.scale = v.scale;
  w.viewportOffset = toQPointF(v.offset);
  applyWhiteboardViewportTransform();
  return true;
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
}

}  // namespace vex::capture
