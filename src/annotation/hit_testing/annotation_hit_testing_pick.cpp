/*
 * Decides which arrow, polyline or frame item a pointer-down takes, and by which part. Each family
 * has a function that tests one item and returns 0 for a miss; pickWithSelectedFirst runs it over
 * the list through a lambda that wraps the part in an AnnotationPick. The selected item gets the
 * first try, so it can still be grabbed beneath items drawn over it. hoveredArrowIndexAtPoint
 * walks the list on its own and gives the selection no preference.
 */
#include "annotation/hit_testing/annotation_hit_testing_pick.h"

#include <cmath>

#include "annotation/geometry/polyline_geometry.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {

double distance(PlanePoint a, PlanePoint b) { return std::sqrt(squaredDistance(a, b)); }

// Distance to a segment, not to the endless line: the projection t is clamped to the two ends. For
// a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3 and becomes 1, so the distance is measured to
// (10, 0) and is 5.
double chordDistance(PlanePoint p, PlanePoint a, PlanePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  // A chord no longer than 0.01 is treated as a point, which avoids dividing by zero or nearly
  // zero.
  if (lengthSquared <= 0.0001) return distance(p, a);
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

// The selected item of the kinds `wanted` accepts first, then the list from
// the top down; only items of those kinds are read into typed values.
template <typename Wanted, typename Test>
AnnotationPick pickWithSelectedFirst(const QList<AnnotationItem>& items, qint64 selectedIndex, Wanted wanted,
                                     Test test) {
  auto tryItem = [&](qint64 i, bool selected) {
    const AnnotationItem& item = items.at(i);
    if (!wanted(item.kind)) return AnnotationPick{};
    return test((item), i, selected);
  };
  // An index outside the list only skips the first try; the walk below still runs.
  if (selectedIndex >= 0 && selectedIndex < items.size()) {
    AnnotationPick pick = tryItem(selectedIndex, true);
    if (pick.part != 0) return pick;
  }
  for (qint64 i = items.size() - 1; i >= 0; --i) {
    // The selected item comes round again here with selected = false. It has already missed under
    // the wider test, so this cannot turn it into a hit.
    AnnotationPick pick = tryItem(i, false);
    if (pick.part != 0) return pick;
  }
  return {};
}

bool isArrow(AnnotationKind kind) { return kind == AnnotationKind::Arrow; }
bool isLine(AnnotationKind kind) { return kind == AnnotationKind::Line; }

}  // namespace

// Walks the curve in equal steps of t and keeps the smallest distance to a chord. For start (0,
// 0), end (10, 0) and controlPoint (5, 5), q is (5, 10), and at t = 1/2 the curve is at (5, 5) as
// wanted.
double arrowShaftDistance(PlanePoint point, PlanePoint start, PlanePoint end, PlanePoint controlPoint) {
  // The Bézier control point that makes the curve pass through controlPoint at t = 1/2.
  const PlanePoint q{2 * controlPoint.x - (start.x + end.x) / 2, 2 * controlPoint.y - (start.y + end.y) / 2};
  double best = distance(point, start);
  PlanePoint previous = start;
  for (int k = 1; k <= kArrowShaftSamples; ++k) {
    const double t = static_cast<double>(k) / kArrowShaftSamples, mt = 1 - t;
    const PlanePoint b{mt * mt * start.x + 2 * t * mt * q.x + t * t * end.x,
                       mt * mt * start.y + 2 * t * mt * q.y + t * t * end.y};
    best = std::min(best, chordDistance(point, previous, b));
    previous = b;
  }
  return best;
}


int arrowHitPart(const AnnotationValue& item, PlanePoint point, bool controlPointCounts) {
  const ArrowBody* arrow = item.arrow();
  if (!arrow || !arrow->start || !arrow->end || !isFinitePoint(point)) return kArrowPartNone;
  const PlanePoint s = toPlanePoint(*arrow->start), e = toPlanePoint(*arrow->end);
  const PlanePoint c = toPlanePoint(arrowControlPoint(*arrow));
  // The shaft runs through both ends and the control point, so it has to be tested last or it
  // would hide them.
  if (distance(point, s) <= kArrowEndpointHitRadius) return kArrowPartStart;
  if (distance(point, e) <= kArrowEndpointHitRadius) return kArrowPartEnd;
  // When the control point does not count, a press on it falls through and is reported as the
  // shaft.
  if (controlPointCounts && distance(point, c) <= kArrowControlHitRadius) return kArrowPartControl;
  if (arrowShaftDistance(point, s, e, c) <= kArrowShaftHitDistance) return kArrowPartShaft;
  return kArrowPartNone;
}

