#pragma once
// Picking annotation items under a pointer-down: arrows by their ends, control
// point or shaft; polylines by a vertex or a segment of the rounded line; the
// frame family by outline or corner handle. The selected item of a kind is
// tested first, then the list from the last item (drawn on top) to the first.

#include <QList>

#include "annotation/hit_testing/annotation_hit_testing.h"

namespace vex::annotation {

inline constexpr double kArrowShaftHitDistance = 6.0;
inline constexpr int kArrowShaftSamples = 32;
inline constexpr double kPolylineHitDistance = 6.0;

// Arrow parts: 1 start, 2 end, 3 control point, 4 shaft, 0 none.
inline constexpr int kArrowPartNone = 0;
inline constexpr int kArrowPartStart = 1;
inline constexpr int kArrowPartEnd = 2;
inline constexpr int kArrowPartControl = 3;
inline constexpr int kArrowPartShaft = 4;

// Polyline parts: 1 a vertex, 2 a segment, 0 none.
inline constexpr int kPolylinePartNone = 0;
inline constexpr int kPolylinePartVertex = 1;
inline constexpr int kPolylinePartSegment = 2;

struct AnnotationPick {
  qint64 index = kNoIndex;   // the item picked, kNoIndex for none
  int part = 0;              // the kind's hit part
  qint64 vertex = kNoIndex;  // polylines: the vertex of a vertex hit
  explicit operator bool() const { return index != kNoIndex; }
};

// Distance to the arrow's shaft: the quadratic from start to end through the
// control point at its middle, sampled as 32 chords.
double arrowShaftDistance(PlanePoint point, PlanePoint start, PlanePoint end, PlanePoint controlPoint);
// 1 within 6 pt of the start, else 2 within 6 pt of the end, else 3 within 7 pt of
// the control point (when it counts), else 4 within 6 pt of the shaft, else 0.
int arrowHitPart(const AnnotationValue& arrow, PlanePoint point, bool controlPointCounts = true);
// The selected arrow with all four parts, else the topmost arrow hit, whose
// control point counts only when it is the hovered arrow.
AnnotationPick pickArrowAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedArrowIndex,
                                qint64 hoveredArrowIndex, PlanePoint point);
// The topmost arrow within reach of any of its parts, kNoIndex for none.
qint64 hoveredArrowIndexAtPoint(const QList<AnnotationItem>& annotations, PlanePoint point);

// Vertices from the last within 6 pt (part 1, index in `vertex`), else the
// rounded line within 6 pt (part 2), else 0.
int polylineHitPart(const AnnotationValue& line, PlanePoint point, qint64* vertexIndex);
AnnotationPick pickLineAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedLineIndex, PlanePoint point);

// Ellipse test for "ellipse" and "spotlightEllipse", rectangle test for
// "frame" and "spotlightRect", tolerance 6, on the box as drawn (the point is
// taken into a rotated item's own frame first); 0 for anything else.
int frameFamilyHitPart(const AnnotationValue& item, PlanePoint point);
AnnotationPick pickFrameAtPoint(const QList<AnnotationItem>& annotations, qint64 selectedFrameIndex,
                                PlanePoint point);

}  // namespace vex::annotation
