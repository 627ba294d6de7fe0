// The capture view's pointer routed to its annotation editor: presses on
// items, their drags, drawing new items and what the pointer passes over.
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/text_editing_rules.h"
#include "annotation/hit_testing/annotation_hit_testing.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"

namespace vex::capture {

using annotation::AnnotationEditor;

// Passes a pointer move to the item drag in progress, if there is one. False means no item is
// being dragged and the caller may treat the move as something else.
bool OverlayAnnotationBridge::continueItemDrag(OverlayView& view, QPointF p) {
  const auto& items = view.state().edit.interaction();
  // Only handles 1 to 3 count as an arrow drag; any other value is taken as none.
  const bool arrow = items.activeArrowHandle() >= 1 && items.activeArrowHandle() <= 3;
  const bool line = items.activeLineAnchorIndex() != annotation::kNoIndex;
  const bool frame = items.activeFrameCorner() != -1 || items.frameMoving();
  if (items.activeTextHandle() == 0 && !arrow && !line && !items.frameRotating() && !frame) return false;
  AnnotationEditor& editor = annotationEditorForView(view);
  // The order decides which drag gets the move if several are set. handleMouseUp tests in the same
  // order, so the release ends the drag that was being moved.
  if (items.activeTextHandle() != 0)
    editor.updateTextInteractionAtPoint(p);
  else if (arrow)
    editor.updateArrowInteractionAtPoint(p);
  else if (line)
    editor.updateLineInteractionAtPoint(p);
  else if (items.frameRotating())
    editor.updateFrameRotateAtPoint(p);
  else
    editor.updateFrameInteractionAtPoint(p);
  return true;
}

// Starts a drawn item for the tools that draw. With the line tool each call either begins a
// polyline or adds a point to it.
void OverlayAnnotationBridge::beginAnnotation(OverlayView& view, QPointF p) {
  switch (view.state().tools.activeTool) {
    case annotation::kToolNone:
    // Texts, badges and stickers are placed by a click, not drawn by a drag.
    case annotation::kToolText:
    case annotation::kToolSticker:
    case annotation::kToolBadge:
      return;
    default:
      break;
  }
  AnnotationEditor& editor = annotationEditorForView(view);
  if (view.state().tools.activeTool == annotation::kToolLine)
    editor.beginOrAppendLineAtPoint(p);
  else
    editor.beginAnnotationAtPoint(p);
}

// Ends whatever the press began and tells whether the release was used. Most branches apply the
// release point before finishing, so an item ends where the button went up even if no move was
// reported there.
bool OverlayAnnotationBridge::handleMouseUp(OverlayView& view, QPointF p) {
  const OverlayViewState& s = view.state();
  const auto& items = s.edit.interaction();
  // Noted in the branches, since the drag's state is not asked again once the editor has finished
  // with it.
  bool frameEnded = false;
  {
    AnnotationEditor& editor = annotationEditorForView(view);
    if (items.activeTextHandle() != 0) {
      editor.updateTextInteractionAtPoint(p);
      editor.finishTextInteraction();
    } else if (items.activeArrowHandle() >= 1 && items.activeArrowHandle() <= 3) {
      editor.updateArrowInteractionAtPoint(p);
      editor.finishArrowInteraction();
    } else if (items.activeLineAnchorIndex() != annotation::kNoIndex) {
      editor.finishLineInteractionAtPoint(p);
    } else if (items.frameRotating()) {
      editor.updateFrameRotateAtPoint(p);
      editor.finishFrameRotate();
      frameEnded = true;
    } else if (items.activeFrameCorner() != -1 || items.frameMoving()) {
      editor.updateFrameInteractionAtPoint(p);
      editor.finishFrameInteraction();
      frameEnded = true;
    } else if (items.lineDrawing()) {
      // A polyline in progress goes on with the next click.
    } else if (s.edit.live().isAnnotating) {
      editor.finishAnnotationAtPoint(p);
    } else {
      // No drag, polyline or drawing was under way, so the release is left to the caller.
      return false;
    }
  }
  // The closed hand of a moved frame gives way to what is under the pointer now.
  if (frameEnded) view.updateSelectionCursorAtDocumentPoint(p);
  return true;
}

// Keeps hover feedback up to date. While a polyline is being drawn its next segment takes the move
// and the hover tests are skipped.
void OverlayAnnotationBridge::pointerMoved(OverlayView& view, QPointF p) {
  OverlayViewState& s = view.state();
  if (s.edit.interaction().lineDrawing() && s.tools.activeTool == annotation::kToolLine) {
    // The segment to come follows the pointer.
    annotationEditorForView(view).updateLineDrawingPointer(p);
    return;
  }
  // Runs before the early return below, so arrow hover is updated even when the text handle stays
  // the same.
  annotationEditorForView(view).updateArrowHoverAtPoint(p);
  const int handle = annotation::textHoverHandleAtPoint(s.model.annotations, s.edit.interaction().editingTextAnnotation(),
                                                        s.edit.interaction().selection.text(), annotation::toPlanePoint(p));
  // Most moves leave the handle unchanged; stopping here spares a repaint of the whole canvas for
  // each of them.
  if (handle == s.edit.interaction().hoveredTextHandle) return;
  s.edit.hoverTextHandle(handle);
  if (auto* canvas = view.annotationCanvas()) canvas->setNeedsDisplay(true);
}

}  // namespace vex::capture
