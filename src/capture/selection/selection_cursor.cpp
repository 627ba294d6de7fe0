/*
 * Chooses the pointer cursor by walking an ordered chain of tests in which the first match
 * returns, so moving a test changes which target wins where targets overlap. Text items, arrows
 * and frames are tried before brushes, and brushes before the selection's own anchors, handles and
 * corners. The input is only read; a changed frame hover corner and the state of the brush
 * indicator travel back in the decision for the caller to apply.
 */
#include "capture/selection/selection_cursor.h"

#include "capture/selection/pen_path_selection.h"
#include "capture/selection/selection_chrome.h"

namespace vex::capture {

namespace {

using namespace vex::annotation;

constexpr int64_t kMosaicTool = kToolMosaic;
constexpr int64_t kEraserTool = kToolEraser;

// Handles are tested before the box, so a handle lying over the text wins. An empty result means
// the text has no say and the caller goes on to its next rule.
std::optional<SelectionCursor> textItemCursor(const SelectionCursorInput& in, const QList<AnnotationItem>& items) {
  const auto item = textHoverItem(items, in.editingTextAnnotation ? &*in.editingTextAnnotation : nullptr, in.selectedTextIndex);
  if (!item) return std::nullopt;
  const TextBox box = textBoxGeometry(*item);
  switch (textHandleAtPoint(box, in.documentPoint)) {
    case kTextHandleMoveTop:
    case kTextHandleMoveBottom: return SelectionCursor::OpenHand;
    case kTextHandleDelete: return SelectionCursor::PointingHand;
    default: break;  // rotate, duplicate and resize handles fall through to the box
  }
  if (textBoxContainsPoint(box, in.documentPoint)) {
    return item->kind == AnnotationKind::Text ? SelectionCursor::IBeam : SelectionCursor::OpenHand;
  }
  return std::nullopt;
}

}  // namespace

SelectionCursorDecision selectionCursorAtDocumentPoint(const SelectionCursorInput& in) {
  SelectionCursorDecision out;
  static const QList<AnnotationItem> kNoItems;
  // A null annotation list reads as an empty one. The static list gives the reference an object
  // that outlives this expression.
  const QList<AnnotationItem>& items = in.annotations ? *in.annotations : kNoItems;
  const SelectionShapeState& shape = *in.shape;
  const PlanePoint p = in.documentPoint;
  const bool inside = selectionContainsPoint(shape, p, in.whiteboardConfigured);

  if (in.draggingWhiteboardSource) {
    out.cursor = SelectionCursor::ClosedHand;
    return out;
  }
  if (in.ocrToolActive && in.hasOcrRegions && inside) {
    out.cursor = SelectionCursor::IBeam;
    return out;
  }
  if (auto cursor = textItemCursor(in, items)) {
    out.cursor = *cursor;
    return out;
  }
  if (auto arrow = annotationAtIndex(items, in.hoveredArrowIndex); arrow && arrowHandleHitAtPoint(*arrow, p)) {
    out.cursor = SelectionCursor::OpenHand;
    return out;
  }
  // During a move or rotation the cursor is fixed without a hit test, so it doesn't flicker when
  // the pointer runs off the outline.
  if (in.frameMoving) {
    out.cursor = SelectionCursor::ClosedHand;
    return out;
  }
  if (in.frameRotating) {
    out.cursor = SelectionCursor::OpenHand;
    return out;
  }
  const auto frame = annotationAtIndex(items, in.selectedFrameIndex);
  const bool frameOrEllipse = frame && (frame->kind == AnnotationKind::Frame || frame->kind == AnnotationKind::Ellipse);
  if (frameOrEllipse) {
    const FrameHover hover = frameHoverAtPoint(*frame, p);
    // Only a difference is reported: stored corner 2 and found corner 2 leave the optional empty,
    // while found corner 3 sets it to 3. This is set before the returns below, so it accompanies
    // whichever cursor is chosen.
    if (hover.rotateCorner != in.hoveredFrameRotateCorner) out.hoveredFrameRotateCorner = hover.rotateCorner;
    if (hover.rotateCorner >= 0 || hover.hitPart == kFramePartOutline) {
      out.cursor = SelectionCursor::OpenHand;
      return out;
    }
    // The comparison covers every part numbered from kFramePartCornerMinMin upwards, so the
    // numbering of the parts matters here. Lower values fall through to the brush and selection
    // rules.
    if (hover.hitPart >= kFramePartCornerMinMin) {
      out.cursor = SelectionCursor::Crosshair;
      return out;
    }
  } else if (in.hoveredFrameRotateCorner != -1) {
    // With no frame or ellipse selected, a corner left over from an earlier hover is reset. Once
    // the caller passes -1 back in, nothing more is reported.
    out.hoveredFrameRotateCorner = -1;
  }
  if (in.activeTool == kMosaicTool && (in.mosaicMode == 0 || in.mosaicMode == 2) && inside) {
    out.indicator = BrushIndicator::ShowMosaic;
    out.cursor = SelectionCursor::Crosshair;
    return out;
  }
  if (in.activeTool == kEraserTool && inside) {
    out.indicator = BrushIndicator::ShowEraser;
    out.cursor = SelectionCursor::Crosshair;
    return out;
  }

  // No brush applies from here on, so all the remaining returns carry Clear. The returns above the
  // brush tests leave Unchanged, which keeps an indicator that is already showing.
  out.indicator = BrushIndicator::Clear;
  if (penAnchorIndexAtPoint(shape, p) >= 0) {
    out.cursor = SelectionCursor::OpenHand;
    return out;
  }
  if (shape.currentMode == modeNumber(CaptureMode::Whiteboard) && in.whiteboardConfigured && in.activeTool == 0) {
    out.cursor = SelectionCursor::OpenHand;
    return out;
  }
  if (in.resizeHandlesShown) {
    // Even indices are corners and odd ones are sides. A miss gives -1, which takes the default
    // branch and goes on to the shape's corner vertices.
    switch (selectionHandleAtPoint(p, shape.selectedRect)) {
      case 0: case 2: case 4: case 6: out.cursor = SelectionCursor::Crosshair; return out;
      case 1: case 5: out.cursor = SelectionCursor::ResizeUpDown; return out;
      case 3: case 7: out.cursor = SelectionCursor::ResizeLeftRight; return out;
      default: break;
    }
  }
  if (cornerVertexIndexAtPoint(shape, p) >= 0) {
    out.cursor = SelectionCursor::Crosshair;
  } else if (inside && !shouldHandleAnnotationAtPoint(shape, p, in.activeTool, in.whiteboardConfigured)) {
    // The open hand appears only where the point is inside and no annotation claims it; outside
    // the selection, or over a claimed point, the arrow remains.
    out.cursor = SelectionCursor::OpenHand;
  } else {
    out.cursor = SelectionCursor::Arrow;
  }
  return out;
}

}  // namespace vex::capture
