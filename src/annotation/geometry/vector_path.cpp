/*
 * Builds, compares, shifts and measures paths held as a flat list of elements. Each element has
 * room for three points, and pathElementPointCount says how many of them count. Comparison,
 * translation and bounds all loop by that number, so unused slots have no effect. The typed
 * builders push without checks, while append checks a type and point list first.
 */
#include "annotation/geometry/vector_path.h"

#include <algorithm>

namespace vex::annotation {

int pathElementPointCount(PathElementType type) {
  switch (type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo: return 1;
    case PathElementType::QuadTo: return 2;
    case PathElementType::CubicTo: return 3;
    case PathElementType::Close: return 0;
  }
  return 0;
}

bool operator==(const PathElement& a, const PathElement& b) {
  if (a.type != b.type) return false;
  for (int i = 0; i < a.pointCount(); ++i) {
    if (!(a.points[i] == b.points[i])) return false;
  }
  return true;
}

void VectorPath::moveTo(PathPoint p) { elements_.push_back({PathElementType::MoveTo, {p}}); }
void VectorPath::lineTo(PathPoint p) { elements_.push_back({PathElementType::LineTo, {p}}); }
void VectorPath::quadTo(PathPoint c, PathPoint e) { elements_.push_back({PathElementType::QuadTo, {c, e}}); }
void VectorPath::cubicTo(PathPoint c1, PathPoint c2, PathPoint e) {
  elements_.push_back({PathElementType::CubicTo, {c1, c2, e}});
}
void VectorPath::closeSubpath() { elements_.push_back({PathElementType::Close, {}}); }

bool VectorPath::append(PathElementType type, const std::vector<PathPoint>& points) {
  const int type_value = static_cast<int>(type);
  // The enum can hold any int, so the range is checked first. Without this, a type of 7 with no
  // points would pass the next test, because its count falls back to 0.
  if (type_value < 0 || type_value > 4) return false;
  if (static_cast<int>(points.size()) != pathElementPointCount(type)) return false;
  PathElement element{type, {}};
  // The count test above limits this copy to the three slots of the array.
  std::copy(points.begin(), points.end(), element.points.begin());
  elements_.push_back(element);
  return true;
}

void VectorPath::translate(double dx, double dy) {
  for (auto& element : elements_) {
    for (int i = 0; i < element.pointCount(); ++i) {
      element.points[i].x += dx;
      element.points[i].y += dy;
    }
  }
}

VectorPath VectorPath::translated(double dx, double dy) const {
  VectorPath copy = *this;
  copy.translate(dx, dy);
  return copy;
}

std::optional<PathBounds> VectorPath::controlPointBounds() const {
  std::optional<PathBounds> bounds;
  for (const auto& element : elements_) {
    for (int i = 0; i < element.pointCount(); ++i) {
      const PathPoint& p = element.points[i];
      // The first point seeds the box; starting from zeros would wrongly pull in the origin.
      if (!bounds) {
        bounds = PathBounds{p.x, p.y, p.x, p.y};
      } else {
        bounds->minX = std::min(bounds->minX, p.x);
        bounds->minY = std::min(bounds->minY, p.y);
        bounds->maxX = std::max(bounds->maxX, p.x);
        bounds->maxY = std::max(bounds->maxY, p.y);
      }
    }
  }
  return bounds;
}

}  // namespace vex::annotation
