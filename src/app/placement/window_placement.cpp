/*
 * Picks a monitor by whether the whole window fits, sizes the content to it, then positions it.
 * The first monitor that fits wins, so callers list the preferred one first. Dialogs take the same
 * size but follow their parent's centre when it lies on the chosen monitor. Results describe
 * content, without the title bar.
 */
#include "app/placement/window_placement.h"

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
  const int room = std::max(1, area.height - kWindowTitleBarRoom);
  const int widest = std::max(1, area.width - 2 * kWindowFrameSideRoom);
  // For example, 800 by 1100 content on a 1920 by 1080 area has 1040 of room, so with a scroll bar
  // 16 wide it becomes 816 by 1040.
  if (height <= room) return {0, 0, std::min(width, widest), height};
  return {0, 0, std::min(width + std::max(0, scrollBarWidth), widest), room};
}

ScreenArea windowOpening(int width, int height, const std::vector<ScreenArea>& areas, int scrollBarWidth) {
  if (areas.empty()) return {0, kWindowTitleBarRoom, width, height};
  const ScreenArea a = windowOpeningArea(width, height, areas);
  const ScreenArea size = windowSizeOn(width, height, a, scrollBarWidth);
  // Centred with its title bar: the frame's top never above the area's.
  const int y = std::max(a.y + kWindowTitleBarRoom, a.y + (a.height - size.height + kWindowTitleBarRoom) / 2);
  // On a 1080 high area at y 0, 600 high content gets y 260: its frame runs from 220 to 860,
  // leaving 220 above and below.
  return {a.x + (a.width - size.width) / 2, y, size.width, size.height};
}

ScreenArea dialogOpening(int width, int height, const std::vector<ScreenArea>& areas,
                         const std::optional<ScreenArea>& parent) {
  const ScreenArea opening = windowOpening(width, height, areas);
  if (!parent || areas.empty()) return opening;
  const ScreenArea a = windowOpeningArea(width, height, areas);
  const int centreX = parent->x + parent->width / 2, centreY = parent->y + parent->height / 2;
  // A one-pixel frame stands for the parent's centre, so a parent straddling two monitors still
  // counts if its centre is here.
  if (!wholeOnOneArea({centreX, centreY, 1, 1}, {a})) return opening;
  const int left = a.x + kWindowFrameSideRoom;
  // std::clamp is undefined when its low bound exceeds its high one; max prevents that on an area
  // smaller than the margins.
  const int right = std::max(left, a.x + a.width - kWindowFrameSideRoom - opening.width);
  const int top = a.y + kWindowTitleBarRoom, bottom = std::max(top, a.y + a.height - opening.height);
  return {std::clamp(centreX - opening.width / 2, left, right), std::clamp(centreY - opening.height / 2, top, bottom),
          opening.width, opening.height};
}

bool wholeOnOneArea(const ScreenArea& frame, const std::vector<ScreenArea>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const ScreenArea& a) {
    return frame.x >= a.x && frame.y >= a.y && frame.x + frame.width <= a.x + a.width &&
           frame.y + frame.height <= a.y + a.height;
  });
}

}  // namespace vex::app
