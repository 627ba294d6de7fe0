/*
 * Splits a window into bands around a hole that do not overlap: those above and below take the
 * full width, those beside it only the hole's height.
 */
#include "platform/screen/live_region.h"

#include <algorithm>

namespace vex::platform {

std::vector<WindowPixelRect> rectanglesAroundHole(int windowWidth, int windowHeight, WindowPixelRect hole) {
  std::vector<WindowPixelRect> out;
  if (windowWidth <= 0 || windowHeight <= 0) return out;
  const int left = std::clamp(hole.x, 0, windowWidth);
  const int top = std::clamp(hole.y, 0, windowHeight);
  const int right = std::clamp(hole.x + std::max(hole.width, 0), 0, windowWidth);
  const int bottom = std::clamp(hole.y + std::max(hole.height, 0), 0, windowHeight);
  if (right <= left || bottom <= top) {
    out.push_back({0, 0, windowWidth, windowHeight});
    return out;
  }
  // A 100 x 80 window with a 20 x 10 hole at (30, 40) gives {0, 0, 100, 40}, {0, 40, 30, 10}, {50,
  // 40, 50, 10} and {0, 50, 100, 30}.
  if (top > 0) out.push_back({0, 0, windowWidth, top});
  if (left > 0) out.push_back({0, top, left, bottom - top});
  if (right < windowWidth) out.push_back({right, top, windowWidth - right, bottom - top});
  if (bottom < windowHeight) out.push_back({0, bottom, windowWidth, windowHeight - bottom});
  return out;
}

}  // namespace vex::platform
