#pragma once
// Plain geometry of polylines with rounded vertices, shared by drawing, the
// chevron style and the hit test so that what is drawn is what is hit.

#include <vector>

#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

inline constexpr double kMaxPolylineCornerRadius = 96.0;

// One interior vertex: sharp, or a quadratic from q1 to q2 with the vertex as control.
struct PolylineCorner {
  bool sharp = true;
  PathPoint vertex;
  PathPoint q1;
  PathPoint q2;
  double radius = 0.0;
};

// Corner at interior vertex i (1 .. n-2): radius limited to min(a, b) / 2 and 96.
PolylineCorner polylineCorner(const std::vector<PathPoint>& points, const std::vector<double>& radii, size_t i);

std::vector<PathPoint> roundedPolylinePoints(const std::vector<PathPoint>& points, const std::vector<double>& radii,
                                             int stepsPerCorner);

// Distance from q to the rounded polyline; 96 for no points, never above 96 for two or more.
double distanceToRoundedPolyline(const std::vector<PathPoint>& points, const std::vector<double>& radii, PathPoint q);

double distanceToSegment(PathPoint p, PathPoint a, PathPoint b);

}  // namespace vex::annotation
