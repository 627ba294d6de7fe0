#pragma once
// Plain points and rectangles of the y-up planes a capture works in (view and
// document points), shared by annotation hit testing, the whiteboard viewport
// and the selection geometry. Points are the shared path type's points so that
// path code and hit tests need no conversions.

#include <algorithm>
#include <cmath>

#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

using PlanePoint = PathPoint;

struct PlaneSize {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const PlaneSize&, const PlaneSize&) = default;
};

// A rectangle with its origin at the minimum corner (y up: the bottom-left).
struct PlaneRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  double minX() const { return std::min(x, x + width); }
  double maxX() const { return std::max(x, x + width); }
  double minY() const { return std::min(y, y + height); }
  double maxY() const { return std::max(y, y + height); }
  double midX() const { return x + width / 2.0; }
  double midY() const { return y + height / 2.0; }
  // Empty: no area, or a number that is not finite.
  bool isEmpty() const {
    return !(std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)) ||
           width == 0.0 || height == 0.0;
  }
  PlaneRect standardized() const { return {minX(), minY(), std::abs(width), std::abs(height)}; }
  // At least `side` wide and high (false for NaN, as every comparison with it is).
  bool hasMinimumSize(double side) const { return std::abs(width) >= side && std::abs(height) >= side; }
  bool containsPoint(PlanePoint p) const {
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
  }
  PlaneRect insetBy(double dx, double dy) const {
    const PlaneRect s = standardized();
    return {s.x + dx, s.y + dy, s.width - 2 * dx, s.height - 2 * dy};
  }
  friend bool operator==(const PlaneRect&, const PlaneRect&) = default;
};

inline PlaneRect rectSpannedByPoints(PlanePoint a, PlanePoint b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

inline double squaredDistance(PlanePoint a, PlanePoint b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

inline bool isFinitePoint(PlanePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Both rectangles standardised; the intersection, or none (zero rect) when
// either is empty or they do not overlap with an area.
inline PlaneRect intersectRects(const PlaneRect& a, const PlaneRect& b) {
  if (a.isEmpty() || b.isEmpty()) return {};
  const double x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
  const double y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
  if (!(x1 > x0) || !(y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vex::annotation
