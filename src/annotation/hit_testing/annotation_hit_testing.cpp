/*
 * Finds which handle, corner, ring or outline of an item lies under a document point, by distance
 * tests that keep no state. Text boxes work y-down, so the point's y is negated before they are
 * tested. Rotated frames are handled by turning the point back instead of the frame, which lets
 * the corner, ellipse and rectangle tests assume an upright box. frameHoverAtPoint chains these
 * steps, and the first hit wins.
 */
#include "annotation/hit_testing/annotation_hit_testing.h"

#include "annotation/model/annotation_codec.h"

#include <cmath>

namespace vex::annotation {

namespace {

// A frame with either side below this has no outline or corner hit. The rotation ring test does
// not apply this limit.
constexpr double kDegenerateFrameSide = 2.0;

// Compares squares to avoid a root. A point exactly on the radius counts, and a NaN coordinate
// makes the test false.
bool withinRadius(PlanePoint a, PlanePoint b, double radius) { return squaredDistance(a, b) <= radius * radius; }

struct CornerSet {
  PlanePoint minMin, maxMin, maxMax, minMax;
};

CornerSet cornersOf(const PlaneRect& r) {
  return {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
}

// Corner handles numbered 2..5 in the order (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY).
int cornerHandleHit(PlanePoint p, const PlaneRect& r, double tolerance) {
  const CornerSet c = cornersOf(r);
  const PlanePoint order[4] = {c.minMin, c.maxMin, c.maxMax, c.minMax};
  for (int i = 0; i < 4; ++i) {
    // Relies on the four corner constants being consecutive: i = 2 gives 4, the (maxX, maxY)
    // corner. A hit is therefore never 0, which lets callers use the result as a condition.
    if (withinRadius(p, order[i], tolerance)) return kFramePartCornerMinMin + i;
  }
  return kFramePartNone;
}

bool pointsAreFinite(PlanePoint a, PlanePoint b, PlanePoint c) {
  return isFinitePoint(a) && isFinitePoint(b) && isFinitePoint(c);
}

}  // namespace

int textHandleAtPoint(const TextBox& box, PlanePoint documentPoint) {
  // The box works y-down: the point goes into that frame first.
  const PlanePoint working{documentPoint.x, -documentPoint.y};
  // On a small box the hit circles can overlap, so the order of this list decides which handle
  // wins.
  for (int handle : kTextHandleTestOrder) {
    const QPointF h = textHandleOffset(box, handle);
    if (withinRadius(working, {h.x(), h.y()}, kTextHandleHitRadius)) return handle;
  }
  return 0;
}

// Projects the offset from the centre onto the box's own axes, then compares it with half the
// width and height. With a rotation of 90 degrees (c = 0, s = 1), an offset of (0, 10) gives u =
// 10 and v = 0, so it is measured along the width.
bool textBoxContainsPoint(const TextBox& box, PlanePoint documentPoint) {
  const double x = documentPoint.x - box.centerX;
  const double y = -documentPoint.y - box.centerY;
  const double c = std::cos(box.rotation), s = std::sin(box.rotation);
  const double u = x * c + y * s;
  const double v = -x * s + y * c;
  return std::abs(u) <= box.width / 2.0 && std::abs(v) <= box.height / 2.0;
}

std::optional<AnnotationItem> annotationAtIndex(const QList<AnnotationItem>& annotations, qint64 index) {
  // at() needs a valid index, so a negative or outdated one has to be turned away here.
  if (index < 0 || index >= annotations.size()) return std::nullopt;
  return annotations.at(index);
}

std::optional<AnnotationItem> textHoverItem(const QList<AnnotationItem>& annotations,
                                            const AnnotationItem* editingTextAnnotation,
                                            qint64 selectedTextIndex) {
  // The edited item is returned whatever its kind; the kind check below applies to the selected
  // item only.
  if (editingTextAnnotation) return *editingTextAnnotation;
  auto item = annotationAtIndex(annotations, selectedTextIndex);
  if (item && isTextLikeKind(item->kind)) return item;
  return std::nullopt;
}

int textHoverHandleAtPoint(const QList<AnnotationItem>& annotations,
                           const AnnotationItem* editingTextAnnotation, qint64 selectedTextIndex,
                           PlanePoint documentPoint) {
  const auto item = textHoverItem(annotations, editingTextAnnotation, selectedTextIndex);
  if (!item) return 0;
  return textHandleAtPoint(textBoxGeometry(*item), documentPoint);
}


bool arrowHandleHitAtPoint(const AnnotationValue& item, PlanePoint documentPoint) {
  const ArrowBody* arrow = item.arrow();
  if (!arrow) return false;
  // A missing end is skipped and does not stop the tests of the other end and the control point.
  if (arrow->start && withinRadius(documentPoint, toPlanePoint(*arrow->start), kArrowEndpointHitRadius)) return true;
  if (arrow->end && withinRadius(documentPoint, toPlanePoint(*arrow->end), kArrowEndpointHitRadius)) return true;
  return withinRadius(documentPoint, toPlanePoint(arrowControlPoint(*arrow)), kArrowControlHitRadius);
}

int frameRotateCornerAtPoint(PlanePoint point, PlanePoint start, PlanePoint end, double handleRadius,
                             double ringInnerOffset, double ringOuterOffset) {
  const double inner = handleRadius + ringInnerOffset;
  const double outer = handleRadius + ringOuterOffset;
  // Written as a negation so that a NaN radius or offset is rejected too.
  if (!(outer > inner) || !pointsAreFinite(point, start, end)) return -1;
  const CornerSet c = cornersOf(rectSpannedByPoints(start, end));
  const PlanePoint order[4] = {c.minMin, c.maxMin, c.maxMax, c.minMax};
  for (int i = 0; i < 4; ++i) {
    const double d = std::sqrt(squaredDistance(point, order[i]));
    // With a radius of 6 and offsets of 12 and 16, a distance of 18 misses while 20 and 22 hit.
    // Where rings of a small frame overlap, the lower corner number wins.
    if (d > inner && d <= outer) return i;
  }
  return -1;
}

// The outline is the band between two ellipses whose half axes are grown and shrunk by the
// tolerance. For a 100 by 60 frame and tolerance 6, the band on the x axis runs from 44 to 56 off
// the centre: an offset of 47 hits, 40 falls inside the inner ellipse and misses.
int ellipseFrameHitPart(PlanePoint point, PlanePoint start, PlanePoint end, double tolerance) {
  if (!pointsAreFinite(point, start, end)) return kFramePartNone;
  const PlaneRect r = rectSpannedByPoints(start, end);
  if (r.width < kDegenerateFrameSide || r.height < kDegenerateFrameSide) return kFramePartNone;
  if (const int corner = cornerHandleHit(point, r, tolerance)) return corner;

  const double a = r.width / 2.0, b = r.height / 2.0;
  const double t = std::max(tolerance, 0.0);
  const double dx = point.x - r.midX(), dy = point.y - r.midY();
  const double outerX = dx / (a + t), outerY = dy / (b + t);
  if (outerX * outerX + outerY * outerY > 1.0) return kFramePartNone;
  // Once the tolerance uses up a half axis there is no inner ellipse, so the whole outer one
  // counts as outline, middle included. Leaving here also keeps the divisions below away from
  // zero.
  if (a - t <= 0 || b - t <= 0) return kFramePartOutline;
  const double innerX = dx / (a - t), innerY = dy / (b - t);
  if (innerX * innerX + innerY * innerY < 1.0) return kFramePartNone;
  return kFramePartOutline;
}

int rectFrameHitPart(PlanePoint point, PlanePoint start, PlanePoint end, double tolerance) {
  if (!pointsAreFinite(point, start, end)) return kFramePartNone;
  const PlaneRect r = rectSpannedByPoints(start, end);
  if (r.width < kDegenerateFrameSide || r.height < kDegenerateFrameSide) return kFramePartNone;
  // Corners come first because they lie on the outline as well and would otherwise be reported as
  // part 1.
  if (const int corner = cornerHandleHit(point, r, tolerance)) return corner;

  const double t = std::max(tolerance, 0.0);
  const bool inHorizontalBand = point.x >= r.minX() - t && point.x <= r.maxX() + t;
  const bool nearBottomOrTop = std::abs(point.y - r.minY()) <= t || std::abs(point.y - r.maxY()) <= t;
  const bool inVerticalBand = point.y >= r.minY() - t && point.y <= r.maxY() + t;
  const bool nearLeftOrRight = std::abs(point.x - r.minX()) <= t || std::abs(point.x - r.maxX()) <= t;
  // Each edge needs its band, or it would act as an endless line. With x from 0 to 100, y from 0
  // to 60 and t = 6, (50, 64) hits the maxY edge, while (120, 60) is level with that edge but
  // beyond its end and misses.
  if ((inHorizontalBand && nearBottomOrTop) || (inVerticalBand && nearLeftOrRight)) return kFramePartOutline;
  return kFramePartNone;
}


// Rotates the point by the negative angle about the midpoint of start and end. With the centre at
// (0, 0) and an angle of 90 degrees, (0, 10) becomes (10, 0). A missing start or end is read as
// the origin, so callers that need a true centre check both first, as frameHoverAtPoint does.
PlanePoint pointInUnrotatedFrame(const AnnotationValue& item, PlanePoint documentPoint) {
  const FrameBody* frame = item.frame();
  if (!frame) return documentPoint;
  const PlanePoint start = toPlanePoint(frame->start.value_or(QPointF()));
  const PlanePoint end = toPlanePoint(frame->end.value_or(QPointF()));
  const double angle = rotationOf(item);
  if (!std::isfinite(angle) || angle == 0.0) return documentPoint;
  const PlanePoint centre{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0};
  const double c = std::cos(-angle), s = std::sin(-angle);
  const double dx = documentPoint.x - centre.x, dy = documentPoint.y - centre.y;
  return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}


FrameHover frameHoverAtPoint(const AnnotationValue& item, PlanePoint documentPoint) {
  FrameHover hover;
  const FrameBody* frame = item.frame();
  if (!frame) return hover;
  const auto& start = frame->start;
  const auto& end = frame->end;
  if (!start || !end) return hover;
  const PlanePoint local = pointInUnrotatedFrame(item, documentPoint);
  hover.rotateCorner = frameRotateCornerAtPoint(local, toPlanePoint(*start), toPlanePoint(*end), kFrameHandleRadius,
                                                kFrameRotateRingInnerOffset, kFrameRotateRingOuterOffset);
  // The ring is tested before the outline, so a point on an edge 20 from a corner reports rotation
  // and leaves hitPart at none. At most one of the two fields is ever set.
  if (hover.rotateCorner >= 0) return hover;
  if (item.kind == AnnotationKind::Ellipse || item.kind == AnnotationKind::SpotlightEllipse) {
    hover.hitPart = ellipseFrameHitPart(local, toPlanePoint(*start), toPlanePoint(*end), kFrameHitTolerance);
  } else {
    hover.hitPart = rectFrameHitPart(local, toPlanePoint(*start), toPlanePoint(*end), kFrameHitTolerance);
  }
  return hover;
}

}  // namespace vex::annotation
