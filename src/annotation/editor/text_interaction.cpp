// Dragging text, badge and sticker items: move, rotate and resize by handle.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {
// Turns an offset along a box's own axes into one along the plane's axes.
QPointF rotate(double theta, double a, double b) {
  return {a * std::cos(theta) - b * std::sin(theta), a * std::sin(theta) + b * std::cos(theta)};
}
}  // namespace

// Each call starts again from the item as it was at the press, so rounding does not build up over
// a drag. The result goes straight into the model; the undo record waits for
// finishTextInteraction.
void AnnotationEditor::updateTextInteractionAtPoint(QPointF point) {
  // Undo and redo let go of the picked item: a drag of it goes no further.
  if (!interaction.textDrag || interaction.textDrag->index() != interaction.selection.text()) return;
  const TextItemDrag& drag = *interaction.textDrag;
  const qint64 index = drag.index();
  if (index < 0 || index >= model.annotations.size()) return;
  const AnnotationItem& before = drag.before();
  const AnnotationKind k = before.kind;
  AnnotationValue updated = withBodyFamily(before, AnnotationKind::Text);
  TextBox g = textBoxGeometry(updated);
  const double x = point.x(), y = point.y();
  const int handle = drag.handle();
  if (handle == 2 || handle == 3) {
    g.centerX += x - drag.startPoint().x();
    // Pointer y grows upward and box y downward: a pointer going from 100 to 110 lowers centerY by
    // 10.
    g.centerY -= y - drag.startPoint().y();
  } else if (handle == 1) {
    // Subtracting the offset taken at the press keeps the item from jumping to face the pointer
    // when the drag begins.
    g.rotation = std::atan2(-y - g.centerY, x - g.centerX) - drag.rotationPointerOffset();
  } else if (handle == 6) {
    const double theta = g.rotation;
    double w = g.width, h = g.height, f = g.fontSize;
    // The corner that stays fixed during the resize; the new centre is worked out from it.
    const QPointF corner = QPointF(g.centerX, g.centerY) + rotate(theta, -w / 2, -h / 2);
    const QPointF v = QPointF(x, -y) - corner;
    // The pointer's distance from the corner along the box's axes, as fractions of its size. For a
    // 100 by 50 box and a pointer 150 along and 60 down, u is 1.5 and t is 1.2, so both sides
    // scale by 1.5.
    const double u = (v.x() * std::cos(theta) + v.y() * std::sin(theta)) / std::max(w, 1.0);
    const double t = (v.y() * std::cos(theta) - v.x() * std::sin(theta)) / std::max(h, 1.0);
    double s = std::max(u, t);
    if (k == AnnotationKind::Sticker) {
      // A sticker has no upper limit, but neither side goes below 1.
      s = std::max({s, 1 / std::max(w, 1.0), 1 / std::max(h, 1.0)});
      w *= s;
      h *= s;
    } else {
      const double lo = k == AnnotationKind::Badge
                            ? std::max({16 / std::max(w, 1.0), 16 / std::max(h, 1.0), 8 / std::max(f, 1.0)})
                            : std::max({48 / std::max(w, 1.0), 28 / std::max(h, 1.0), 8 / std::max(f, 1.0)});
      // The scale that brings the font to 96; a font under 8 is treated as 8, giving 12.
      const double hi = f < 8 ? 12 : 96 / f;
      // The lower bound is applied last, so it wins when the two conflict.
      s = std::max(lo, std::min(s, hi));
      w *= s;
      h *= s;
      f = std::clamp(f * s, 8.0, 96.0);
    }
    QPointF centre = corner + rotate(theta, w / 2, h / 2);
    if (k == AnnotationKind::Text) {
      tools.textFontSize = f;
      const QSizeF measured = measureTextInItsRoom(updated, g, f);
      const double W = std::max(measured.width(), 48.0), H = std::max(measured.height(), 28.0);
      // The measured size replaces the scaled one, so the centre shifts by half the difference to
      // hold the corner.
      centre += rotate(theta, (W - w) / 2, (H - h) / 2);
      w = W;
      h = H;
    }
    g.centerX = centre.x();
    g.centerY = centre.y();
    g.width = w;
    g.height = h;
    g.fontSize = f;
  }
  storeTextBoxGeometry(g, updated);
  const quint64 ownerId = updated.common.captionOwnerId.value_or(0);
  // Set before the item is built, so positionLinkedCaption below receives a caption already marked
  // as moved by hand.
  if (ownerId != 0 && (handle == 2 || handle == 3)) updated.box()->captionManuallyPositioned = true;
  AnnotationItem item = (updated);
  const qint64 owner = model.annotationIndexForID(ownerId);
  if (owner != kNoIndex) AnnotationModel::positionLinkedCaption(item, model.annotations[owner]);
  model.annotations[index] = item;
  if (k == AnnotationKind::Badge) model.updateLinkedCaptionPositionForOwner(item, nullptr);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishTextInteraction() {
  const qint64 index = interaction.textDrag ? interaction.textDrag->index() : kNoIndex;
  // When the picked item is no longer the dragged one, the drag is dropped without a record.
  if (index >= 0 && index < model.annotations.size() && index == interaction.selection.text()) {
    if (const AnnotationValue badge = (model.annotations[index]); badge.kind == AnnotationKind::Badge) {
      const qint64 shape = badge.box()->badgeShape.value_or(0);
      const double height = badge.box()->height.value_or(0);
      // The next badge placed takes the dragged size, read from the height for shapes 3 and 7 and
      // otherwise from the width.
      tools.stepBadgeSize = ((shape == 3 || shape == 7) && height > 0) ? height : badge.box()->width.value_or(0);
    }
    if (const auto record = interaction.textDrag->finish(model)) model.recordTransaction(*record);
  }
  interaction.textDrag.reset();
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
