// Rotation knob drags of frame-family items and the wheel that rounds corners
// of frames and polyline vertices, with the corner-radius read-out.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/model/annotation_codec.h"
#include "app/text/localized_text.h"

namespace vex::annotation {

namespace {

// A knob drag passes through begin, update and finish: begin keeps the item as it was in
// interaction.frameDrag, update writes a turned copy of it into the model, and finish passes the
// resulting record, if there is one, to the model. The two wheel handlers look for a target near
// the pointer, turn the scroll into whole steps with wheelSteps and record the changed item at
// once through recordModify. Frames and lines keep separate accumulators and targets in
// interaction, so a fraction of a step carries over from one event to the next. The frame handler
// also places the read-out and starts its timer.
QRectF frameRect(const AnnotationValue& item) {
  const FrameBody* frame = item.frame();
  if (!frame) return {};
  return rectFromPoints(frame->start.value_or(QPointF()), frame->end.value_or(QPointF()));
}

std::array<QPointF, 4> cornersOf(const AnnotationValue& item) {
  const QRectF r = frameRect(item);
  return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};  // y up: (minX, minY) first
}

QPointF centreOf(const AnnotationValue& item) { return frameRect(item).center(); }

}  // namespace

// A precise delta counts a quarter, and the part short of a whole step stays in the accumulator
// with its sign: deltas of 3 and 3 give 0.75 (no step), then 1.5 (one step, 0.5 kept). Any other
// delta gives one step whatever its size. Zero would count as -1 there, so callers drop tiny
// deltas first.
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

// -1 matches no target that reaches the comparison in the wheel handler, so the next scroll starts
// counting from zero.
void AnnotationEditor::resetFrameWheel() {
  interaction.frameCanvasScrollAccumulator = 0;
  interaction.frameCanvasScrollTarget = -1;
}

void AnnotationEditor::resetLineWheel() {
  interaction.lineCanvasScrollAccumulator = 0;
  interaction.lineCanvasScrollTarget = kNoIndex;
}

bool AnnotationEditor::beginFrameRotateAtPoint(QPointF point) {
  const qint64 index = interaction.selection.frame();
  if (index < 0 || index >= model.annotations.size()) return false;
  const AnnotationItem& item = model.annotations[index];
  const AnnotationValue value = (item);
  if (!isFrameFamilyKind(value.kind)) return false;
  const QPointF c = centreOf(value);
  const double theta = rotationOf(value);
  const QPointF rel = point - c;
  // The corners are those of the unrotated box, so the pointer is turned back by the item's angle
  // about the centre before it is compared with them.
  const QPointF local = c + QPointF(rel.x() * std::cos(-theta) - rel.y() * std::sin(-theta),
                                    rel.x() * std::sin(-theta) + rel.y() * std::cos(-theta));
  const auto corners = cornersOf(value);
  for (int k = 0; k < 4; ++k) {
    const double d = pointDistance(local, corners[k]);
    // The knob is a ring just outside each corner. A press within 18 is refused here, and
    // handleFrameMouseDownAtPoint then goes on to its ordinary pick.
    if (d > 18 && d <= 22) {
      // The stored offset is the pointer's angle less the item's, so the item doesn't jump when
      // the drag starts. Pressing at 50° on an item turned 20° keeps 30°; a pointer at 80° then
      // gives 50°.
      interaction.frameDrag =
          FrameDrag::rotate(index, k, item, std::atan2(point.y() - c.y(), point.x() - c.x()) - theta);
      return true;
    }
  }
  return false;
}

void AnnotationEditor::updateFrameRotateAtPoint(QPointF point) {
  if (!interaction.frameRotating()) return;
  const FrameDrag& drag = *interaction.frameDrag;
  // The turn goes on only while its item stays picked.
  const qint64 index = drag.index();
  if (index != interaction.selection.frame() || index >= model.annotations.size()) return;
  // Each move starts from the item as it was at the press, so rounding errors don't add up over a
  // long drag.
  AnnotationValue item = drag.before();
  const QPointF c = centreOf(item);
  item.common.rotationRadians = std::atan2(point.y() - c.y(), point.x() - c.x()) - drag.pointerOffset();
  model.annotations[index] = (item);
  host_.annotationCanvasNeedsDisplay();
}

// The drag is dropped even when it yields no record, so a second call does nothing.
void AnnotationEditor::finishFrameRotate() {
  if (!interaction.frameRotating()) return;
  if (const auto record = interaction.frameDrag->finish(model)) model.recordTransaction(*record);
  interaction.frameDrag.reset();
}

