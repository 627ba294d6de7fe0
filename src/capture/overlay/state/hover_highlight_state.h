#pragma once
// The hover highlight a capture view keeps before a selection exists, as plain
// values: the rectangle shown (a window or an interface element under the
// pointer), the window the last lookup found, and the recognised element that
// waits to show. The view's state holds one; the hover steps change it in
// place and the chrome and the click read it. Plain C++ so the recogniser's
// rules can use the same rectangle.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vex::capture {

// A rectangle with x, y its smaller corner; global display coordinates for
// what the recogniser finds, view coordinates once converted into a view.
struct ElementRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  bool isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
  }
  double area() const { return isEmpty() ? 0.0 : width * height; }
  // Edges included, as the pointer may sit on the last pixel of a button.
  bool contains(double px, double py) const {
    if (isEmpty()) return false;
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
  bool intersects(const ElementRect& other) const { return !intersected(other).isEmpty(); }
  ElementRect intersected(const ElementRect& other) const {
    if (isEmpty() || other.isEmpty()) return {};
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double right = std::min(x + width, other.x + other.width);
    const double bottom = std::min(y + height, other.y + other.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
  }
  ElementRect grownBy(double margin) const { return {x - margin, y - margin, width + 2 * margin, height + 2 * margin}; }
  bool operator==(const ElementRect&) const = default;
};

// A recognised element that waits out its delay before it shows.
struct PendingRecognition {
  ElementRect rect;  // view coordinates; empty when nothing waits
  int32_t processIdentifier = 0;
  uint32_t windowNumber = 0;
  bool isComponent = false;
};

struct HoverHighlightState {
  ElementRect highlightedRect;  // view coordinates; empty when nothing is highlighted
  bool highlightedRectIsComponent = false;
  double lastRecognitionTime = -1e300;
  int32_t recognitionTargetProcessIdentifier = 0;
  uint32_t recognitionTargetWindowIdentifier = 0;
  ElementRect recognitionTargetWindowRect;  // global display coordinates
  PendingRecognition pending;
  uint64_t recognitionStabilityGeneration = 0;
};

}  // namespace vex::capture