AnnotationPick pickArrowAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedArrowIndex,
                                qint64 hoveredArrowIndex, PlanePoint point) {
  return pickWithSelectedFirst(annotations, selectedArrowIndex, isArrow, [&](const AnnotationValue& item, qint64 i,
                                                                             bool selected) {
    // An arrow neither selected nor hovered can be taken by its ends or shaft only.
    const int part = arrowHitPart(item, point, selected || i == hoveredArrowIndex);
    return part ? AnnotationPick{i, part} : AnnotationPick{};
  });
}

qint64 hoveredArrowIndexAtPoint(const QList<AnnotationItem>& annotations, PlanePoint point) {
  for (qint64 i = annotations.size() - 1; i >= 0; --i) {
    const AnnotationItem& item = annotations.at(i);
    // The control point counts for every arrow here, and its radius of 7 reaches slightly beyond
    // the shaft's 6.
    if (isArrow(item.kind) && arrowHitPart((item), point, true) != kArrowPartNone) return i;
  }
  return kNoIndex;
}


int polylineHitPart(const AnnotationValue& item, PlanePoint point, qint64* vertexIndex) {
  // Reset first, so the caller sees kNoIndex after a miss or a segment hit.
  if (vertexIndex) *vertexIndex = kNoIndex;
  const LineBody* line = item.line();
  if (!line || !isFinitePoint(point)) return kPolylinePartNone;
  std::vector<PathPoint> points;
  if (line->points) {
    for (const QPointF& p : *line->points) points.push_back(toPlanePoint(p));
  }
  std::vector<double> radii = line->cornerRadii.value_or(std::vector<double>{});
  // The stored radii may be fewer or more than the points. This leaves exactly one per point, with
  // 0 for those missing.
  radii.resize(points.size(), 0.0);
  // The index is tested before it is decremented, so the unsigned counter ends cleanly after 0 and
  // an empty list is skipped. Where vertices lie close together, the later one wins.
  for (size_t i = points.size(); i-- > 0;) {
    if (distance(point, points[i]) <= kPolylineHitDistance) {
      if (vertexIndex) *vertexIndex = static_cast<qint64>(i);
      return kPolylinePartVertex;
    }
  }
  // A segment needs two points; a line with a single point can still be hit as a vertex.
  if (points.size() >= 2 && distanceToRoundedPolyline(points, radii, point) <= kPolylineHitDistance) {
    return kPolylinePartSegment;
  }
  return kPolylinePartNone;
}

AnnotationPick pickLineAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedLineIndex, PlanePoint point) {
  return pickWithSelectedFirst(annotations, selectedLineIndex, isLine, [&](const AnnotationValue& item, qint64 i, bool) {
    // Declared per item, so a vertex index from one line cannot carry over into the pick of
    // another.
    qint64 vertex = kNoIndex;
    const int part = polylineHitPart(item, point, &vertex);
    return part ? AnnotationPick{i, part, vertex} : AnnotationPick{};
  });
}


int frameFamilyHitPart(const AnnotationValue& item, PlanePoint point) {
  const FrameBody* frame = item.frame();
  if (!frame) return kFramePartNone;
  const auto& start = frame->start;
  const auto& end = frame->end;
  // Both ends are needed before the point is turned, since the centre of rotation is their
  // midpoint.
  if (!start || !end) return kFramePartNone;
  // A rotated item is hit where it is drawn: the point goes into its own frame.
  point = pointInUnrotatedFrame(item, point);
  if (item.kind == AnnotationKind::Ellipse || item.kind == AnnotationKind::SpotlightEllipse) {
    return ellipseFrameHitPart(point, toPlanePoint(*start), toPlanePoint(*end), kFrameHitTolerance);
  }
  return rectFrameHitPart(point, toPlanePoint(*start), toPlanePoint(*end), kFrameHitTolerance);
}

// Selection changes only the order here, not which parts count, so the lambda ignores its last
// argument. The rotation ring is not tested: a point 20 straight out from a corner, away from the
// frame, gives no pick.
AnnotationPick pickFrameAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedFrameIndex,
                                PlanePoint point) {
  const auto isFrameFamily = [](AnnotationKind kind) { return isFrameFamilyKind(kind); };
  return pickWithSelectedFirst(annotations, selectedFrameIndex, isFrameFamily, [&](const AnnotationValue& item, qint64 i,
                                                                                   bool) {
    const int part = frameFamilyHitPart(item, point);
    return part ? AnnotationPick{i, part} : AnnotationPick{};
  });
}

}  // namespace vex::annotation
