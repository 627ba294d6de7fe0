// The pointer cursor of a capture view: the decision is the plain function of
// selection_cursor; this applies it to the widget, with the side effects it
// reports (the frame's rotate-ring hover and the mosaic or eraser brush outline).
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_chrome_painter.h"
#include "capture/selection/selection_cursor.h"

namespace vex::capture {

// Gathers the selection shape, annotations and whiteboard, OCR, edit and tool state into one
// input, asks selectionCursorAtDocumentPoint for a decision, then applies it. The point must
// already be in document space, as the mouse handlers convert it. Hover and brush-ring changes go
// to the edit state first, and the cursor is set last whichever indicator case ran. Without a
// parent window nothing changes.
void OverlayView::updateSelectionCursorAtDocumentPoint(QPointF documentPoint) {
  if (!parentWindow_) return;
  const SelectionShapeState shape = shapeState();
  SelectionCursorInput in;
  // Both pointers are borrowed: the shape is a local copy and the annotations are the live model,
  // so the input must not outlive this call.
  in.shape = &shape;
  in.annotations = &state_.model.annotations;
  in.documentPoint = toPlanePoint(documentPoint);
  in.whiteboardConfigured = state_.whiteboard.configured;
  in.draggingWhiteboardSource = state_.whiteboard.draggingSource;
  in.ocrToolActive = state_.ocr.ocrToolActive;
  in.hasOcrRegions = state_.ocr.hasOcrRegions;
  if (const auto* editing = state_.edit.interaction().editingTextAnnotation()) in.editingTextAnnotation = *editing;
  in.selectedTextIndex = state_.edit.interaction().selection.text();
  in.hoveredArrowIndex = state_.edit.interaction().hoveredArrowIndex;
  in.frameMoving = state_.edit.interaction().frameMoving();
  in.frameRotating = state_.edit.interaction().frameRotating();
  in.selectedFrameIndex = state_.edit.interaction().selection.frame();
  in.hoveredFrameRotateCorner = state_.edit.interaction().hoveredFrameRotateCorner;
  in.activeTool = state_.tools.activeTool;
  in.mosaicMode = state_.tools.mosaicMode;
  in.resizeHandlesShown = shouldShowResizeHandles();
  const SelectionCursorDecision decision = selectionCursorAtDocumentPoint(in);

  // An empty optional leaves the stored hover corner alone and skips the chrome refresh.
  if (decision.hoveredFrameRotateCorner) {
    state_.edit.hoverFrameRotateCorner(*decision.hoveredFrameRotateCorner);
    refreshSelectionOverlay();
  }
  auto& annotations = *captureSeams(*this).annotations;
  switch (decision.indicator) {
    case BrushIndicator::ShowMosaic:
      state_.edit.showBrushRing(false);
      annotations.showBrushIndicator(*this, documentPoint, false);
      break;
    case BrushIndicator::ShowEraser:
      state_.edit.showBrushRing(true);
      annotations.showBrushIndicator(*this, documentPoint, true);
      break;
    case BrushIndicator::Clear:
      // With no ring shown, repeated pointer moves cause no clearing work.
      if (state_.edit.brushRingShown()) {
        state_.edit.hideBrushRings();
        annotations.clearBrushIndicator(*this);
      }
      break;
    // Any ring on screen stays as it is, yet the cursor below is still set.
    case BrushIndicator::Unchanged: break;
  }
  setCursor(cursorShapeFor(decision.cursor));
}

}  // namespace vex::capture
