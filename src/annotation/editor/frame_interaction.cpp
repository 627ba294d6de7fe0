// Frames, ellipses and spotlights: picked by their outline or a corner handle
// (as drawn, rotation included), moved inside the selection and resized by a
// corner. A rotated item is resized in its own axes with the opposite corner
// staying where it is on the screen.
#include <algorithm>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {

QPointF rotated(QPointF v, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

int toolForFrameKind(AnnotationKind k) {
  if (k == AnnotationKind::Ellipse) return kToolEllipse;
  if (k == AnnotationKind::SpotlightRect) return kToolSpotlightRect;
  if (k == AnnotationKind::SpotlightEllipse) return kToolSpotlightEllipse;
  return kToolFrame;
}

}  // namespace

// The new start and end of a box whose corner follows a point (in the box's
// own, unrotated frame), keeping at least 2 pt on each axis.
std::pair<QPointF, QPointF> resizedFrameBox(QPointF start, QPointF end, int corner, QPointF p) {
  const double minX = std::min(start.x(), end.x()), maxX = std::max(start.x(), end.x());
  const double minY = std::min(start.y(), end.y()), maxY = std::max(start.y(), end.y());
  switch (corner) {
    case 0: return {{std::min(p.x(), maxX - 2), std::min(p.y(), maxY - 2)}, {maxX, maxY}};
    case 1: return {{minX, std::min(p.y(), maxY - 2)}, {std::max(p.x(), minX + 2), maxY}};
    case 2: return {{minX, minY}, {std::max(p.x(), minX + 2), std::max(p.y(), minY + 2)}};
    case 3: return {{std::min(p.x(), maxX - 2), minY}, {maxX, std::max(p.y(), minY + 2)}};
    default: return {start, end};
  }
}

bool AnnotationEditor::handleFrameMouseDownAtPoint(QPointF p) {
  if (beginFrameRotateAtPoint(p)) {
    host_.annotationCanvasNeedsDisplay();
    return true;
  }
  const AnnotationPick pick = pickFrameAtPoint(model.annotations, interaction.selection.frame(), toPlanePoint(p));
  if (!pick) {
    if (interaction.selection.frame() != kNoIndex) {
      interaction.selection.clear(SelectedItem::Frame);
      interaction.frameDrag.reset();
      host_.annotationCanvasNeedsDisplay();
    }
    return false;
  }
  const AnnotationItem item = model.annotations[pick.index];
  const AnnotationKind k = item.kind;
  interaction.selection.select(SelectedItem::Frame, pick.index);
  interaction.lineAnchorDrag.reset();
  interaction.arrowDrag.reset();
  tools.activeTool = toolForFrameKind(k);
  const bool rectShape = k == AnnotationKind::Frame || k == AnnotationKind::SpotlightRect;
  const AnnotationValue picked = (item);
  const FrameBody& frame = *picked.frame();
  const int style = static_cast<int>(frame.frameStyle.value_or(0));
  if (rectShape) {
    tools.frameStyle = style;
    tools.frameCornerRadius = normalizedCornerRadii(frame)[0];
  } else {
    tools.ellipseStyle = style;
  }
  tools.frameStrokeWidth = strokeWidthOr(picked, 3);
  if (isSpotlightKind(k)) tools.spotlightOpacity = picked.common.opacity.value_or(0.7);
  tools.annotationColor = colorValue(picked);
  tools.activeAction = ToolbarActionId::Frame;
  host_.toolStateChanged();
  host_.setColorPaletteVisible(true);
  resetAnnotationScrollAccumulators();
  if (pick.part >= kFramePartCornerMinMin) {
    interaction.frameDrag = FrameDrag::resize(pick.index, pick.part - kFramePartCornerMinMin, item, p);
  } else if (pick.part == kFramePartOutline) {
    interaction.frameDrag = FrameDrag::move(pick.index, item, p);
    host_.setClosedHandCursor();
  } else {
    interaction.frameDrag.reset();
  }
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::updateFrameInteractionAtPoint(QPointF point) {
  if (!interaction.frameDrag || interaction.frameRotating()) return;
  FrameDrag& drag = *interaction.frameDrag;
  // The drag goes on only while its item stays picked.
  const qint64 index = drag.index();
  if (index != interaction.selection.frame() || index >= model.annotations.size()) return;
  if (!isFrameFamilyKind(model.annotations[index].kind)) return;
  if (!drag.beginsAt(point)) return;
  AnnotationValue item = drag.before();
  if (!item.frame()) return;
  FrameBody& frame = *item.frame();
  const QPointF s0 = frame.start.value_or(QPointF());
  const QPointF e0 = frame.end.value_or(QPointF());
  if (drag.kind() == FrameDrag::Kind::Resize) {
    if (drag.corner() < 0 || drag.corner() > 3) return;
    const QPointF p = clampInto(point, host_.annotationWorkingRect());
    const double theta = rotationOf(item);
    const QPointF c0 = rectFromPoints(s0, e0).center();
    // The corner follows the pointer in the item's own axes; the box is then
    // shifted so that its rotation about the new centre leaves the opposite
    // corner where it was on the screen.
    const QPointF local = c0 + rotated(p - c0, -theta);
    auto [start, end] = resizedFrameBox(s0, e0, drag.corner(), local);
    const QPointF c1 = rectFromPoints(start, end).center();
    const QPointF shift = rotated(c1 - c0, theta) - (c1 - c0);
    start += shift;
    end += shift;
    if (item.kind == AnnotationKind::Frame) {
      const double limit = std::min({64.0, std::abs(end.x() - start.x()) / 2, std::abs(end.y() - start.y()) / 2});
      std::vector<double> radii;
      for (double r : normalizedCornerRadii(frame)) radii.push_back(r < 0 ? 0.0 : std::min(r, limit));
      frame.cornerRadius = radii.front();
      frame.cornerRadii = std::move(radii);
    }
    frame.start = start;
    frame.end = end;
  } else {
    const QPointF d = point - drag.pressPoint();
    const QRectF box = rectFromPoints(s0, e0);
    const QRectF s = host_.selectedRect();
    const double dx = std::max(s.left() - box.left(), std::min(d.x(), s.right() - box.right()));
    const double dy = std::max(s.top() - box.top(), std::min(d.y(), s.bottom() - box.bottom()));
    frame.start = s0 + QPointF(dx, dy);
    frame.end = e0 + QPointF(dx, dy);
    host_.setClosedHandCursor();
  }
  model.annotations[index] = (item);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishFrameInteraction() {
  if (interaction.frameDrag && !interaction.frameRotating()) {
    if (const auto record = interaction.frameDrag->finish(model)) model.recordTransaction(*record);
    interaction.frameDrag.reset();
  }
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
