#pragma once
// Plain geometry of selection shapes: rounded polygons with a radius per
// corner, regular polygons, the largest radius a corner can hold, and the
// tests of a path (closed with an area, containment). Every function answers
// "nothing" for unusable input (too small, collinear, not finite) instead of
// producing a shape that could reach the output.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "annotation/hit_testing/annotation_hit_testing_plane.h"
#include "annotation/geometry/vector_path.h"

namespace vex::capture {

using annotation::PlanePoint;
using annotation::PlaneRect;
using annotation::PlaneSize;
using annotation::VectorPath;

inline constexpr double kMinimumSelectionSide = 2.0;
inline constexpr double kPolygonCollinearTolerance = 1e-4;
inline constexpr double kDegenerateEdgeLength = 0.001;
inline constexpr double kStraightCornerTolerance = 1e-4;
inline constexpr double kCornerRadiusEdgeShare = 0.499;
inline constexpr double kClosedPathTolerance = 0.001;
inline constexpr double kCornerVertexHitRadius = 8.5;  // squared 72.25
inline constexpr int kMinimumPolygonSides = 3;
inline constexpr int kMaximumPolygonSides = 64;
// Vertex buffers hold at least this many points (more for longer pen paths).
inline constexpr size_t kCornerVertexCapacity = 64;

// At least 2 × 2 pt with finite numbers: the only selections that count.
bool selectionRectIsUsable(const PlaneRect& rect);

// Corners in the order (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY).
std::array<PlanePoint, 4> rectCornerVertices(const PlaneRect& rect);

// Vertices of a regular polygon inscribed in the square of side
// min(width, height) centred in the rect; four sides give the square's
// corners (axis-aligned), others start straight below the centre and go
// counter-clockwise. Empty for sides outside 3..64 or a square under 2 pt.
std::vector<PlanePoint> regularPolygonVertices(int sides, const PlaneRect& rect);

// Largest radius the corner at `index` can take (0.499 of the shorter
// adjacent edge along the tangent), 0 for none.
double maxCornerRadiusAtVertex(std::span<const PlanePoint> points, size_t index);
// The radius a corner is drawn with: the stored one (when positive and
// finite) limited by maxCornerRadiusAtVertex; 0 otherwise.
double clampedCornerRadiusAtIndex(std::span<const PlanePoint> points, size_t index, std::span<const double> radii);

// Closed path through the points with rounded corners; none for fewer than 3
// points, points that are not finite, or all points on one line.
std::optional<VectorPath> createRoundedPolygonPath(std::span<const PlanePoint> points, std::span<const double> radii);
std::optional<VectorPath> createRegularPolygonPath(int sides, std::span<const double> radii, const PlaneRect& rect);

// Closed, and its points span an area (not all on one line or one point).
bool pathIsClosedNonDegenerate(const VectorPath& path);

// Even-odd containment; curves are flattened finely enough for a pointer.
bool pathContainsPoint(const VectorPath& path, PlanePoint point);
// Points of the path with curves flattened, one polygon per subpath.
std::vector<std::vector<PlanePoint>> flattenPath(const VectorPath& path, int segmentsPerCurve = 16);

// (x, y) -> (x, height − y): between view points and the view's top-left
// coordinates, in both directions.
PlanePoint flipPointToTopLeft(PlanePoint point, double viewHeight);
VectorPath flipPathVertically(const VectorPath& path, double viewHeight);
// Every point mapped through f (element structure kept).
template <typename F>
VectorPath mapPathPoints(const VectorPath& path, F f) {
  VectorPath out;
  for (const auto& e : path.elements()) {
    std::vector<PlanePoint> pts;
    for (int i = 0; i < e.pointCount(); ++i) pts.push_back(f(e.points[static_cast<size_t>(i)]));
    out.append(e.type, pts);
  }
  return out;
}

// Radii read leniently: negative or not finite count as 0 (a sharp corner).
std::vector<double> sanitizedRadii(std::span<const double> radii);

}  // namespace vex::capture
