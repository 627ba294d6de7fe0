/*
 * Computes the common bounds of a set of rectangles and scales the set about one fixed point,
 * returning new values and leaving the input alone.
 */
#include "pins/model/layout_group_resize.h"

#include <algorithm>
#include <cmath>

namespace vex::pins {

PinRect unionOfRects(const std::vector<PinRect>& rects) {
  if (rects.empty()) return {};
  // Starts from the first rectangle, because starting from zeros would stretch the union to the
  // origin.
  double x0 = rects.front().x, y0 = rects.front().y, x1 = rects.front().maxX(), y1 = rects.front().maxY();
  for (const PinRect& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.maxX());
    y1 = std::max(y1, r.maxY());
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<std::vector<PinRect>> resizedLayoutGroupContents(const std::vector<PinRect>& contents,
                                                                const PinRect& bounds, uint32_t handle, double sx,
                                                                double sy, double minimumSide) {
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0) return std::nullopt;
  // The edge opposite the handle stays put; an axis without a handle keeps its centre.
  const double fx = (handle & 1) ? bounds.maxX() : (handle & 4) ? bounds.x : bounds.midX();
  // With y up, the top handle (2) holds bounds.y, the lower edge.
  const double fy = (handle & 2) ? bounds.y : (handle & 8) ? bounds.maxY() : bounds.midY();
  std::vector<PinRect> out;
  out.reserve(contents.size());
  for (const PinRect& r : contents) {
    // One member that is too small refuses the whole resize, since limiting it alone would break
    // the arrangement.
    if (sx * r.width < minimumSide || sy * r.height < minimumSide) return std::nullopt;
    // With fx 100 and sx 2, a member at x 20 and 30 wide moves to -60 and becomes 60 wide; its gap
    // to the fixed edge doubles from 50 to 100.
    out.push_back({(r.x - fx) * sx + fx, (r.y - fy) * sy + fy, sx * r.width, sy * r.height});
  }
  return out;
}

}  // namespace vex::pins
