// The bridge between the capture view's state and the selection geometry:
// the shape state the selection functions read and write, and the chrome
// input they derive the border, handles, dimming and canvas frame from.
#include "capture/overlay/overlay_view.h"
#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/selection/pen_path_selection.h"

#include <QCursor>

namespace vex::capture {


SelectionShapeState OverlayView::shapeState() const {
  SelectionShapeState shape;
  shape.viewWidth = width();
  shape.viewHeight = height();
  shape.isDragging = state_.selection.isDragging;
  if (!parentWindow_) return shape;
  const OverlayWindowState& w = parentWindow_->state();
  shape.currentMode = w.currentMode;
  shape.irregularMode = w.irregularMode;
  shape.fixedPolygonSides = w.fixedPolygonSides;
  shape.selectedRect = toPlaneRect(w.selectedRect);
  shape.cornerRadii = w.cornerRadii;
  shape.irregularPath = w.irregularPath;
  for (const QPointF& a : w.irregularAnchorPoints) shape.irregularAnchorPoints.push_back(toPlanePoint(a));
  shape.irregularPathClosed = w.irregularPathClosed;
  return shape;
}

void OverlayView::moveCompletedSelectionBy(QPointF delta) {
  // The selection and its shape move here, then the editor moves the items,
  // their records and the stroke in progress; without an editor the rectangle
  // and the items move.
  annotation::AnnotationEditor* editor = annotationEditor();
  if (!editor) {
    if (!parentWindow_) return;
    parentWindow_->state().selectedRect.translate(delta);
    if (!annotation::AnnotationModel::isNegligibleDelta(delta)) state_.model.offsetAnnotationsByDelta(delta);
    return;
  }
  // An editor let go of (the capture closed in this turn) moves nothing.
  if (!editSession_ || !parentWindow_) return;
  OverlayWindowState& w = parentWindow_->state();
  const QRectF rect = w.selectedRect;
  if (rect.width() < 2 || rect.height() < 2) return;
  if (annotation::AnnotationModel::isNegligibleDelta(delta)) return;
  if (w.currentMode == kModeIrregular) {
    if (w.irregularMode == kIrregularPen) {
      for (QPointF& anchor : w.irregularAnchorPoints) anchor += delta;
      SelectionShapeState shape = shapeState();
      rebuildPenIrregularPath(shape);
      applyShapeState(shape);
    } else if (w.irregularPath) {
      w.irregularPath = w.irregularPath->translated(delta.x(), -delta.y());
    }
  }
  w.selectedRect = rect.translated(delta);
  editor->offsetAnnotationsByDelta(delta);
}

void OverlayView::applyShapeState(const SelectionShapeState& shape) {
  if (!parentWindow_) return;
  OverlayWindowState& w = parentWindow_->state();
  w.selectedRect = toQRectF(shape.selectedRect).normalized();
  if (shape.selectedRect.isEmpty()) w.selectedRect = QRectF();
  w.cornerRadii = shape.cornerRadii;
  w.irregularPath = shape.irregularPath;
  w.irregularAnchorPoints.clear();
  for (const PlanePoint& a : shape.irregularAnchorPoints) w.irregularAnchorPoints.push_back(toQPointF(a));
  w.irregularPathClosed = shape.irregularPathClosed;
}

SelectionChromeInput OverlayView::chromeInput() const {
  SelectionChromeInput input;
  input.shape = shapeState();
  const auto& sel = state_.selection;
  input.startPoint = toPlanePoint(sel.startPoint);
  input.currentPoint = toPlanePoint(sel.currentPoint);
  input.highlightedRect = toPlaneRect(highlightedViewRect(state_.recognition.highlight));
  input.pointerInView = toPlanePoint(viewPointForWidgetPoint(mapFromGlobal(QCursor::pos()).toPointF()));
  input.selectionSelected = sel.selectionSelected;
  input.selectedEdge = sel.selectedEdge;
  input.selectedCorner = sel.selectedCorner;
  input.activeHandle = sel.activeHandle;
  input.isAdjustingSelection = sel.isAdjustingSelection;
  input.hoveredCornerIndex = sel.hoveredCornerIndex;
  input.shellStyle = state_.tools.shellStyle;
  if (state_.whiteboard.configured) {
    // A configured whiteboard shows no border or size read-out, and its canvas
    // covers the document the view shows.
    annotation::WhiteboardViewport viewport;
    viewport.scale = state_.whiteboard.scale;
    viewport.offset = toPlanePoint(state_.whiteboard.viewportOffset);
    input.whiteboard = viewport;
  }
  input.delayCaptureActive = state_.live.delayCaptureActive;
  input.longCaptureActive = state_.live.longCaptureActive;
  input.gifCaptureActive = state_.live.gifCaptureActive;
  input.longEditingActive = state_.live.longEditingActive;
  input.editingPinnedArtifact = state_.pinned.editingPinnedArtifact;
  input.selectionSizeLocked = parentWindow_ && parentWindow_->state().selectionSizeLocked;
  input.hasCanvasContent = !state_.model.annotations.isEmpty() || state_.edit.live().isAnnotating || state_.edit.interaction().textEditorOpen() ||
                           state_.edit.interaction().lineDrawing() || (state_.edit.watermark().enabled && !state_.edit.watermark().presets.isEmpty());
  input.backingScale = devicePixelRatioF();
  return input;
}

bool OverlayView::shouldShowResizeHandles() const {
  if (!parentWindow_) return false;
  ResizeHandleConditions c;
  c.currentMode = parentWindow_->state().currentMode;
  c.selectedRect = toPlaneRect(parentWindow_->state().selectedRect);
  c.editingPinnedArtifact = state_.pinned.editingPinnedArtifact;
  c.selectionSizeLocked = parentWindow_->state().selectionSizeLocked;
  c.longCaptureActive = state_.live.longCaptureActive;
  c.longEditingActive = state_.live.longEditingActive;
  c.gifCaptureActive = state_.live.gifCaptureActive;
  c.isDragging = state_.selection.isDragging;
  return vex::capture::shouldShowResizeHandles(c);
}

}  // namespace vex::capture
