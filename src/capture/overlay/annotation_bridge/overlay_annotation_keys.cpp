// The capture window's keyboard map and wheel handed to the annotation
// editor: styles by direction, deletion, mosaic modes and previews, the brush
// ring, the corner-radius readout and the wheel's size and opacity.
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/overlay_view.h"

namespace vex::capture {

void OverlayAnnotationBridge::toggleMosaicMode(OverlayView& view) {
  annotationEditorForView(view).toggleMosaicMode();
}

void OverlayAnnotationBridge::scheduleDebouncedMosaicPreview(OverlayView& view) {
  // The preview is built when the timer fires, outside this call; the editor
  // reads the selection through its host then.
  annotationEditorForView(view).scheduleDebouncedMosaicPreview();
}

void OverlayAnnotationBridge::invalidateMosaicPreview(OverlayView& view) {
  annotationEditorForView(view).invalidateMosaicPreview();
}

void OverlayAnnotationBridge::updateWhiteboardSnapshot(OverlayView& view) {
  const WhiteboardState& w = view.state().whiteboard;
  if (!w.configured || view.resources().whiteboardSourceImage.isNull() || w.sourceRect.width() < 2 ||
      w.sourceRect.height() < 2)
    return;
  // The view paints the whiteboard's background colour from its state: a
  // changed colour needs the whole view again, with the chrome and the
  // content placed for the current zoom.
  view.update();
  view.refreshSelectionOverlay();
  view.applyWhiteboardViewportTransform();
  // The pixels under the mosaic items changed with the background.
  annotation::AnnotationEditor& editor = annotationEditorForView(view);
  editor.invalidateMosaicPreview();
  editor.scheduleDebouncedMosaicPreview();
}

void OverlayAnnotationBridge::restartCornerReadoutTimer(OverlayView& view) {
  annotationEditorForView(view).restartCornerReadoutTimer(static_cast<int>(cornerReadoutHold_.count()));
}

void OverlayAnnotationBridge::showBrushIndicator(OverlayView& view, QPointF documentPoint, bool eraser) {
  annotation::AnnotationEditor& editor = annotationEditorForView(view);
  if (eraser)
    editor.showEraserIndicatorAtPoint(documentPoint);
  else
    editor.showMosaicBrushIndicatorAtDocumentPoint(documentPoint, false);
}

void OverlayAnnotationBridge::deleteSelectedAnnotation(OverlayView& view) {
  annotationEditorForView(view).deleteSelectedAnnotation();
}

void OverlayAnnotationBridge::adjustStepBadgeShapeForDirection(OverlayView& view, int direction) {
  annotationEditorForView(view).adjustStepBadgeShapeForDirection(direction);
}

void OverlayAnnotationBridge::adjustArrowStyleForDirection(OverlayView& view, int direction) {
  annotationEditorForView(view).adjustArrowStyleForDirection(direction);
}

void OverlayAnnotationBridge::adjustLineStyleForDirection(OverlayView& view, int direction) {
  annotationEditorForView(view).adjustLineStyleForDirection(direction);
}

void OverlayAnnotationBridge::adjustFrameStyleForDirection(OverlayView& view, int direction) {
  annotationEditorForView(view).adjustFrameStyleForDirection(direction);
}

annotation::ToolbarActionId OverlayAnnotationBridge::activeAnnotationWheelAction(const OverlayView& view) const {
  return annotationEditorForView(const_cast<OverlayView&>(view)).activeAnnotationWheelAction();
}

void OverlayAnnotationBridge::adjustStrokeSizeForAction(OverlayView& view, annotation::ToolbarActionId action, double delta,
                                                        bool precise, int phase) {
  annotationEditorForView(view).adjustStrokeSizeForAction(action, delta, precise, phase);
}

void OverlayAnnotationBridge::adjustOpacityForAction(OverlayView& view, annotation::ToolbarActionId action, double delta,
                                                     bool precise, int phase) {
  annotationEditorForView(view).adjustOpacityForAction(action, delta, precise, phase);
}

}  // namespace vex::capture
