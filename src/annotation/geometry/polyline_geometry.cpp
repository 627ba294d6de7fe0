/*
 * Replaces the interior vertices of a polyline with quadratic curves and measures distances to the
 * result. Drawing points and distances both get their corners from the same function, so radius
 * limits and sharp cases agree; they differ only in how finely a curve is cut into chords.
 */
#include "annotation/geometry/polyline_geometry.h"

#include <algorithm>
#include <cmath>

namespace vex::annotation {

namespace {
double length(PathPoint a, PathPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

PathPoint quadAt(PathPoint a, PathPoint c, PathPoint b, double t) {
  const double u = 1 - t;
  return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

// Compares with the last kept point only, so a path that returns to an earlier place keeps it.
void appendIfApart(std::vector<PathPoint>& out, PathPoint p) {
  if (!out.empty() && length(out.back(), p) < 0.0001) return;
  out.push_back(p);
}
}  // namespace

PolylineCorner polylineCorner(const std::vector<PathPoint>& points, const std::vector<double>& radii, size_t i) {
  PolylineCorner corner;
  corner.vertex = points[i];
  // Missing or negative radii count as 0, which leaves the vertex sharp.
  double r = i < radii.size() ? std::max(radii[i], 0.0) : 0.0;
  const PathPoint prev = points[i - 1];
  const PathPoint next = points[i + 1];
  const double a = length(prev, corner.vertex);
  const double b = length(next, corner.vertex);
  // Half the shorter leg at most, so two corners sharing a segment cannot overlap: legs of 100 and
  // 40 cut a radius of 30 to 20.
  r = std::min({r, std::min(a, b) / 2, kMaxPolylineCornerRadius});
  // This also keeps a and b away from zero for the divisions below.
  if (std::min({a, b, r}) <= 0.0001) return corner;
  corner.sharp = false;
  corner.radius = r;
  corner.q1 = {corner.vertex.x + (prev.x - corner.vertex.x) * r / a, corner.vertex.y + (prev.y - corner.vertex.y) * r / a};
  corner.q2 = {corner.vertex.x + (next.x - corner.vertex.x) * r / b, corner.vertex.y + (next.y - corner.vertex.y) * r / b};
  return corner;
}

std::vector<PathPoint> roundedPolylinePoints(const std::vector<PathPoint>& points, const std::vector<double>& radii,
                                             int stepsPerCorner) {
  std::vector<PathPoint> out;
  if (points.empty()) return out;
  const int m = std::max(stepsPerCorner, 1);
  out.push_back(points.front());
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const PolylineCorner c = polylineCorner(points, radii, i);
    if (c.sharp) {
      appendIfApart(out, c.vertex);
      continue;
    }
    appendIfApart(out, c.q1);
    // Starts at 1 because q1 is the point for k = 0; k = m lands on q2.
    for (int k = 1; k <= m; ++k) appendIfApart(out, quadAt(c.q1, c.vertex, c.q2, static_cast<double>(k) / m));
  }
  if (points.size() > 1) appendIfApart(out, points.back());
  return out;
}

double distanceToSegment(PathPoint p, PathPoint a, PathPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Segments up to 0.01 long count as the point a, which avoids dividing by almost zero.
  if (len2 <= 0.0001) return length(p, a);
  // Clamping makes the ends count beyond the segment: from (0,0) to (10,0), the point (13,4) has t
  // = 1.3, cut to 1, and distance 5.
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return length(p, {a.x + dx * t, a.y + dy * t});
}

double distanceToRoundedPolyline(const std::vector<PathPoint>& points, const std::vector<double>& radii, PathPoint q) {
  if (points.empty()) return kMaxPolylineCornerRadius;
  if (points.size() == 1) return length(q, points[0]);
  // Starting at the limit caps the result; the single-point case above is not capped.
  double best = kMaxPolylineCornerRadius;
  PathPoint from = points[0];
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const PolylineCorner c = polylineCorner(points, radii, i);
    if (c.sharp) {
      best = std::min(best, distanceToSegment(q, from, c.vertex));
      from = c.vertex;
      continue;
    }
    best = std::min(best, distanceToSegment(q, from, c.q1));
    PathPoint prev = c.q1;
    for (int k = 1; k <= 8; ++k) {
      const PathPoint next = quadAt(c.q1, c.vertex, c.q2, k / 8.0);
      best = std::min(best, distanceToSegment(q, prev, next));
      prev = next;
    }
    // The next straight piece begins where this curve ends.
    from = c.q2;
  }
  best = std::min(best, distanceToSegment(q, from, points.back()));
  return best;
}

}  // namespace vex::annotation
