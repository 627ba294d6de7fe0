/*
 * Checks the tables and the geometry behind the variant strip, the font list and the sticker grid
 * without opening a window. For variants, a cell index gives a value, both give a command, and the
 * command gives a name and a tip, so the tests follow that chain and turn the name back into its
 * command. The font list is the one stateful object: it grows in batches as it scrolls, so the
 * order of its calls matters. Positions inside a picker run downwards and screen frames upwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbar/pickers/font_picker_list.h"
#include "toolbar/pickers/sticker_picker_layout.h"
#include "toolbar/pickers/variant_picker_table.h"

namespace vex::toolbar {
namespace picker_tables_test {
namespace {

// Actions by the names the toolbar's table gives them.
ToolbarActionId named(std::string_view name) {
  // A name the table doesn't know gives None instead of reading an empty optional.
  const auto command = toolbarCommandNamed(name);
  return command ? command->action : ToolbarActionId::None;
}
// An unknown name gives a default command, so the result can be passed on without a check.
ToolbarCommand commandNamed(std::string_view name) { return toolbarCommandNamed(name).value_or(ToolbarCommand{}); }

// Cell order and stored value are separate things: badge cell 1 holds shape 4, and shell cell 1
// holds 13. Code that saves the cell index in place of the value would select another variant.
TEST(VariantTable, CountsValuesIdentifiersAndTips) {
  struct Case {
    const char* action;
    // How many watermark presets there are. Three give a strip of three cells; a single one gives
    // a count of 0, as there is nothing to choose between.
    int64_t watermarks;
    int64_t index;
    int64_t count;
    // -1 for a cell that doesn't exist, such as shell cell 18 of 18. The mosaic separator does
    // have a value, 2, but no name and no tip.
    int64_t value;
    const char* identifier;
    const char* tip;
  };
  const Case cases[] = {
      {"badge", 0, 1, 9, 4, "badge-shape-4", "徽章形状"},
      {"badge", 0, 8, 9, 8, "badge-shape-8", "徽章形状"},
      {"arrow", 0, 11, 12, 11, "arrow-style-11", "箭头样式"},
      {"line", 0, 4, 5, 4, "line-style-4", "直线样式"},
      {"frame", 0, 1, 6, 1, "frame-style-1", "虚线矩形"},
      {"frame", 0, 3, 6, 3, "ellipse-style-1", "虚线椭圆"},
      {"frame", 0, 4, 6, 4, "spotlight-shape-0", "矩形聚光"},
      {"frame", 0, 5, 6, 5, "spotlight-shape-1", "椭圆聚光"},
      {"mosaic", 0, 0, 9, 0, "mosaic-mode-0", "马赛克涂抹"},
      {"mosaic", 0, 1, 9, 1, "mosaic-mode-1", "马赛克框选"},
      {"mosaic", 0, 2, 9, 2, "", ""},  // the separator
      {"mosaic", 0, 3, 9, 3, "mosaic-pattern-0", "像素马赛克"},
      {"mosaic", 0, 8, 9, 8, "mosaic-pattern-5", "圆形笔触"},
      {"eraser", 0, 2, 3, 2, "eraser-mode-2", "智能擦除框选"},
      {"watermark", 3, 2, 3, 2, "watermark-preset-2", "水印预设"},
      {"watermark", 1, 0, 0, -1, "", ""},
      {"shell", 0, 0, 18, 0, "shell-none", "无壳"},
      {"shell", 0, 1, 18, 13, "shell-mac-silver", "Mac 窗口壳"},
      {"shell", 0, 2, 18, 14, "shell-mac-dark", "Mac 窗口壳"},
      {"shell", 0, 3, 18, 15, "shell-windows-silver", "Windows 窗口壳"},
      {"shell", 0, 5, 18, 7, "shell-ipad-silver", "iPad 壳"},
      {"shell", 0, 7, 18, 9, "shell-android-tablet-silver", "安卓平板壳"},
      {"shell", 0, 10, 18, 12, "shell-notch-tablet-dark", "刘海平板壳"},
      {"shell", 0, 11, 18, 1, "shell-iphone-silver", "iPhone 壳"},
      {"shell", 0, 13, 18, 3, "shell-android-phone-silver", "安卓手机壳"},
      {"shell", 0, 16, 18, 6, "shell-notch-phone-dark", "刘海手机壳"},
      {"shell", 0, 17, 18, 17, "shell-rounded-card", "圆角卡片"},
      {"shell", 0, 18, 18, -1, "", ""},
      {"text", 0, 0, 0, -1, "", ""},
  };
  for (const Case& c : cases) {
    const ToolbarActionId action = named(c.action);
    EXPECT_EQ(variantCountForAction(action, c.watermarks), c.count) << c.action << c.index;
    const int64_t value = variantValueForAction(action, c.index, c.watermarks);
    EXPECT_EQ(value, c.value) << c.action << c.index;
    // A negative value stops the chain here, so no command is asked for a cell that doesn't exist,
    // and the name and tip checked below are empty.
    const auto command = value < 0 ? std::nullopt : variantCommand(action, c.index, value);
    const std::string id = command ? toolbarCommandName(*command) : std::string();
    EXPECT_EQ(id, c.identifier) << c.action << c.index;
    // Names have to be reversible, since the toolbar's commands are also looked up by name.
    if (command) { EXPECT_EQ(toolbarCommandNamed(id), command) << id << " names the command it came from"; }
    EXPECT_EQ(command ? variantTipText(*command) : std::string(), c.tip) << id;
  }
  // Patterns end at 5, in cell 8, so pattern 9 has no tip of its own and gets the general mosaic
  // one. A command that isn't a variant gets an empty tip.
  EXPECT_EQ(variantTipText(commandNamed("mosaic-pattern-9")), "马赛克笔触");
  EXPECT_EQ(variantTipText(commandNamed("copy")), "");
}

// One icon name can cover several variants, told apart by the variant index. For mosaic, modes
// count from 200 and patterns from 100, so cell 1 gives 201 and cell 8, pattern 5, gives 105.
// Frame cell 3 switches to the ellipse icon and starts over from its own styles, giving 1.
TEST(VariantTable, IconsAndMarks) {
  struct Icon { const char* action; int64_t index, value; const char* icon; int64_t variant; };
  const Icon icons[] = {
      {"frame", 1, 1, "frame", 1},       {"frame", 3, 3, "ellipse", 1}, {"frame", 4, 4, "spotlight-rect", 0},
      {"frame", 5, 5, "spotlight", 0},   {"mosaic", 1, 1, "mosaic", 201}, {"mosaic", 3, 3, "mosaic", 100},
      {"mosaic", 8, 8, "mosaic", 105},   {"badge", 1, 4, "badge", 4},
  };
  for (const Icon& c : icons) {
    const VariantIcon icon = variantIconForCell(named(c.action), c.index, c.value);
    EXPECT_EQ(icon.action, c.icon) << c.action << c.index;
    EXPECT_EQ(icon.variantIndex, c.variant) << c.action << c.index;
  }
  // Mode 1 and pattern 2: cells 1 and 5 are marked, nothing else.
  for (int64_t i = 0; i < 9; ++i)
    EXPECT_EQ(variantCellMarked(ToolbarActionId::Mosaic, i, i, 1, 1, 2), i == 1 || i == 5) << i;
  // The mark follows the value and not the position: with shape 4 chosen, cell 1 is marked because
  // it holds 4, and cell 0, which holds 0, is not.
  EXPECT_TRUE(variantCellMarked(ToolbarActionId::Badge, 1, 4, 4, 0, 0));
  EXPECT_FALSE(variantCellMarked(ToolbarActionId::Badge, 0, 0, 4, 0, 0));
}

// Cells are 18 wide and high at a pitch of 24, from x = 3 and y = 8, nine to a row. The point (3,
// 32) is one pitch down and so hits item 9. The scroll row adds nine items for each row scrolled.
TEST(VariantStrip, CellsGapsAndScrolling) {
  struct Hit { int64_t count, scrollRow; double x, y; int64_t item; };
  // Thirty items make four rows, of which three show, so the largest scroll row is 1. A scroll row
  // of 9 is treated as 1, and the first cell is item 9 in both cases.
  const Hit hits[] = {
      {12, 0, 3, 8, 0},          {12, 0, 20.9, 25.9, 0},   {12, 0, 21, 10, -1},  // gap after cell 0
      {12, 0, 27, 8, 1},         {12, 0, 3 + 24 * 8, 8, 8}, {12, 0, 3, 32, 9},
      {12, 0, 216, 10, -1},      {12, 0, -1, 10, -1},      {0, 0, 3, 8, -1},
      {30, 1, 3, 8, 9},          // scrolled one row
      {30, 9, 3, 8, 9},          // the scroll row is limited to the largest
  };
  for (const Hit& h : hits) EXPECT_EQ(variantItemAtPoint(h.count, h.scrollRow, h.x, h.y), h.item) << h.x << "," << h.y;
  EXPECT_EQ(variantItemAtPoint(12, 0, 3, 7.9), -1) << "truncated to whole points, 7 is above the cell";

  EXPECT_EQ(variantScrollRowAfterWheel(18, 0, -1), 0) << "three rows or fewer never scroll";
  // Forty items make five rows, so the scroll row ends at 5 - 3 = 2. A negative delta moves down
  // the list, a positive one up.
  EXPECT_EQ(variantScrollRowAfterWheel(40, 0, -1), 1);
  EXPECT_EQ(variantScrollRowAfterWheel(40, 1, -1), 2);
  EXPECT_EQ(variantScrollRowAfterWheel(40, 2, -1), 2);
  EXPECT_EQ(variantScrollRowAfterWheel(40, 0, 3), 0);
  // Two rows, 10 + 2 * 24; the panel reserves its space for the strip from the same sum, so the
  // two have to agree.
  EXPECT_DOUBLE_EQ(variantStripGeometry(12).height, 58);
}

// Distinct names that are never empty, so none can be confused with the empty entry that stands
// for the system default.
std::vector<std::string> families(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("Family " + std::to_string(i));
  return names;
}

// The first entry is the empty name of the system default and counts towards the batch, so the
// first ten hold nine installed families. The current family, if there is one, moves up to second
// place.
TEST(FontPickerList, BatchesOfTen) {
  const auto installed = families(25);
  FontPickerList list;
  list.loadNextBatch(installed, "");
  // Stops the test on a wrong size, because the entries read next would be out of range.
  ASSERT_EQ(list.families.size(), 10u);
  EXPECT_EQ(list.families[0], "");
  EXPECT_EQ(list.families[1], "Family 0");
  EXPECT_TRUE(list.isCurrent(0, ""));
  EXPECT_FALSE(list.exhausted);

  FontPickerList withCurrent;
  withCurrent.loadNextBatch(installed, "Family 3");
  ASSERT_EQ(withCurrent.families.size(), 10u);
  EXPECT_EQ(withCurrent.families[1], "Family 3");
  // The current family is also among the installed ones and must not be listed twice.
  EXPECT_EQ(std::count(withCurrent.families.begin(), withCurrent.families.end(), "Family 3"), 1);
  EXPECT_TRUE(withCurrent.isCurrent(1, "Family 3"));

  // Scrolling down with the last entry in view loads the next batch first.
  for (int i = 0; i < 5; ++i) list.scroll(-1, installed, "");
  EXPECT_EQ(list.families.size(), 20u);
  EXPECT_EQ(list.scrollOffset, 5);
  // More steps than there are rows, to run into the end. With 26 entries and five rows showing,
  // the offset can't pass 26 - 5 = 21.
  for (int i = 0; i < 30; ++i) list.scroll(-1, installed, "");
  EXPECT_EQ(list.families.size(), 26u);  // system default + 25
  EXPECT_TRUE(list.exhausted);
  EXPECT_EQ(list.scrollOffset, 21);
  for (int i = 0; i < 40; ++i) list.scroll(1, installed, "");
  EXPECT_EQ(list.scrollOffset, 0) << "scrolling up stops at the top";
}

// Four families and the system default fit in one batch, so the list knows at once that nothing
// more will come. The installed names are handed in again on each call, so both calls have to pass
// the same ones.
TEST(FontPickerList, FewFamiliesExhaustAtOnceAndRowsMapToEntries) {
  FontPickerList list;
  list.loadNextBatch(families(4), "");
  EXPECT_EQ(list.families.size(), 5u);
  EXPECT_TRUE(list.exhausted);
  list.scroll(-1, families(4), "");
  EXPECT_EQ(list.scrollOffset, 0) << "five rows show everything";

  struct Row { double y; int64_t index; };
  // Rows are 28 high and five show: 139.9 / 28 falls in row 4, while 140 is already below the
  // list.
  const Row rows[] = {{0, 0}, {27.9, 0}, {28, 1}, {139.9, 4}, {140, -1}, {-1, -1}};
  for (const Row& r : rows) EXPECT_EQ(list.indexAtPoint(r.y), r.index) << r.y;
  FontPickerList shortList;
  shortList.loadNextBatch(families(1), "");
  // Row 2 is on screen, but the list holds just two entries, 0 and 1.
  EXPECT_EQ(shortList.indexAtPoint(60), -1) << "an empty row";
}

TEST(StickerGrid, HitTestsGapsAndTitle) {
  struct Case { int64_t count, offset; double x, y; int64_t index; };
  const Case cases[] = {
      {29, 0, 12, 40.5, 0},     {29, 0, 35.9, 63.9, 0},  {29, 0, 36, 50, -1},  // column gap
      {29, 0, 44, 50, 1},       {29, 0, 12 + 32 * 4, 50, 4}, {29, 0, 12 + 160, 50, -1},
      {29, 0, 20, 64.5, -1},    // row gap
      {29, 0, 20, 72.5, 5},     {29, 0, 20, 40, -1},     // the title line
      {29, 0, 11.9, 50, -1},    {29, 96, 20, 40.5, 15},  {29, 96, 140, 105, -1},  // would be sticker 29, past the last
      {29, 10, 20, 40.5, 0},    // 10 pt into row 0
      {3, 0, 12 + 32 * 3, 50, -1},  // past the list
  };
  for (const Case& c : cases)
    EXPECT_EQ(stickerItemAtPoint(c.count, c.offset, c.x, c.y), c.index) << c.x << "," << c.y << " offset " << c.offset;
}

TEST(StickerGrid, ScrollRangeIndicatorAndWheel) {
  EXPECT_EQ(stickerRowCount(29), 6);
  // Six rows of 32 make 192, and 136 - 40 = 96 of that shows, leaving 96 to scroll. Fifteen
  // stickers fill exactly three rows, so they don't scroll and get no indicator.
  EXPECT_EQ(stickerLargestOffset(29), 96);
  EXPECT_EQ(stickerLargestOffset(15), 0);
  const QRectF top = stickerScrollIndicatorRect(29, 0, 176, 136);
  // The bar takes the visible share of its track of 84: 96 of 192 is half, so 42.
  EXPECT_DOUBLE_EQ(top.height(), 42);
  EXPECT_DOUBLE_EQ(top.x(), 172);
  EXPECT_DOUBLE_EQ(top.width(), 2);
  EXPECT_DOUBLE_EQ(136 - top.bottom(), 6 + 84 - 42) << "at the top of its track";
  EXPECT_DOUBLE_EQ(136 - stickerScrollIndicatorRect(29, 96, 176, 136).bottom(), 6);
  EXPECT_TRUE(stickerScrollIndicatorRect(15, 0, 176, 136).isEmpty());

  // A delta that isn't precise counts lines of 16 points; a precise one counts points. Offsets are
  // whole and stay between 0 and 96, so 90 + 16 stops at 96, and a precise 0.4 leaves 50 as it is.
  struct Wheel { int64_t offset; double delta; bool precise; int64_t next; };
  const Wheel wheels[] = {{0, -1, false, 16}, {0, -2, false, 32}, {90, -1, false, 96}, {10, 1, false, 0},
                          {0, -5.4, true, 5}, {0, 3, true, 0},    {50, 0.4, true, 50}};
  for (const Wheel& w : wheels)
    EXPECT_EQ(stickerOffsetAfterWheel(29, w.offset, w.delta, w.precise), w.next) << w.offset << " " << w.delta;
}

TEST(PickerPlacement, StickerAndFontPickers) {
  const QRectF visible(0, 0, 1920, 1050);
  struct Case { QRectF toolbar; double left; QPointF origin; };
  const Case stickers[] = {
      {{500, 500, 684, 36}, 800, {800, 500 - 136 - 6}},
      {{500, 100, 684, 36}, 800, {800, 100 + 36 + 6}},  // opens above near the bottom
      {{1300, 500, 684, 36}, 1850, {1920 - 176, 358}},
  };
  for (const Case& c : stickers) {
    const QRectF f = stickerPickerScreenFrame(c.toolbar, visible, c.left);
    EXPECT_EQ(f.topLeft(), c.origin) << c.left;
    EXPECT_EQ(f.size(), QSizeF(176, 136));
  }
  // A monitor 340 high with a toolbar of two rows in its middle: no side
  // holds the picker, which stays on the monitor on the side with more room.
  const QRectF small(0, 0, 640, 340);
  // With its gap of 6 the picker needs 142. In the first case it would start at 136 - 142 = -6 and
  // is moved up to 0; in the second it would end at 344 and is moved down to 204, which narrows
  // the gap to the toolbar's top at 202.
  const Case shortMonitor[] = {
      {{140, 136, 360, 72}, 200, {200, 0}},          // more room below (136 against 132)
      {{140, 130, 360, 72}, 200, {200, 340 - 136}},  // more room above (138 against 130)
  };
  for (const Case& c : shortMonitor) {
    const QRectF f = stickerPickerScreenFrame(c.toolbar, small, c.left);
    EXPECT_EQ(f.topLeft(), c.origin) << c.toolbar.y();
    EXPECT_TRUE(small.contains(f)) << c.toolbar.y();
  }
  struct Font { QRectF anchor; QPointF origin; };
  // The list is 150 by 140 and opens 72 right of the anchor's left edge, 4 below it. At y = 100 it
  // would reach -44, so it goes above; at x = 1800 it would pass 1920, so it is shifted left to
  // 1770.
  const Font fonts[] = {
      {{500, 400, 228, 72}, {572, 400 - 144}},
      {{500, 100, 228, 72}, {572, 100 + 72 + 4}},   // above the anchor
      {{1800, 400, 228, 72}, {1920 - 150, 256}},
  };
  for (const Font& c : fonts) EXPECT_EQ(fontPickerScreenFrame(c.anchor, visible).topLeft(), c.origin) << c.anchor.x();
  // An empty visible frame switches off the limits, so the list keeps its place below the anchor
  // even at y = -134.
  EXPECT_EQ(fontPickerScreenFrame({500, 10, 228, 72}, QRectF()).topLeft(), QPointF(572, 10 - 144)) << "no screen";
}

}  // namespace
}  // namespace picker_tables_test
}  // namespace vex::toolbar
