#pragma once
// Where one of our ordinary windows opens on a desk of one or more monitors:
// whole on a monitor that can hold it, its title bar reachable; where none
// can, on the largest, as large as that monitor allows, its content then
// scrolling. Plain logic (global pixels, y down), shared by every window.

#include <optional>
#include <vector>

namespace vex::app {

// A monitor's visible area, or a window's content on one.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// Room kept above a window's content for a window manager's title bar, and
// on its sides for the frame's borders where a monitor is narrower than it.
inline constexpr int kWindowTitleBarRoom = 40;
inline constexpr int kWindowFrameSideRoom = 4;

// The area a window of that content size opens on: the first of `areas`
// (the primary monitor's first) that holds it whole with its title bar, else
// the largest.
ScreenArea windowOpeningArea(int width, int height, const std::vector<ScreenArea>& areas);

// The content's size on `area` (x and y 0): as designed where the area holds
// it below its title bar; else as tall as the area allows below the title
// bar, and `scrollBarWidth` wider for the scroll bar of its content; never
// wider than the area less the frame's borders.
ScreenArea windowSizeOn(int width, int height, const ScreenArea& area, int scrollBarWidth = 0);

// Where the content of a window of that size opens: sized on its opening
// area (windowSizeOn), centred on it, its title bar never above the area.
ScreenArea windowOpening(int width, int height, const std::vector<ScreenArea>& areas, int scrollBarWidth = 0);

// Where the content of a dialog or an alert of that size opens. `areas` lists
// the monitors, the one it belongs on first (its parent window's, else the
// pointer's, else the primary): on the first that holds it whole with its
// title bar, else on the largest, sized to it (windowSizeOn). Centred on
// `parent` (its parent window's content) where that stands on the monitor it
// opens on, else on that monitor; never past the monitor's sides, its title
// bar never above it.
ScreenArea dialogOpening(int width, int height, const std::vector<ScreenArea>& areas,
                         const std::optional<ScreenArea>& parent = std::nullopt);

// Whether `frame` (a window with its title bar) lies whole on one of `areas`.
bool wholeOnOneArea(const ScreenArea& frame, const std::vector<ScreenArea>& areas);

}  // namespace vex::app
