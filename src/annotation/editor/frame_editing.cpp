// Rotation knob drags of frame-family items and the wheel that rounds corners
// of frames and polyline vertices, with the corner-radius read-out.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "app/text/localized_text.h"

namespace vex::annotation {

namespace {

std::array<QPointF, 4> cornersOf(const AnnotationItem& item) {
  const QRectF r = rectFromPoints(itemPoint(item, QStringLiteral("start")).value_or(QPointF()),
                                  itemPoint(item, QStringLiteral("end")).value_or(QPointF()));
  return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};  // y up: (minX, minY) first
}

QPointF centreOf(const AnnotationItem& item) {
  return rectFromPoints(itemPoint(item, QStringLiteral("start")).value_or(QPointF()),
                        itemPoint(item, QStringLiteral("end")).value_or(QPointF()))
      .center();
}

}  // namespace

int AnnotationEditor::wheelSteps(double& accumulator, double delta, bool precise) {
  if (precise) {
    accumulator += 0.25 * delta;
    const int steps = static_cast<int>(std::trunc(accumulator));
    accumulator -= steps;
    return steps;
  }
  accumulator = 0;
  return delta > 0 ? 1 : -1;
}

void AnnotationEditor::resetFrameWheel() {
  interaction.frameCanvasScrollAccumulator = 0;
  interaction.frameCanvasScrollTarget = -1;
}

void AnnotationEditor::resetLineWheel() {
  interaction.lineCanvasScrollAccumulator = 0;
  interaction.lineCanvasScrollTarget = kNoIndex;
}

bool AnnotationEditor::beginFrameRotateAtPoint(QPointF point) {
  const qint64 index = interaction.selectedFrameIndex;
  if (index < 0 || index >= model.annotations.size()) return false;
  const AnnotationItem& item = model.annotations[index];
  if (!isFrameFamilyKind(itemKind(item))) return false;
  const QPointF c = centreOf(item);
  const double theta = itemNumberOr(item, QStringLiteral("rotationRadians"), 0.0);
  const QPointF rel = point - c;
  const QPointF local = c + QPointF(rel.x() * std::cos(-theta) - rel.y() * std::sin(-theta),
                                    rel.x() * std::sin(-theta) + rel.y() * std::cos(-theta));
  const auto corners = cornersOf(item);
  for (int k = 0; k < 4; ++k) {
    const double d = pointDistance(local, corners[k]);
    if (d > 18 && d <= 22) {
      interaction.frameRotating = true;
      interaction.activeFrameRotateCorner = k;
      interaction.frameInteractionBefore = item;
      interaction.frameRotationPointerOffset = std::atan2(point.y() - c.y(), point.x() - c.x()) - theta;
      return true;
    }
  }
  return false;
}

