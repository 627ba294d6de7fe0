// Picking an arrow and dragging its start, end and bend point.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

bool AnnotationEditor::handleArrowMouseDownAtPoint(QPointF p) {
  const AnnotationPick pick =
      pickArrowAtPoint(model.annotations, interaction.selectedArrowIndex, interaction.hoveredArrowIndex, toPlanePoint(p));
  if (!pick) {
    if (interaction.selectedArrowIndex != kNoIndex) {
      interaction.selectedArrowIndex = kNoIndex;
      host_.annotationCanvasNeedsDisplay();
    }
    return false;
  }
  const AnnotationItem& arrow = model.annotations[pick.index];
  const AnnotationValue picked = (arrow);
  interaction.selectedArrowIndex = pick.index;
  interaction.selectedTextIndex = kNoIndex;
  interaction.selectedLineIndex = kNoIndex;
  interaction.activeLineAnchorIndex = kNoIndex;
  interaction.selectedFrameIndex = kNoIndex;
  interaction.lineInteractionBefore.reset();
  interaction.frameInteractionBefore.reset();
  interaction.activeFrameCorner = -1;
  interaction.frameMoving = false;
  tools.activeTool = kToolArrow;
  tools.arrowStyle = static_cast<int>(picked.arrow()->arrowStyle.value_or(0));
  tools.arrowStrokeWidth = strokeWidthOr(picked, 3);
  tools.annotationColor = colorValue(picked);
  host_.mirrorToolStylesOnToolbar();
  host_.setToolbarActiveAction(ToolbarActionId::Arrow);
  host_.setColorPaletteVisible(true);
  resetAnnotationScrollAccumulators();
  // The shaft only selects: a drag after it moves nothing.
  if (pick.part == kArrowPartShaft) {
    interaction.activeArrowHandle = 0;
    interaction.arrowInteractionBefore.reset();
  } else {
    interaction.activeArrowHandle = pick.part;
    interaction.arrowInteractionBefore = arrow;
  }
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::updateArrowInteractionAtPoint(QPointF point) {
  const qint64 index = interaction.selectedArrowIndex;
  if (!validIndexOfKind(index, AnnotationKind::Arrow) || !interaction.arrowInteractionBefore) return;
  const QPointF p = clampInto(point, host_.annotationWorkingRect());
  AnnotationValue value = (*interaction.arrowInteractionBefore);
  ArrowBody& body = *value.arrow();
  const QPointF s0 = body.start.value_or(QPointF());
  const QPointF e0 = body.end.value_or(QPointF());
  const QPointF c0 = arrowControlPoint(body);
  switch (interaction.activeArrowHandle) {
    case kArrowPartStart:
      body.start = p;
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
  const qint64 index = interaction.selectedArrowIndex;
  if (validIndexOfKind(index, AnnotationKind::Arrow) && interaction.arrowInteractionBefore &&
      model.annotations[index] != *interaction.arrowInteractionBefore) {
    const AnnotationItem& before = *interaction.arrowInteractionBefore;
    const AnnotationItem current = model.annotations[index];
    QList<AnnotationChange> changes{AnnotationModel::changeEntry(index, before, current)};
    const qint64 caption = model.linkedCaptionIndexForOwner(current);
    if (caption != kNoIndex) {
      AnnotationItem placedBefore = model.annotations[caption];
      AnnotationModel::positionLinkedCaption(placedBefore, before);
      if (placedBefore != model.annotations[caption])
        changes.append(AnnotationModel::changeEntry(caption, placedBefore, model.annotations[caption]));
    }
    model.recordTransaction(AnnotationModel::modifyRecord(changes));
  }
  interaction.activeArrowHandle = 0;
  interaction.arrowInteractionBefore.reset();
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::updateArrowHoverAtPoint(QPointF point) {
  const qint64 hovered = hoveredArrowIndexAtPoint(model.annotations, toPlanePoint(point));
  if (hovered == interaction.hoveredArrowIndex) return;
  interaction.hoveredArrowIndex = hovered;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
