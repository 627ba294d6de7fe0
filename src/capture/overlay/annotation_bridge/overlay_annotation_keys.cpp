// What the capture window's keys and the pointer's brush ask of the editor
// beyond one call: the whiteboard's new background, the corner-radius
// readout's hold and the brush ring.
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/overlay_view.h"

namespace vex::capture {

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

}  // namespace vex::capture