void AnnotationEditor::updateFrameRotateAtPoint(QPointF point) {
  const qint64 index = interaction.selectedFrameIndex;
  if (!interaction.frameRotating || index < 0 || index >= model.annotations.size() || !interaction.frameInteractionBefore) {
    return;
  }
  AnnotationItem item = *interaction.frameInteractionBefore;
  const QPointF c = centreOf(item);
  item.insert(QStringLiteral("rotationRadians"),
              std::atan2(point.y() - c.y(), point.x() - c.x()) - interaction.frameRotationPointerOffset);
  model.annotations[index] = item;
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishFrameRotate() {
  if (!interaction.frameRotating) return;
  const qint64 index = interaction.selectedFrameIndex;
  if (interaction.frameInteractionBefore && index >= 0 && index < model.annotations.size() &&
      model.annotations[index] != *interaction.frameInteractionBefore) {
    model.recordTransaction(AnnotationModel::modifyRecord(
        {AnnotationModel::changeEntry(index, *interaction.frameInteractionBefore, model.annotations[index])}));
  }
  interaction.frameRotating = false;
  interaction.activeFrameRotateCorner = -1;
  interaction.frameInteractionBefore.reset();
}

bool AnnotationEditor::adjustSelectedFrameCornerRadiusAtPoint(QPointF point, double delta, bool precise, int phase) {
  const qint64 index = interaction.selectedFrameIndex;
  if (index < 0 || index >= model.annotations.size()) {
    resetFrameWheel();
    return false;
  }
  const AnnotationItem item = model.annotations[index];
  const QString k = itemKind(item);
  if (k == kind::kEllipse || k == kind::kSpotlightEllipse) {
    resetFrameWheel();
    return false;
  }
  if (k != kind::kFrame && k != kind::kSpotlightRect) return false;
  const auto corners = cornersOf(item);
  const QRectF rect(corners[0], corners[2]);
  if (rect.width() < 2 || rect.height() < 2) {
    resetFrameWheel();
    return false;
  }
  const double r = host_.whiteboardConfigured() ? 6 / std::max(host_.whiteboardScale(), 0.000001) : 6;
  qint64 target = -1;
  for (int c = 0; c < 4 && target < 0; ++c) {
    if (pointDistance(point, corners[c]) <= r) target = c;
  }
  if (target < 0) {
    const bool near_horizontal = (std::abs(point.y() - rect.top()) <= r || std::abs(point.y() - rect.bottom()) <= r) &&
                                 point.x() >= rect.left() - r && point.x() <= rect.right() + r;
    const bool near_vertical = (std::abs(point.x() - rect.left()) <= r || std::abs(point.x() - rect.right()) <= r) &&
                               point.y() >= rect.top() - r && point.y() <= rect.bottom() + r;
    if (near_horizontal || near_vertical || rect.contains(point)) target = -2;
  }
  if (target == -1) {
    resetFrameWheel();
    return false;
  }
  if (phase & (kScrollPhaseEnded | kScrollPhaseCancelled)) {
    resetFrameWheel();
    return true;
  }
  if ((phase & kScrollPhaseBegan) || target != interaction.frameCanvasScrollTarget) {
    interaction.frameCanvasScrollAccumulator = 0;
    interaction.frameCanvasScrollTarget = target;
  }
  if (std::abs(delta) < 0.0001) return true;
  const int steps = wheelSteps(interaction.frameCanvasScrollAccumulator, delta, precise);
  if (steps == 0) return true;
  auto radii = normalizedCornerRadii(item);
  const double cap = std::min(rect.width(), rect.height()) / 2;
  for (int c = 0; c < 4; ++c) {
    if (target != -2 && target != c) continue;
    double value = std::min({radii[c] + 2.0 * steps, 64.0, cap});
    radii[c] = value < 0 ? 0 : value;
  }
  AnnotationItem after = item;
  after.insert(QStringLiteral("cornerRadii"), QVariantList{radii[0], radii[1], radii[2], radii[3]});
  after.insert(QStringLiteral("cornerRadius"), radii[0]);
  if (after != item) {
    recordModify(index, item, after);
    tools.frameCornerRadius = radii[0];
    const QPointF s = itemPoint(item, QStringLiteral("start")).value_or(QPointF());
    const QPointF e = itemPoint(item, QStringLiteral("end")).value_or(QPointF());
    if (target == -2) {
      showCornerRadiusReadoutAtCorner(-1, radii[0], s, e);
    } else {
      showCornerRadiusReadoutAtCorner(target, radii[target], s, e);
    }
    host_.annotationCanvasNeedsDisplay();
  }
  return true;
}

bool AnnotationEditor::adjustSelectedLineCornerRadiusAtPoint(QPointF point, double delta, bool precise, int phase) {
  const qint64 index = interaction.selectedLineIndex;
  if (index < 0 || index >= model.annotations.size() || itemKind(model.annotations[index]) != kind::kLine) return false;
  const AnnotationItem item = model.annotations[index];
  const std::vector<QPointF> points = itemPoints(item);
  qint64 target = kNoIndex;
  for (size_t i = 0; i < points.size(); ++i) {
    if (pointDistance(point, points[i]) <= 6) {
      target = static_cast<qint64>(i);
      break;
    }
  }
  if (target == kNoIndex) {
    resetLineWheel();
    return false;
  }
  if (phase & (kScrollPhaseEnded | kScrollPhaseCancelled)) {
    resetLineWheel();
    return true;
  }
  if ((phase & kScrollPhaseBegan) || target != interaction.lineCanvasScrollTarget) {
    interaction.lineCanvasScrollAccumulator = 0;
    interaction.lineCanvasScrollTarget = target;
  }
  if (std::abs(delta) < 0.0001) return true;
  const int steps = wheelSteps(interaction.lineCanvasScrollAccumulator, delta, precise);
  if (steps == 0) return true;
  QVariantList radii = item.value(QStringLiteral("cornerRadii")).toList();
  while (radii.size() < static_cast<qsizetype>(points.size())) radii.append(0.0);
  double value = std::min(numberValue(radii[target]).value_or(0.0) + 4.0 * steps, 96.0);
  if (value < 0) value = 0;
  radii[target] = value;
  AnnotationItem after = item;
  after.insert(QStringLiteral("cornerRadii"), radii);
  recordModify(index, item, after);
  host_.showModeIndicatorMessage(vex::app::localizedFormattedText(QStringLiteral("节点弧度 %.0f pt"), {value}));
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::showCornerRadiusReadoutAtCorner(qint64 corner, double radiusPx, QPointF start, QPointF end) {
  const double radius = std::max(radiusPx, 0.0);
  cornerReadout.radiusPx = radius;
  cornerReadout.corner = corner;
  cornerReadout.label = QStringLiteral("%1px").arg(static_cast<long long>(std::llround(radius)));
  const QRectF rect = rectFromPoints(start, end);
  const QPointF centre = rect.center();
  if (corner < 0 || corner > 3) {
    cornerReadout.origin = centre;
  } else {
    const std::array<QPointF, 4> corners{rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    const QPointF p = corners[corner];
    const double d = pointDistance(p, centre);
    cornerReadout.origin = d <= 1 ? p + QPointF(-22, -22) : p + (p - centre) * (22 / d);
  }
  cornerReadout.visible = true;
  cornerReadoutTimer_.start(3000);
}

void AnnotationEditor::restartCornerReadoutTimer(int msec) { cornerReadoutTimer_.start(std::max(msec, 0)); }

void AnnotationEditor::hideCornerRadiusReadout() {
  if (!cornerReadout.visible && !cornerReadoutTimer_.isActive()) return;
  cornerReadout.visible = false;
  cornerReadoutTimer_.stop();
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
