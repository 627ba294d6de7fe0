/*
 * Checks the capture panel's layout and input rules as plain functions, without creating a window.
 * Each mode yields a row of items whose widths add up from left to right, and the same widths
 * decide item positions, the panel's total width and which item a point hits. Text and countdown
 * changes are made on that item vector, so later checks in a test depend on earlier ones.
 * Placement of the panel and its tips is checked with rectangles given as left, top, width and
 * height.
 */
#include "capture/live/capture_panel_model.h"

#include <gtest/gtest.h>

namespace vex::capture {

namespace capture_panel_model_test {
namespace {

TEST(CapturePanelModel, ItemsAndWidthsOfEachMode) {
  // The Timed panel, for instance, is a 116 wide delay plus a 44 wide start button, 160 in all.
  struct Case {
    CapturePanelMode mode;
    std::vector<std::string> ids;
    double width;
  } cases[] = {
      {CapturePanelMode::Gif, {"gif-duration", "gif-fps", "capture-start"}, 212},
      {CapturePanelMode::Timed, {"delay-duration", "capture-start"}, 160},
      {CapturePanelMode::Scrolling, {"long-mode", "long-direction", "capture-start"}, 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const auto items = capturePanelItems(c.mode);
    std::vector<std::string> ids;
    double sum = 0;
    for (long i = 0; i < long(items.size()); ++i) {
      ids.push_back(std::string(capturePanelItemName(items[size_t(i)].id)));
      // An item's left edge must equal the summed widths of the items before it, so there are
      // neither gaps nor overlaps.
      EXPECT_EQ(capturePanelItemLeft(items, i), sum);
      sum += capturePanelItemWidth(items, i);
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(sum, c.width);
    EXPECT_EQ(capturePanelPreferredSize(int(c.mode)).width, c.width);
    EXPECT_EQ(capturePanelPreferredSize(int(c.mode)).height, 44);
    EXPECT_TRUE(items.back().start);
  }
  // A mode number without a panel of its own still gets a usable width, 128.
  EXPECT_EQ(capturePanelPreferredSize(7).width, 128);
  EXPECT_EQ(panelModeForCaptureMode(3), CapturePanelMode::Gif);
  EXPECT_EQ(panelModeForCaptureMode(5), CapturePanelMode::Timed);
  EXPECT_EQ(panelModeForCaptureMode(2), CapturePanelMode::Scrolling);
  // Index 3 is one past the last Gif item; it has width 0 and is not an error.
  EXPECT_EQ(capturePanelItemWidth(capturePanelItems(CapturePanelMode::Gif), 3), 0);
}

// Manual mode swaps the start button for a finish button, and horizontal turns the arrow from down
// to right. The list pager replaces both the mode's tip and the direction icon.
TEST(CapturePanelModel, ScrollingItemsFollowTheThreeFlags) {
  struct Case {
    bool manual, horizontal, pager;
    const char* modeTip;
    const char* modeIcon;
    const char* directionIcon;
    const char* last;
  } cases[] = {
      {false, false, false, "自动滚动", "automatic", "down", "capture-start"},
      {true, false, false, "手动滚动", "manual", "down", "capture-finish"},
      {false, true, false, "自动滚动", "automatic", "right", "capture-start"},
      {true, false, true, "列表翻页（手动）", "manual", "list-pager", "capture-finish"},
  };
  for (const Case& c : cases) {
    const auto items = scrollingPanelItems(c.manual, c.horizontal, c.pager);
    // Asserted, because the checks below index the items directly.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].tooltip, c.modeTip);
    EXPECT_EQ(items[0].icon, c.modeIcon);
    EXPECT_EQ(items[1].icon, c.directionIcon);
    EXPECT_EQ(capturePanelItemName(items[2].id), c.last);
  }
}

TEST(CapturePanelModel, HitTestingTextsAndTheCountdownLock) {
  auto items = capturePanelItems(CapturePanelMode::Gif);
  // Item ranges include their left edge and exclude their right: 83.9 is still item 0 and 84 is
  // already item 1. The panel's own right and bottom edges, 212 and 44, are outside and give -1.
  EXPECT_EQ(capturePanelItemAt(items, 0, 10, 212, 44), 0);
  EXPECT_EQ(capturePanelItemAt(items, 83.9, 10, 212, 44), 0);
  EXPECT_EQ(capturePanelItemAt(items, 84, 10, 212, 44), 1);
  EXPECT_EQ(capturePanelItemAt(items, 211, 10, 212, 44), 2);
  EXPECT_EQ(capturePanelItemAt(items, 212, 10, 212, 44), -1);
  EXPECT_EQ(capturePanelItemAt(items, 5, 44, 212, 44), -1);
  EXPECT_EQ(capturePanelItemAt({}, 5, 5, 212, 44), -1);

  EXPECT_TRUE(setCapturePanelText(items, CapturePanelItemId::GifFps, "15 帧/秒"));
  EXPECT_FALSE(setCapturePanelText(items, CapturePanelItemId::GifFps, "15 帧/秒"));  // unchanged
  EXPECT_FALSE(setCapturePanelText(items, CapturePanelItemId::CaptureStart, "x"));  // never the start item
  // An empty text is refused and the previous one stays, as the next line confirms.
  EXPECT_FALSE(setCapturePanelText(items, CapturePanelItemId::GifFps, ""));
  EXPECT_EQ(items[1].text, "15 帧/秒");

  EXPECT_TRUE(capturePanelPressAllowed(items, 0));
  // While a countdown text is set, the options are locked but the start item, index 2, can still
  // be pressed. Setting an empty text unlocks them.
  EXPECT_TRUE(setCapturePanelCountdown(items, "1.9"));
  EXPECT_FALSE(capturePanelPressAllowed(items, 0));
  EXPECT_TRUE(capturePanelPressAllowed(items, 2));
  EXPECT_TRUE(setCapturePanelCountdown(items, ""));
  EXPECT_TRUE(capturePanelPressAllowed(items, 1));
}

TEST(CapturePanelModel, TipStaysInsideTheVisibleFrame) {
  const PanelRect visible{0, 0, 1000, 800};
  // A tip is the text width plus 20, 28 high and 6 away from the item. In the first case the
  // item's centre is 422, so the left edge is 422 - 40 = 382 and the top is 144 + 6 = 150. In the
  // second, 806 would pass the bottom at 800, so it moves above: 760 - 6 - 28 = 726.
  struct Case {
    const char* name;
    PanelRect item;
    double textWidth;
    PanelRect tip;
  } cases[] = {
      {"centred under the item", {400, 100, 44, 44}, 60, {382, 150, 80, 28}},
      {"above near the bottom", {400, 760, 44, 40}, 60, {382, 726, 80, 28}},
      {"kept off the right edge", {980, 100, 20, 44}, 60, {920, 150, 80, 28}},
      {"kept off the left edge", {0, 100, 20, 44}, 60, {0, 150, 80, 28}},
      {"left edge wins when too wide", {0, 100, 20, 44}, 2000, {0, 150, 2020, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capturePanelTipFrame(c.item, c.textWidth, visible), c.tip);
  }
}

// The panel stays whole on its screen: under the selection, above it when
// there is no room below, inside it when there is none above either.
TEST(CapturePanelModel, ThePanelFlipsAboveOrInsideTheSelectionWithoutRoomBelow) {
  const PanelRect visible{0, 0, 1920, 1080};
  const PanelSize size{132, 44};
  // The panel lines up with the selection's right edge, 1000 - 132 = 868, at a distance of 10.
  // Below gives 700 + 10 = 710, above gives 300 - 10 - 44 = 246, and inside gives 1080 - 10 - 44 =
  // 1026. In the last case 60 - 132 is negative, so the left edge is held at 0.
  struct Case {
    const char* name;
    PanelRect selection;
    PanelRect panel;
  } cases[] = {
      {"room below", {400, 300, 600, 400}, {868, 710, 132, 44}},
      {"30 above the bottom edge", {400, 300, 600, 750}, {868, 246, 132, 44}},
      {"whole height", {400, 0, 600, 1080}, {868, 1026, 132, 44}},
      {"at the left edge, narrower than the panel", {0, 100, 60, 990}, {0, 46, 132, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capturePanelFrame(c.selection, size, visible), c.panel);
  }
  // On a second monitor right of the first and below its top.
  EXPECT_EQ(capturePanelFrame({2000, 900, 800, 1230}, size, {1920, 0, 3840, 2160}),
            (PanelRect{2668, 846, 132, 44}));
}

TEST(CapturePanelModel, DelayDoubleClick) {
  // A click count of 2 is enough by itself, however old or distant the earlier click is. With a
  // count of 1, both the time and the distance to the earlier click decide.
  EXPECT_TRUE(isDelayDoubleClick(2, 0, 10, 0.5, 100, 100));
  EXPECT_TRUE(isDelayDoubleClick(1, 9.8, 10, 0.5, 3, 0));
  EXPECT_FALSE(isDelayDoubleClick(1, 9.8, 10, 0.5, 5, 0));   // too far
  EXPECT_FALSE(isDelayDoubleClick(1, 9.0, 10, 0.5, 0, 0));   // too late
  EXPECT_FALSE(isDelayDoubleClick(1, 0, 10, 0.5, 0, 0));     // no earlier click
  EXPECT_FALSE(isDelayDoubleClick(1, 10.2, 10, 0.5, 0, 0));  // clock went back
}

}  // namespace
TEST(CapturePanelModel, ATextItemGrowsOnlyForATextLongerThanItsDesignWidth) {
  std::vector<CapturePanelItem> items = capturePanelItems(CapturePanelMode::Gif);
  EXPECT_EQ(capturePanelWidth(items), 212);
  // An item's width is the larger of its design width and textRoom, so 70 does not shrink it below
  // 84.
  items[0].textRoom = 70;  // fits in 84
  items[1].textRoom = 84;
  EXPECT_EQ(capturePanelWidth(items), 212);
  // 101 is 17 more than 84: the next item moves to 101 and the panel grows from 212 to 229.
  items[0].textRoom = 101;  // "Duration 10 s" in a wider font
  EXPECT_EQ(capturePanelItemWidth(items, 0), 101);
  EXPECT_EQ(capturePanelItemLeft(items, 1), 101);
  EXPECT_EQ(capturePanelWidth(items), 229);
  // Hit testing must follow the grown width as well, or clicks on the end of a long text would
  // reach its neighbour.
  EXPECT_EQ(capturePanelItemAt(items, 100, 10, 229, 44), 0);
  EXPECT_EQ(capturePanelItemAt(items, 101, 10, 229, 44), 1);
  std::vector<CapturePanelItem> timed = capturePanelItems(CapturePanelMode::Timed);
  timed[0].textRoom = 110;  // the delay keeps its 116
  EXPECT_EQ(capturePanelWidth(timed), 160);
  timed[1].textRoom = 300;  // an icon item never takes a text's room
  EXPECT_EQ(capturePanelWidth(timed), 160);
}

}  // namespace capture_panel_model_test

}  // namespace vex::capture
