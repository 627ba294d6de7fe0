/*
 * Chooses the screen area a window opens on, limits the window's size to it and centres it there.
 * windowOpening takes these steps in turn: windowOpeningArea picks the first area that holds the
 * whole window, or else the largest one, and windowSizeOn cuts the size to that area.
 */
#include "app/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace vex::app {

namespace {

// The largest area (by its surface; the taller of two equal ones).
const ScreenArea& largestArea(const std::vector<ScreenArea>& areas) {
  const auto smaller = [](const ScreenArea& a, const ScreenArea& b) {
    const int64_t surfaceA = int64_t(a.width) * a.height, surfaceB = int64_t(b.width) * b.height;
    return surfaceA != surfaceB ? surfaceA < surfaceB : a.height < b.height;
  };
  // max_element needs a non-empty list here, since its result is dereferenced; windowOpeningArea
  // returns earlier for an empty one.
  return *std::max_element(areas.begin(), areas.end(), smaller);
}

}  // namespace

ScreenArea windowOpeningArea(int width, int height, const std::vector<ScreenArea>& areas) {
  if (areas.empty()) return {0, 0, width, height + kWindowTitleBarRoom};
  const auto holds = [&](const ScreenArea& a) { return a.width >= width && a.height >= height + kWindowTitleBarRoom; };
  const auto found = std::find_if(areas.begin(), areas.end(), holds);
  return found != areas.end() ? *found : largestArea(areas);
}

ScreenArea windowSizeOn(int width, int height, const ScreenArea& area, int scrollBarWidth) {
  // At least 1, so an area lower than the title bar room still gives a positive height.
  const int room = std::max(1, area.height - kWindowTitleBarRoom);
  const int widest = std::max(1, area.width - 2 * kWindowFrameSideRoom);
  if (height <= room) return {0, 0, std::min(width, widest), height};
  // Only a window cut in height gets the scroll bar's width added, and the sum still stays within
  // the area.
  return {0, 0, std::min(width + std::max(0, scrollBarWidth), widest), room};
}

ScreenArea windowOpening(int width, int height, const std::vector<ScreenArea>& areas, int scrollBarWidth) {
  if (areas.empty()) return {0, kWindowTitleBarRoom, width, height};
  const ScreenArea a = windowOpeningArea(width, height, areas);
  const ScreenArea size = windowSizeOn(width, height, a, scrollBarWidth);
  // Centred with its title bar: the frame's top never above the area's.
  const int y = std::max(a.y + kWindowTitleBarRoom, a.y + (a.height - size.height + kWindowTitleBarRoom) / 2);
  return {a.x + (a.width - size.width) / 2, y, size.width, size.height};
}

}  // namespace vex::app
