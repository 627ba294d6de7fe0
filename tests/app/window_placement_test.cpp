// Where a dialog or an alert opens on a desk of one or more monitors: on the
// monitor it belongs on where that holds it, centred on its parent window
// there, whole with its title bar; else on a monitor that holds it, else on
// the largest, sized to it.
#include <gtest/gtest.h>

#include "app/placement/window_placement.h"

namespace window_placement_test {

using namespace vex::app;

namespace {

// A desk of a 1920x1080 monitor with a 3840x2160 one at its right.
const ScreenArea kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 3840, 2160};

TEST(DialogOpening, WholeOnTheMonitorItBelongsOnCentredOnItsParentThere) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<ScreenArea> areas;  // the monitor it belongs on first
    std::optional<ScreenArea> parent;
    ScreenArea opened;
  } cases[] = {
      {"no parent: centred on the pointer's monitor", 400, 200, {kSmall, kLarge}, std::nullopt, {760, 460, 400, 200}},
      {"no parent, the pointer on the large monitor", 400, 200, {kLarge, kSmall}, std::nullopt,
       {3640, 1000, 400, 200}},
      {"centred on its parent", 400, 200, {kSmall, kLarge}, ScreenArea{100, 300, 600, 400}, {200, 400, 400, 200}},
      // The dock at the bottom of the small monitor, by the border.
      {"a parent by the border: kept inside its monitor", 400, 200, {kSmall, kLarge},
       ScreenArea{1700, 978, 300, 102}, {1516, 880, 400, 200}},
      {"a parent at the top: its title bar stays on the monitor", 400, 200, {kLarge, kSmall},
       ScreenArea{3000, 0, 200, 40}, {2900, 40, 400, 200}},
      {"a parent on another monitor than it opens on: centred on that one", 700, 1400, {kSmall, kLarge},
       ScreenArea{800, 400, 300, 200}, {3490, 400, 700, 1400}},
      {"too high for its monitor: on the one beside that holds it", 700, 1400, {kSmall, kLarge}, std::nullopt,
       {3490, 400, 700, 1400}},
      {"too high for every monitor: on the largest, as high as it allows", 700, 3000, {kSmall, kLarge},
       std::nullopt, {3490, 40, 700, 2120}},
      {"too wide for every monitor: as wide as the largest allows", 4000, 300, {kSmall, kLarge}, std::nullopt,
       {1924, 950, 3832, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenArea opened = dialogOpening(c.width, c.height, c.areas, c.parent);
    EXPECT_EQ(opened, c.opened) << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height;
    const ScreenArea frame{opened.x, opened.y - kWindowTitleBarRoom, opened.width, opened.height + kWindowTitleBarRoom};
    EXPECT_TRUE(wholeOnOneArea(frame, c.areas)) << "not whole on a monitor with its title bar";
  }
}

TEST(DialogOpening, AFrameIsWholeOnlyInsideOneMonitor) {
  struct Case {
    const char* name;
    ScreenArea frame;
    bool whole;
  } cases[] = {
      {"inside the small monitor", {100, 100, 400, 240}, true},
      {"inside the large monitor", {3000, 1800, 400, 360}, true},
      {"touching the edges of the small monitor", {0, 0, 1920, 1080}, true},
      {"across the border between the two", {1795, 435, 400, 240}, false},
      {"below the small monitor, beside the large one", {100, 1000, 400, 240}, false},
      {"above the top", {100, -10, 400, 240}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wholeOnOneArea(c.frame, {kSmall, kLarge}), c.whole);
  }
}

}  // namespace
}  // namespace window_placement_test
