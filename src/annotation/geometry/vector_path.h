#pragma once
// The one path type shared by selection shapes and annotation geometry.
// QPainterPath has no close-with-element or quadratic elements and rewrites
// what it is given, so paths are kept in plain element form (the same form the
// editable state stores) and turned into a QPainterPath only to draw.

#include <array>
#include <optional>
#include <vector>

namespace vex::annotation {

struct PathPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

enum class PathElementType : int { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };

// Points an element carries: move/line 1, quad 2 (control, end), cubic 3, close 0.
int pathElementPointCount(PathElementType type);

struct PathElement {
  PathElementType type = PathElementType::MoveTo;
  std::array<PathPoint, 3> points{};
  int pointCount() const { return pathElementPointCount(type); }
  friend bool operator==(const PathElement& a, const PathElement& b);
};

struct PathBounds {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

class VectorPath {
 public:
  void moveTo(PathPoint p);
  void lineTo(PathPoint p);
  void quadTo(PathPoint control, PathPoint end);
  void cubicTo(PathPoint control1, PathPoint control2, PathPoint end);
  void closeSubpath();
  // Appends an element as given; false (nothing appended) for a bad point count.
  bool append(PathElementType type, const std::vector<PathPoint>& points);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<PathElement>& elements() const { return elements_; }
  void clear() { elements_.clear(); }

  void translate(double dx, double dy);
  VectorPath translated(double dx, double dy) const;
  // Box of every stored point (control points included); none for no points.
  std::optional<PathBounds> controlPointBounds() const;

  friend bool operator==(const VectorPath&, const VectorPath&) = default;

 private:
  std::vector<PathElement> elements_;
};

}  // namespace vex::annotation
