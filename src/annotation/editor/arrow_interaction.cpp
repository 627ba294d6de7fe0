// Picking an arrow and dragging its start, end and bend point.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

// Returns false on a miss, after dropping any arrow selection, so that the next handler can try
// the press.
bool AnnotationEditor::handleArrowMouseDownAtPoint(QPointF p) {
  const AnnotationPick pick =
      pickArrowAtPoint(model.annotations, interaction.selection.arrow(), interaction.hoveredArrowIndex, toPlanePoint(p));
  if (!pick) {
    if (interaction.selection.arrow() != kNoIndex) {
      interaction.selection.clear(SelectedItem::Arrow);
      host_.annotationCanvasNeedsDisplay();
    }
    return false;
  }
  const AnnotationItem& arrow = model.annotations[pick.index];
  const AnnotationValue picked = (arrow);
  interaction.selection.select(SelectedItem::Arrow, pick.index);
  // Drops drags of other item types, leaving at most the arrow's own.
  interaction.lineAnchorDrag.reset();
  interaction.frameDrag.reset();
  // The tools take over the picked arrow's style, width and colour, so the next arrow drawn
  // matches it. This comes before toolStateChanged(), which makes the toolbar show the new state.
  tools.activeTool = kToolArrow;
  tools.arrowStyle = static_cast<int>(picked.arrow()->arrowStyle.value_or(0));
  tools.arrowStrokeWidth = strokeWidthOr(picked, 3);
  tools.annotationColor = colorValue(picked);
  tools.activeAction = ToolbarActionId::Arrow;
  host_.toolStateChanged();
  host_.setColorPaletteVisible(true);
  resetAnnotationScrollAccumulators();
  // The shaft only selects: a drag after it moves nothing.
  if (pick.part == kArrowPartShaft) {
    interaction.arrowDrag.reset();
  } else {
    interaction.arrowDrag.emplace(pick.index, pick.part, arrow);
  }
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::updateArrowInteractionAtPoint(QPointF point) {
  if (!interaction.arrowDrag) return;
  const ArrowHandleDrag& drag = *interaction.arrowDrag;
  const qint64 index = drag.index();
  if (!validIndexOfKind(index, AnnotationKind::Arrow)) return;
  const QPointF p = clampInto(point, host_.annotationWorkingRect());
  // Each move starts again from the arrow as it was at the press, so offsets don't add up over
  // many events.
  AnnotationValue value = drag.before();
  ArrowBody& body = *value.arrow();
  const QPointF s0 = body.start.value_or(QPointF());
  const QPointF e0 = body.end.value_or(QPointF());
  const QPointF c0 = arrowControlPoint(body);
  switch (drag.handle()) {
    case kArrowPartStart:
      body.start = p;
      // Moving one end shifts the midpoint by half as much, so the bend follows by half and keeps
      // its offset. With ends (0,0) and (100,0) and bend (50,20), dragging the start to (20,10)
      // puts the bend at (60,25), still 20 above the midpoint (60,5).
      body.curveAnchor = c0 + (p - s0) / 2;
      break;
    case kArrowPartEnd:
      body.end = p;
      body.curveAnchor = c0 + (p - e0) / 2;
      break;
    case kArrowPartControl:
      body.curveAnchor = p;
      break;
    default:
      break;
  }
  const AnnotationItem arrow = (value);
  model.annotations[index] = arrow;
  model.updateLinkedCaptionPositionForOwner(arrow, nullptr);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishArrowInteraction() {
  if (interaction.arrowDrag) {
    // The moves changed the model directly; only here is the drag recorded, and only if finish()
    // yields a record.
    if (const auto record = interaction.arrowDrag->finish(model)) model.recordTransaction(*record);
    interaction.arrowDrag.reset();
  }
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::updateArrowHoverAtPoint(QPointF point) {
  const qint64 hovered = hoveredArrowIndexAtPoint(model.annotations, toPlanePoint(point));
  // Repaints only when the hovered arrow changes, not on every mouse move.
  if (hovered == interaction.hoveredArrowIndex) return;
  interaction.hoveredArrowIndex = hovered;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
