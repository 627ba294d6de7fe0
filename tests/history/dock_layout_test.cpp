// The dock's figures and rules: capacity, panel width, card and button
// places, paging, the search match, the time label and the preview size.

#include "history/dock/history_dock_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace dock_layout_test {

namespace {

using namespace vex::history::dock;

// Each card takes 86 pt after 120 pt are set aside, rounded down: (1440 - 120) / 86 = 15.3 gives
// 15. The result is held between 1 and 24, so 200 pt still gives one card and 3000 pt stops at 24
// instead of 33. The pair around 120 + 86 x 3 pins the exact step from two cards to three.
TEST(DockLayout, CapacityFollowsTheVisibleWidth) {
  const struct {
    double width;
    unsigned capacity;
  } cases[] = {{1440, 15}, {200, 1}, {3000, 24}, {0, 1}, {120 + 86 * 3 - 1, 2}, {120 + 86 * 3, 3}, {1920, 20}};
  for (const auto& c : cases) EXPECT_EQ(dockCapacity(c.width), c.capacity) << c.width;
}

// With cards the width is 32 pt at each side, 78 pt a card and 8 pt between cards: for six, 64 +
// 468 + 40 = 572. With none it is a fixed 180.
TEST(DockLayout, PanelWidthCountsCardsAndKeepsRoomForTheEmptyText) {
  const struct {
    std::size_t cards;
    double width;
  } cases[] = {{0, 180}, {1, 142}, {6, 572}, {24, 2120}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(dockPanelWidth(c.cards), c.width) << c.cards;
}

TEST(DockLayout, CardsAndButtonsSitWhereTheyAreDrawn) {
  EXPECT_EQ(cardRectAtIndex(0), (DockRect{32, 12, 78, 78}));
  EXPECT_EQ(cardRectAtIndex(2), (DockRect{204, 12, 78, 78}));
  // Card 1 starts at 32 + 86 = 118. Its button is 18 pt wide and sits 4 pt inside the card's top
  // right corner.
  EXPECT_EQ(cardCloseRectAtIndex(1), (DockRect{118 + 78 - 22, 16, 18, 18}));
  // The panel's own buttons end 6 pt from its right edge: 572 - 6 - 18 = 548. The next two follow
  // 22 pt apart, and the delete button is placed from the bottom: 102 - 6 - 18 = 78.
  EXPECT_EQ(dockCloseRect(572), (DockRect{548, 6, 18, 18}));
  EXPECT_EQ(dockPageUpRect(572), (DockRect{548, 28, 18, 18}));
  EXPECT_EQ(dockPageDownRect(572), (DockRect{548, 50, 18, 18}));
  EXPECT_EQ(dockDeleteRect(572, 102), (DockRect{548, 78, 18, 18}));
}

// Left and top edges belong to a card, right and bottom edges do not: x = 32 hits card 0 and x =
// 110 misses it. The card count matters as well, since x = 290 is where a fourth card starts.
TEST(DockLayout, PointsOnCardsGapsAndEdges) {
  const struct {
    double x, y;
    std::size_t cards;
    std::optional<std::size_t> index;
  } cases[] = {
      {32, 12, 3, 0},            {109.9, 89.9, 3, 0},       {110, 50, 3, std::nullopt},  // the gap
      {117.9, 50, 3, std::nullopt}, {118, 50, 3, 1},      {50, 90, 3, std::nullopt},   // bottom edge
      {50, 11.9, 3, std::nullopt},  {31.9, 50, 3, std::nullopt}, {300, 50, 3, std::nullopt},  // no fourth card
      {290, 50, 4, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(indexAtPoint(c.x, c.y, c.cards), c.index) << c.x << "," << c.y;
}

TEST(DockLayout, PagingClampsAndSlices) {
  EXPECT_EQ(pageCount(30, 24), 2u);
  EXPECT_EQ(pageSlice(1, 30, 24), (PageSlice{24, 6}));
  EXPECT_EQ(pageSlice(0, 0, 24), (PageSlice{0, 0}));
  EXPECT_EQ(clampedPage(5, 30, 24), 1u);
  EXPECT_EQ(clampedPage(1, 24, 24), 0u);  // the only entry of the last page was deleted
  EXPECT_EQ(clampedPage(3, 0, 24), 0u);
  const struct {
    std::size_t page;
    int delta;
    std::size_t entries;
    unsigned capacity;
    std::size_t result;
  } steps[] = {{0, -1, 30, 24, 0}, {0, 1, 30, 24, 1}, {1, 1, 30, 24, 1}, {1, -1, 30, 24, 0},
               {0, 1, 0, 24, 0},   {0, 1, 30, 0, 0},  {0, 0, 30, 24, 0}};
  // Steps stop at the first and last page instead of wrapping, and an empty history or a capacity
  // of 0 stays on page 0.
  for (const auto& s : steps) {
    EXPECT_EQ(steppedPage(s.page, s.delta, s.entries, s.capacity), s.result) << s.page << " " << s.delta;
  }
  EXPECT_FALSE(hasPreviousPage(0, 30, 24));
  EXPECT_TRUE(hasNextPage(0, 30, 24));
  EXPECT_TRUE(hasPreviousPage(1, 30, 24));
  EXPECT_FALSE(hasNextPage(1, 30, 24));
  // Exactly 24 entries fill one page, so there is no empty second page.
  EXPECT_FALSE(hasNextPage(0, 24, 24));
}

// An empty query matches. É must match byte for byte, so "cafÉ" finds "CAFÉ" through its ASCII
// letters alone.
TEST(DockLayout, SearchFoldsAsciiLettersOnly) {
  const struct {
    const char* text;
    const char* query;
    bool found;
  } cases[] = {
      {"xxabcxx", "ABC", true},
      {"xxAbCxx", "abc", true},
      {"hello", "", true},
      {"", "a", false},
      {"café", "CAFÉ", false},  // É is not folded
      {"CAFÉ", "cafÉ", true},
      {"截图 Report", "report", true},
      {"abc", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(containsIgnoringAsciiCase(c.text, c.query), c.found) << c.text << "/" << c.query;
}

// A creation time of 0 or less gives no label, and neither does month 13. Second 60 is accepted,
// as in a leap second.
TEST(DockLayout, TimeLabelNeedsAValidCreationTime) {
  EXPECT_EQ(cardTimeLabel(1, {3, 9, 7, 5, 1}), std::optional<std::string>("03-09 07:05:01"));
  EXPECT_EQ(cardTimeLabel(0, {3, 9, 7, 5, 1}), std::nullopt);
  EXPECT_EQ(cardTimeLabel(-5, {3, 9, 7, 5, 1}), std::nullopt);
  EXPECT_EQ(cardTimeLabel(1, {13, 9, 7, 5, 1}), std::nullopt);
  EXPECT_EQ(cardTimeLabel(1, {12, 31, 23, 59, 60}), std::optional<std::string>("12-31 23:59:60"));
}

TEST(DockLayout, PillAndPreviewSizes) {
  // The three widths fit the text width plus 10, held between 27 and 52: 5 is raised to 27, 20
  // gives 30 and 100 is cut to 52.
  EXPECT_DOUBLE_EQ(typeLabelPillWidth(5), 27);
  EXPECT_DOUBLE_EQ(typeLabelPillWidth(20), 30);
  EXPECT_DOUBLE_EQ(typeLabelPillWidth(100), 52);
  // A 4K picture on a 1920 x 1080 frame: limited to 760 pt wide.
  const PreviewSize big = previewPanelSize(1920, 1080, 3840, 2160);
  EXPECT_DOUBLE_EQ(big.imageWidth, 760);
  // 2160 x 760 / 3840 is 427.5, rounded down to 427.
  EXPECT_DOUBLE_EQ(big.imageHeight, std::floor(2160 * 760.0 / 3840));
  // A tall picture on a small frame: limited by 0.6 x the height.
  const PreviewSize tall = previewPanelSize(1000, 600, 400, 2000);
  EXPECT_DOUBLE_EQ(tall.imageHeight, 360);
  // The height limit gives a scale of 360 / 2000 = 0.18, and 400 x 0.18 = 72.
  EXPECT_DOUBLE_EQ(tall.imageWidth, 72);
  EXPECT_DOUBLE_EQ(big.panelWidth, big.imageWidth + 12);
  // Never enlarged; never below 2 pt.
  const PreviewSize small = previewPanelSize(1920, 1080, 100, 1);
  EXPECT_DOUBLE_EQ(small.imageWidth, 100);
  // The minimum is applied to the height alone; the width stays at 100, so the proportions are
  // given up here.
  EXPECT_DOUBLE_EQ(small.imageHeight, 2);
  EXPECT_DOUBLE_EQ(thumbnailScale(192, 96), 70.0 / 192);
  // The longer side is fitted to 70 pt, 70 / 35 = 2, so thumbnails may be enlarged where previews
  // are not.
  EXPECT_DOUBLE_EQ(thumbnailScale(10, 35), 2);
}

}  // namespace

}  // namespace dock_layout_test
