#pragma once
// Small plain geometry shared by the desktop tools (no Qt).

#include <cmath>
#include <vector>

namespace vex::desktop_tools {

struct Vec2 {
  double x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2, Vec2) = default;
};
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double length(Vec2 a) { return std::hypot(a.x, a.y); }

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool isEmpty() const { return !(width > 0 && height > 0); }
  // Half-open on the far edges, as a point-in-rectangle test.
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend bool operator==(const Box&, const Box&) = default;
};

// The box moved away from the bottom of the screen past each of `inFront`
// (our windows in front of the tool) that it meets, `gap` beyond it. `yUp`:
// y grows upwards (view points), else downwards (widget points). Every step
// only moves it further up, so each window moves it at most once.
inline Box clearOfWindowsInFront(Box box, const std::vector<Box>& inFront, bool yUp, double gap = 12) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const Box& front : inFront) {
      const bool meets = !front.isEmpty() && front.x < box.maxX() && box.x < front.maxX() && front.y < box.maxY() &&
                         box.y < front.maxY();
      if (!meets) continue;
      box.y = yUp ? front.maxY() + gap : front.y - gap - box.height;
      moved = true;
    }
  }
  return box;
}

inline double clampValue(double v, double lo, double hi) { return std::fmax(lo, std::fmin(hi, v)); }

}  // namespace vex::desktop_tools
