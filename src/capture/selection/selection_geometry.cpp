/*
 * Builds selection outlines and answers whether a point lies inside them. A side count and a
 * rectangle become vertices, each requested radius is cut down to what its two edges allow, and
 * the corners are joined by lines and cubic arcs into one closed path. Hit tests flatten such a
 * path into polygons and count edge crossings. The functions share no state, and unusable input
 * comes back as an empty list, no value, false or a radius of 0.
 */
#include "capture/selection/selection_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vex::capture {

namespace {

// Its size is |a||b| times the sine of the angle between the vectors, so dividing by both lengths
// gives the sine that the straight-corner tests compare.
double cross(PlanePoint a, PlanePoint b) { return a.x * b.y - a.y * b.x; }
double dot(PlanePoint a, PlanePoint b) { return a.x * b.x + a.y * b.y; }
PlanePoint sub(PlanePoint a, PlanePoint b) { return {a.x - b.x, a.y - b.y}; }
PlanePoint add(PlanePoint a, PlanePoint b) { return {a.x + b.x, a.y + b.y}; }
PlanePoint scaled(PlanePoint a, double k) { return {a.x * k, a.y * k}; }
double length(PlanePoint a) { return std::hypot(a.x, a.y); }

// The angle at a corner between its two edges (0..π), none when either edge
// is degenerate.
std::optional<double> interiorAngle(PlanePoint previous, PlanePoint vertex, PlanePoint next) {
  const PlanePoint u = sub(previous, vertex), v = sub(next, vertex);
  const double a = length(u), b = length(v);
  if (a < kDegenerateEdgeLength || b < kDegenerateEdgeLength) return std::nullopt;
  // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN, hence the
  // clamp.
  return std::acos(std::clamp(dot(u, v) / (a * b), -1.0, 1.0));
}

// Adds a circular arc of radius r tangent to the lines current→corner and
// corner→next, as a line to the first tangent point and cubic pieces of at
// most a quarter turn each. The current point is left on the second tangent.
void addArcToPoint(VectorPath& path, PlanePoint current, PlanePoint corner, PlanePoint next, double r) {
  const PlanePoint u = sub(current, corner), v = sub(next, corner);
  const double a = length(u), b = length(v);
  const auto theta = interiorAngle(current, corner, next);
  // The angle is checked first because a missing one means a length near zero, which must not be
  // divided by. Parallel edges have no usable arc: a fold makes the tangent zero, and a straight
  // run leaves the bisector without length. Both get a plain line to the corner.
  if (!theta || std::abs(cross(u, v)) / (a * b) < kStraightCornerTolerance) {
    path.lineTo(corner);
    return;
  }
  // For a right angle and r = 10 the half angle is 45°, so the tangent points lie 10 from the
  // corner and the centre lies about 14.14 from it along the bisector.
  const double tangentDistance = r / std::tan(*theta / 2.0);
  const PlanePoint du = scaled(u, 1.0 / a), dv = scaled(v, 1.0 / b);
  const PlanePoint t1 = add(corner, scaled(du, tangentDistance));
  const PlanePoint t2 = add(corner, scaled(dv, tangentDistance));
  const PlanePoint bisector = scaled(add(du, dv), 1.0 / length(add(du, dv)));
  const PlanePoint centre = add(corner, scaled(bisector, r / std::sin(*theta / 2.0)));
  path.lineTo(t1);

  const double start = std::atan2(t1.y - centre.y, t1.x - centre.x);
  // The raw difference of two atan2 results can reach almost a full turn. Wrapping it to within
  // half a turn picks the short way round: from 170° to -170° the raw -340° becomes 20°.
  double sweep = std::atan2(t2.y - centre.y, t2.x - centre.x) - start;
  while (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
  while (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
  // The small subtraction keeps a quarter turn that rounding made slightly too large from being
  // split into two pieces.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // Control points lie k times r along the tangents; k is about 0.5523 for a quarter turn. A
  // negative sweep makes k negative, which turns the tangents the right way for a clockwise arc.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  double angle = start;
  for (int i = 0; i < pieces; ++i) {
    const double a0 = angle, a1 = angle + step;
    const PlanePoint p0{centre.x + r * std::cos(a0), centre.y + r * std::sin(a0)};
    const PlanePoint p3{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)};
    const PlanePoint c1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
    const PlanePoint c2{p3.x + k * r * std::sin(a1), p3.y - k * r * std::cos(a1)};
    // The last piece ends on t2 itself, not on the point recomputed by sine and cosine, so the
    // next edge starts exactly on the tangent point.
    path.cubicTo(c1, c2, i + 1 == pieces ? t2 : p3);
    angle = a1;
  }
}

}  // namespace

bool selectionRectIsUsable(const PlaneRect& rect) {
  return !rect.isEmpty() && rect.hasMinimumSize(kMinimumSelectionSide);
}

// The order runs counter-clockwise with y up from the minimum corner, and corner radii are matched
// to vertices by this index.
std::array<PlanePoint, 4> rectCornerVertices(const PlaneRect& rect) {
  return {PlanePoint{rect.minX(), rect.minY()}, PlanePoint{rect.maxX(), rect.minY()},
          PlanePoint{rect.maxX(), rect.maxY()}, PlanePoint{rect.minX(), rect.maxY()}};
}

std::vector<PlanePoint> regularPolygonVertices(int sides, const PlaneRect& rect) {
  if (sides < kMinimumPolygonSides || sides > kMaximumPolygonSides || rect.isEmpty()) return {};
  const double s = std::min(std::abs(rect.width), std::abs(rect.height));
  // Written as a negated comparison so that a NaN side is rejected too.
  if (!(s >= kMinimumSelectionSide)) return {};
  const PlaneRect square{rect.midX() - s / 2.0, rect.midY() - s / 2.0, s, s};
  // Four sides take the square's own corners. The circle formula below would put the vertices at
  // the middles of its sides, giving a diamond of half the area.
  if (sides == 4) {
    const auto corners = rectCornerVertices(square);
    return {corners.begin(), corners.end()};
  }
  std::vector<PlanePoint> vertices;
  vertices.reserve(static_cast<size_t>(sides));
  const PlanePoint centre{square.midX(), square.midY()};
  for (int i = 0; i < sides; ++i) {
    // The first vertex sits at -90°, the lowest y of the square, and the rest follow at equal
    // steps: 60° apart for six sides.
    const double theta = i * 2.0 * std::numbers::pi / sides - std::numbers::pi / 2.0;
    vertices.push_back({centre.x + s / 2.0 * std::cos(theta), centre.y + s / 2.0 * std::sin(theta)});
  }
  return vertices;
}

double maxCornerRadiusAtVertex(std::span<const PlanePoint> points, size_t index) {
  const size_t n = points.size();
  if (n < 3 || index >= n) return 0.0;
  // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at vertex 0.
  const PlanePoint p = points[(index + n - 1) % n], v = points[index], q = points[(index + 1) % n];
  const PlanePoint u = sub(p, v), w = sub(q, v);
  const double a = length(u), b = length(w);
  if (!std::isfinite(a) || !std::isfinite(b) || a < kDegenerateEdgeLength || b < kDegenerateEdgeLength) return 0.0;
  if (std::abs(cross(u, w)) / (a * b) < kStraightCornerTolerance) return 0.0;
  const double c = std::clamp(dot(u, w) / (a * b), -1.0, 1.0);
  const double t = std::tan(std::acos(c) / 2.0);
  if (!std::isfinite(t) || t <= 1e-4) return 0.0;
  // This inverts the tangent distance r / tan(θ/2) used for the arc, limiting that distance to a
  // fixed share of the shorter edge. At a right angle the tangent is 1, so the limit is simply
  // that share of the edge.
  const double r = kCornerRadiusEdgeShare * std::min(a, b) * t;
  return r < 0 || !std::isfinite(r) ? 0.0 : r;
}

double clampedCornerRadiusAtIndex(std::span<const PlanePoint> points, size_t index, std::span<const double> radii) {
  // The radius list may be shorter than the vertex list; vertices without an entry stay sharp, as
  // do those with a zero, negative or non-finite radius.
  if (index >= radii.size()) return 0.0;
  const double r = radii[index];
  if (!std::isfinite(r) || r <= 0) return 0.0;
  return std::min(r, maxCornerRadiusAtVertex(points, index));
}

std::optional<VectorPath> createRoundedPolygonPath(std::span<const PlanePoint> points, std::span<const double> radii) {
  const size_t n = points.size();
  if (n < 3) return std::nullopt;
  if (!std::all_of(points.begin(), points.end(), annotation::isFinitePoint)) return std::nullopt;
  bool spansArea = false;
  // One corner that really turns is enough, so the search stops there. If all points lie on a line
  // there is no area to outline and no path is returned.
  for (size_t i = 0; i < n && !spansArea; ++i) {
    const PlanePoint prev = points[(i + n - 1) % n], v = points[i], next = points[(i + 1) % n];
    spansArea = std::abs(cross(sub(v, prev), sub(next, v))) > kPolygonCollinearTolerance;
  }
  if (!spansArea) return std::nullopt;

  // A rounded first corner must not be the starting point, or its sharp tip would stay in the
  // outline. The path starts instead where the arc leaves the edge to the last vertex: with corner
  // (0,0), last vertex (0,100), a right angle and r0 = 10, at (0,10).
  PlanePoint startPoint = points[0];
  const double r0 = clampedCornerRadiusAtIndex(points, 0, radii);
  if (r0 > 0) {
    if (const auto alpha = interiorAngle(points[n - 1], points[0], points[1])) {
      const PlanePoint toLast = sub(points[n - 1], points[0]);
      const double distance = r0 / std::tan(*alpha / 2.0);
      startPoint = add(points[0], scaled(toLast, distance / length(toLast)));
    }
  }
  VectorPath path;
  path.moveTo(startPoint);
  PlanePoint current = startPoint;
  for (size_t j = 0; j < n; ++j) {
    const double r = clampedCornerRadiusAtIndex(points, j, radii);
    if (r > 0) {
      addArcToPoint(path, current, points[j], points[(j + 1) % n], r);
      const auto& last = path.elements().back();
      // The arc ends on its second tangent point, not on the vertex, so the pen position is read
      // back from the last element. It still lies on the edge to the next vertex, which leaves the
      // next corner's angle unchanged.
      current = last.points[static_cast<size_t>(last.pointCount() - 1)];
    } else {
      path.lineTo(points[j]);
      current = points[j];
    }
  }
  path.closeSubpath();
  return path;
}

std::optional<VectorPath> createRegularPolygonPath(int sides, std::span<const double> radii, const PlaneRect& rect) {
  const auto vertices = regularPolygonVertices(sides, rect);
  if (vertices.empty()) return std::nullopt;
  return createRoundedPolygonPath(vertices, radii);
}

// Looks for three points that span an area: the first point, one clearly away from it, and one off
// the line through both. Curve control points count as well, and one close element anywhere is
// enough to count as closed. The scan continues after success so that a later non-finite point
// still rejects the path.
bool pathIsClosedNonDegenerate(const VectorPath& path) {
  if (path.isEmpty()) return false;
  bool closed = false, spansArea = false;
  std::optional<PlanePoint> a, b;
  for (const auto& e : path.elements()) {
    if (e.type == annotation::PathElementType::Close) {
      closed = true;
      continue;
    }
    for (int i = 0; i < e.pointCount(); ++i) {
      const PlanePoint p = e.points[static_cast<size_t>(i)];
      if (!annotation::isFinitePoint(p)) return false;
      if (!a) {
        a = p;
      } else if (!b) {
        if (std::sqrt(annotation::squaredDistance(p, *a)) > kClosedPathTolerance) b = p;
      } else if (!spansArea) {
        // The cross product grows with the distance between a and b, so this tolerance limits an
        // area, not a distance: with b 10 away, a point 0.1 off the line gives 1.
        spansArea = std::abs(cross(sub(*b, *a), sub(p, *a))) > kClosedPathTolerance;
      }
    }
  }
  return closed && a && b && spansArea;
}

// Yields one polygon per move, without repeating the first point at the end, so users must join
// last to first themselves. Curves become segmentsPerCurve chords.
std::vector<std::vector<PlanePoint>> flattenPath(const VectorPath& path, int segmentsPerCurve) {
  std::vector<std::vector<PlanePoint>> polygons;
  PlanePoint current;
  for (const auto& e : path.elements()) {
    switch (e.type) {
      case annotation::PathElementType::MoveTo:
        polygons.push_back({e.points[0]});
        current = e.points[0];
        break;
      case annotation::PathElementType::LineTo:
        if (polygons.empty()) polygons.push_back({current});
        polygons.back().push_back(e.points[0]);
        current = e.points[0];
        break;
      case annotation::PathElementType::QuadTo:
      case annotation::PathElementType::CubicTo: {
        if (polygons.empty()) polygons.push_back({current});
        const bool quad = e.type == annotation::PathElementType::QuadTo;
        const PlanePoint p0 = current;
        // Starts at 1 because the point for t = 0 is already in the polygon; the last step, t = 1,
        // lands on the curve's end.
        for (int i = 1; i <= segmentsPerCurve; ++i) {
          const double t = static_cast<double>(i) / segmentsPerCurve, mt = 1 - t;
          PlanePoint p;
          if (quad) {
            p = add(add(scaled(p0, mt * mt), scaled(e.points[0], 2 * mt * t)), scaled(e.points[1], t * t));
          } else {
            p = add(add(scaled(p0, mt * mt * mt), scaled(e.points[0], 3 * mt * mt * t)),
                    add(scaled(e.points[1], 3 * mt * t * t), scaled(e.points[2], t * t * t)));
          }
          polygons.back().push_back(p);
        }
        current = e.points[static_cast<size_t>(e.pointCount() - 1)];
        break;
      }
      case annotation::PathElementType::Close:
        // Closing adds no point, but it takes the pen back to the subpath's start, where a
        // following curve would begin.
        if (!polygons.empty() && !polygons.back().empty()) current = polygons.back().front();
        break;
    }
  }
  return polygons;
}

bool pathContainsPoint(const VectorPath& path, PlanePoint point) {
  if (!annotation::isFinitePoint(point)) return false;
  bool inside = false;
  // Every subpath counts as closed for filling, as when it is drawn.
  for (const auto& polygon : flattenPath(path)) {
    const size_t n = polygon.size();
    // Each polygon holds at least its starting point, so n - 1 can't wrap.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const PlanePoint pi = polygon[i], pj = polygon[j];
      // Treating the two ends unequally counts a vertex shared by two edges once when the outline
      // passes through it, and it skips horizontal edges, so the division below never meets zero.
      // For a square from 0 to 10 and the point (5,5), only the edge at x = 10 lies to the right,
      // and one toggle means inside. The flag runs on across subpaths, so a nested one cuts a
      // hole.
      if ((pi.y > point.y) != (pj.y > point.y)) {
        const double x = pj.x + (point.y - pj.y) * (pi.x - pj.x) / (pi.y - pj.y);
        if (point.x < x) inside = !inside;
      }
    }
  }
  return inside;
}

// Applying the flip twice gives the point back: at a height of 600, y 100 becomes 500 and then 100
// again.
PlanePoint flipPointToTopLeft(PlanePoint point, double viewHeight) { return {point.x, viewHeight - point.y}; }

VectorPath flipPathVertically(const VectorPath& path, double viewHeight) {
  return mapPathPoints(path, [viewHeight](PlanePoint p) { return flipPointToTopLeft(p, viewHeight); });
}

std::vector<double> sanitizedRadii(std::span<const double> radii) {
  std::vector<double> out;
  out.reserve(radii.size());
  // Bad entries become 0 instead of being dropped, so each remaining radius keeps the index of its
  // vertex.
  for (double r : radii) out.push_back(std::isfinite(r) && r > 0 ? r : 0.0);
  return out;
}

}  // namespace vex::capture