// True means the scroll was taken, even if no radius changed; false means it fell on nothing this
// handler rounds.
bool AnnotationEditor::adjustSelectedFrameCornerRadiusAtPoint(QPointF point, double delta, bool precise, int phase) {
  const qint64 index = interaction.selection.frame();
  if (index < 0 || index >= model.annotations.size()) {
    resetFrameWheel();
    return false;
  }
  const AnnotationItem item = model.annotations[index];
  AnnotationValue value = (item);
  const AnnotationKind k = value.kind;
  if (k == AnnotationKind::Ellipse || k == AnnotationKind::SpotlightEllipse) {
    resetFrameWheel();
    return false;
  }
  if (k != AnnotationKind::Frame && k != AnnotationKind::SpotlightRect) return false;
  FrameBody& frame = *value.frame();
  const auto corners = cornersOf(value);
  const QRectF rect(corners[0], corners[2]);
  if (rect.width() < 2 || rect.height() < 2) {
    resetFrameWheel();
    return false;
  }
  // The reach shrinks as the whiteboard is enlarged: 6 at scale 1, 3 at scale 2. The floor on the
  // scale prevents a division by zero.
  const double r = host_.whiteboardConfigured() ? 6 / std::max(host_.whiteboardScale(), 0.000001) : 6;
  qint64 target = -1;
  // Corners are tried before edges and the inside; where two are in reach, the first wins.
  for (int c = 0; c < 4 && target < 0; ++c) {
    if (pointDistance(point, corners[c]) <= r) target = c;
  }
  if (target < 0) {
    const bool near_horizontal = (std::abs(point.y() - rect.top()) <= r || std::abs(point.y() - rect.bottom()) <= r) &&
                                 point.x() >= rect.left() - r && point.x() <= rect.right() + r;
    const bool near_vertical = (std::abs(point.x() - rect.left()) <= r || std::abs(point.x() - rect.right()) <= r) &&
                               point.y() >= rect.top() - r && point.y() <= rect.bottom() + r;
    // -2 stands for all four corners together, while -1 still means nothing was hit.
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
  // A fraction left from another gesture or corner must not count towards this one.
  if ((phase & kScrollPhaseBegan) || target != interaction.frameCanvasScrollTarget) {
    interaction.frameCanvasScrollAccumulator = 0;
    interaction.frameCanvasScrollTarget = target;
  }
  // This comes after the phase checks, so a gesture that begins without movement still resets the
  // count.
  if (std::abs(delta) < 0.0001) return true;
  const int steps = wheelSteps(interaction.frameCanvasScrollAccumulator, delta, precise);
  if (steps == 0) return true;
  auto radii = normalizedCornerRadii(frame);
  // Half the shorter side keeps neighbouring arcs from overlapping: a 100 by 40 frame stops at 20,
  // so 19 plus one step gives 20, not 21.
  const double cap = std::min(rect.width(), rect.height()) / 2;
  for (int c = 0; c < 4; ++c) {
    if (target != -2 && target != c) continue;
    double value = std::min({radii[c] + 2.0 * steps, 64.0, cap});
    radii[c] = value < 0 ? 0 : value;
  }
  const QPointF s = frame.start.value_or(QPointF());
  const QPointF e = frame.end.value_or(QPointF());
  frame.cornerRadii = std::vector<double>{radii[0], radii[1], radii[2], radii[3]};
  // The single radius follows the first corner, even when another one was changed.
  frame.cornerRadius = radii[0];
  const AnnotationItem after = (value);
  // A scroll that leaves the item equal to what it was adds no record and shows no read-out.
  if (after != item) {
    recordModify(index, item, after);
    tools.frameCornerRadius = radii[0];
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
  const qint64 index = interaction.selection.line();
  if (index < 0 || index >= model.annotations.size()) return false;
  const AnnotationItem item = model.annotations[index];
  AnnotationValue line = (item);
  if (line.kind != AnnotationKind::Line) return false;
  const PointList points = line.line()->points.value_or(PointList{});
  qint64 target = kNoIndex;
  // The first vertex in reach wins, so overlapping vertices resolve to the lower index.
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
  std::vector<double> radii = line.line()->cornerRadii.value_or(std::vector<double>{});
  // Missing radii count as square corners; without the padding, radii[target] could lie past the
  // end.
  if (radii.size() < points.size()) radii.resize(points.size(), 0.0);
  // The result stays within 0 to 96: 94 plus one step gives 96, and 2 less one step gives 0.
  double value = std::min(radii[target] + 4.0 * steps, 96.0);
  if (value < 0) value = 0;
  radii[target] = value;
  line.line()->cornerRadii = std::move(radii);
  recordModify(index, item, (line));
  host_.showModeIndicatorMessage(vex::app::localizedFormattedText(QStringLiteral("节点弧度 %.0f pt"), {value}));
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::showCornerRadiusReadoutAtCorner(qint64 corner, double radiusPx, QPointF start, QPointF end) {
  const double radius = std::max(radiusPx, 0.0);
  cornerReadout.label = QStringLiteral("%1px").arg(static_cast<long long>(std::llround(radius)));
  const QRectF rect = rectFromPoints(start, end);
  const QPointF centre = rect.center();
  // Any index outside 0 to 3, such as the -1 passed for all corners, puts the read-out at the
  // centre.
  if (corner < 0 || corner > 3) {
    cornerReadout.origin = centre;
  } else {
    const std::array<QPointF, 4> corners{rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    const QPointF p = corners[corner];
    const double d = pointDistance(p, centre);
    // The label sits 22 beyond the corner, on the line from the centre. With the corner at (0, 0)
    // and the centre at (30, 40), d is 50 and the origin (-13.2, -17.6). A tiny box has no usable
    // direction and would divide by almost zero, so it takes a fixed offset.
    cornerReadout.origin = d <= 1 ? p + QPointF(-22, -22) : p + (p - centre) * (22 / d);
  }
  cornerReadout.visible = true;
  cornerReadoutTimer_.start(3000);
}

void AnnotationEditor::restartCornerReadoutTimer(int msec) { cornerReadoutTimer_.start(std::max(msec, 0)); }

void AnnotationEditor::hideCornerRadiusReadout() {
  // With nothing shown and no timer running, a call costs no redraw.
  if (!cornerReadout.visible && !cornerReadoutTimer_.isActive()) return;
  cornerReadout.visible = false;
  cornerReadoutTimer_.stop();
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
