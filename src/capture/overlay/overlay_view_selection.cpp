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


SelectionViewFrame OverlayView::viewFrame() const {
  SelectionViewFrame frame;
  frame.viewWidth = width();
  frame.viewHeight = height();
  frame.isDragging = state_.selection.isDragging;
  return frame;
}

SelectionShapeState OverlayView::shapeState() const {
  SelectionShapeState shape;
  static_cast<SelectionViewFrame&>(shape) = viewFrame();
  if (parentWindow_) static_cast<SelectionShape&>(shape) = parentWindow_->state().shape;
  return shape;
}

void OverlayView::moveCompletedSelectionBy(QPointF delta) {
  // The selection and its shape move here, then the editor moves the items,
  // their records and the stroke in progress; without an editor the rectangle
  // and the items move.
  annotation::AnnotationEditor* editor = annotationEditor();
  if (!editor) {
    if (!parentWindow_) return;
    OverlayWindowState& w = parentWindow_->state();
    w.setSelectedRect(w.selectedRect().translated(delta));
    if (!annotation::AnnotationModel::isNegligibleDelta(delta)) state_.model.offsetAnnotationsByDelta(delta);
    return;
  }
  // An editor let go of (the capture closed in this turn) moves nothing.
  if (!editSession_ || !parentWindow_) return;
  OverlayWindowState& w = parentWindow_->state();
  const QRectF rect = w.selectedRect();
  if (rect.width() < 2 || rect.height() < 2) return;
  if (annotation::AnnotationModel::isNegligibleDelta(delta)) return;
  SelectionShape& shape = w.shape;
  if (shape.currentMode == kModeIrregular) {
    if (shape.irregularMode == kIrregularPen) {
      for (PlanePoint& anchor : shape.irregularAnchorPoints) anchor = {anchor.x + delta.x(), anchor.y + delta.y()};
      rebuildPenIrregularPath(shape, height());
    } else if (shape.irregularPath) {
      shape.irregularPath = shape.irregularPath->translated(delta.x(), -delta.y());
    }
  }
  w.setSelectedRect(rect.translated(delta));
  editor->offsetAnnotationsByDelta(delta);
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
  c.currentMode = parentWindow_->state().shape.currentMode;
  c.selectedRect = parentWindow_->state().shape.selectedRect;
  c.editingPinnedArtifact = state_.pinned.editingPinnedArtifact;
  c.selectionSizeLocked = parentWindow_->state().selectionSizeLocked;
  c.longCaptureActive = state_.live.longCaptureActive;
  c.longEditingActive = state_.live.longEditingActive;
  c.gifCaptureActive = state_.live.gifCaptureActive;
  c.isDragging = state_.selection.isDragging;
  return vex::capture::shouldShowResizeHandles(c);
}

}  // namespace vex::capture
