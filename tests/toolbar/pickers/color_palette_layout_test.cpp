/*
 * Checks the colour panel's free functions against tables of cases: cell colours, the item under a
 * point, the effect of a click, and the panel's place on screen. Item ids link the middle steps,
 * since a point gives an id and the id with the current mode gives an effect, a value and an
 * action name. Points inside the panel run downwards from its top, while screen rectangles run
 * upwards, so there a QRectF's y() is its lower edge. The tests share only the constant grid table
 * and open no window.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "toolbar/toolbar_action_table.h"
#include "toolbar/pickers/color_palette_layout.h"

namespace vex::toolbar {
namespace color_palette_layout_test {
namespace {

// The grid as published for users (RGB by level, columns 0..11).
constexpr uint32_t kGridTable[4][12] = {
    {0xFF2323, 0xFF9223, 0xFFFF23, 0x91FF23, 0x23FF23, 0x23FF92, 0x23FFFF, 0x2391FF, 0x2323FF, 0x9223FF, 0xFF23FF, 0xFF2391},
    {0xDC1E1E, 0xDC7D1E, 0xDCDC1E, 0x7DDC1E, 0x1EDC1E, 0x1EDC7D, 0x1EDCDC, 0x1E7DDC, 0x1E1EDC, 0x7D1EDC, 0xDC1EDC, 0xDC1E7D},
    {0xB41818, 0xB46718, 0xB4B418, 0x66B418, 0x18B418, 0x18B467, 0x18B4B4, 0x1866B4, 0x1818B4, 0x6718B4, 0xB418B4, 0xB41866},
    {0xB45F5F, 0xB48A5F, 0xB4B45F, 0x89B45F, 0x5FB45F, 0x5FB48A, 0x5FB4B4, 0x5F89B4, 0x5F5FB4, 0x8A5FB4, 0xB45FB4, 0xB45F89},
};

// The table holds bare RGB, so full alpha is added before comparing. It is indexed by level first
// while paletteGridColor takes the column first; swapping the two would compare the wrong cells.
TEST(ColorPaletteColors, TheGridFormulaGivesThePublishedTable) {
  for (int level = 0; level < 4; ++level)
    for (int column = 0; column < 12; ++column)
      EXPECT_EQ(paletteGridColor(column, level), 0xFF000000u | kGridTable[level][column])
          << "column " << column << " level " << level;
  // One past the last column, then one past the last level, gives 0. Grid cells have alpha 0xFF,
  // so 0 can't be mistaken for one of their colours.
  EXPECT_EQ(paletteGridColor(12, 0), 0u);
  EXPECT_EQ(paletteGridColor(0, 4), 0u);
}

TEST(ColorPaletteColors, QuickColoursAndMaskColours) {
  // Starts at cell 1, so the colour of cell n is at n - 1.
  const uint32_t expected[7] = {0xFFFF2E1F, 0xFFFF851B, 0xFFFFCC00, 0xFF34C759, 0xFF1E7AFF, 0xFF5856D6, 0xFFAF52DE};
  for (int cell = 1; cell <= 7; ++cell) {
    EXPECT_EQ(paletteQuickColor(cell), expected[cell - 1]) << cell;
    EXPECT_EQ(mosaicMaskColor(cell), expected[cell - 1]) << cell;
  }
  // In the colour row, cells 0 and 8 are the expand toggle and the eyedropper, so they have no
  // colour. As mosaic mask colours the same two numbers are black and white.
  EXPECT_EQ(paletteQuickColor(0), 0u);
  EXPECT_EQ(paletteQuickColor(8), 0u);
  EXPECT_EQ(mosaicMaskColor(0), 0xFF000000u);
  EXPECT_EQ(mosaicMaskColor(8), 0xFFFFFFFFu);
}

// A grid id is 10 + 12 * level + column, with cells 16 wide at a pitch of 18, and -1 means no
// item. For x = 86, y = 85 in a section 116 high, (86 - 6) / 18 gives column 4. (116 - 5 - 85) /
// 18 gives one row up from the bottom, which is level 2, so the id is 10 + 24 + 4 = 38.
TEST(ColorPaletteHitTest, ItemIdsByModeAndPoint) {
  PaletteHitState collapsed;
  PaletteHitState expanded;
  expanded.expanded = true;
  // Grid rows are measured up from the section's bottom, so a wrong height here would shift every
  // level.
  expanded.colorSectionHeight = 116;
  PaletteHitState textRow;
  textRow.showsTextStyleRow = true;
  textRow.colorSectionHeight = 72;
  // Copied to keep the text row flag; the height has to be replaced, because the grid adds 82 to
  // it: 72 + 82 = 154, just as 34 becomes 116 without the text row.
  PaletteHitState textExpanded = textRow;
  textExpanded.expanded = true;
  textExpanded.colorSectionHeight = 154;
  PaletteHitState whiteboard;
  whiteboard.whiteboardMode = true;
  PaletteHitState hidden;
  // This state and the next are tried at (20, 17), which lies in cell 0 of a plain palette, so the
  // -1 expected there comes from the flag alone.
  hidden.showsColorSection = false;
  PaletteHitState noToolbar;
  noToolbar.hasToolbar = false;

  struct Case {
    const char* name;
    PaletteHitState state;
    double x, y;  // y below the top
    int id;
  };
  // Several points sit just inside or just on an edge, because the far edges are exclusive: the
  // quick row's nine cells of 24 start at x = 6, so 221.9 is still cell 8 and 222 is nothing.
  const Case cases[] = {
      {"expand toggle", collapsed, 6, 5, 0},
      {"quick cell 3", collapsed, 6 + 24 * 3 + 12, 17, 3},
      {"eyedropper right edge", collapsed, 221.9, 28.9, 8},
      {"quick row ends at 222", collapsed, 222, 17, -1},
      {"above the quick row", collapsed, 20, 4.9, -1},
      {"grid hidden while collapsed", collapsed, 80, 50, -1},
      // Level 0 is the top grid row: its bottom edge is 5 + 54 above the section's bottom.
      {"grid column 0 level 0", expanded, 7, 116 - 5 - 54 - 8, 10},
      {"grid column 4 level 2", expanded, 6 + 18 * 4 + 8, 116 - 5 - 18 - 8, 38},
      {"grid column 11 level 3", expanded, 6 + 18 * 11 + 15.9, 116 - 5 - 0.1, 57},
      {"gap between grid columns", expanded, 6 + 16 + 1, 116 - 5 - 8, -1},
      {"gap between grid rows", expanded, 7, 116 - 5 - 17, -1},
      {"below the grid", expanded, 7, 116 - 4, -1},
      {"bold", textRow, 20, 50, 100},
      {"italic", textRow, 50, 50, 101},
      {"font field", textRow, 100, 40, 102},
      {"between bold and italic", textRow, 36, 50, -1},
      {"grid under the text row", textExpanded, 7, 154 - 5 - 8, 46},
      {"text row without text tool", collapsed, 20, 50, -1},
      {"whiteboard black", whiteboard, 10, 9, 200},
      {"whiteboard white", whiteboard, 49.9, 24.9, 201},
      {"whiteboard mode has no quick row", whiteboard, 80, 17, -1},
      {"colour section not shown", hidden, 20, 17, -1},
      {"no toolbar", noToolbar, 20, 17, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(paletteItemAtPoint(c.state, c.x, c.y), c.id) << c.name;
}

// The same id means different things by mode. With the mosaic mask on, ids 0 to 8 flip mask bits
// instead of expanding, picking a colour or starting the eyedropper, while grid ids still set the
// annotation colour. Whiteboard mode accepts 200 and 201, which do nothing outside it.
TEST(ColorPaletteClicks, OutcomeOfEachItemInEachMode) {
  struct Case {
    const char* name;
    int id;
    bool whiteboard, mosaicMask;
    // Bit n stands for cell n. Clicking cell 8 on 0b10 sets bit 8 and gives 0b100000010; clicking
    // cell 1 on 0b10 would leave no colour at all, so it has no effect.
    uint32_t mask;
    PaletteEffect effect;
    // An ARGB colour or the whole new mask, depending on the effect; 0 where the effect carries no
    // value.
    uint32_t value;
    const char* action;
  };
  const Case cases[] = {
      {"quick cell 3", 3, false, false, 0x1FF, PaletteEffect::SetAnnotationColor, 0xFFFFCC00, "annotation-color-changed"},
      {"grid id 38", 38, false, false, 0x1FF, PaletteEffect::SetAnnotationColor, 0xFF18B418, "annotation-color-changed"},
      {"expand", 0, false, false, 0x1FF, PaletteEffect::ToggleExpanded, 0, nullptr},
      {"eyedropper", 8, false, false, 0x1FF, PaletteEffect::StartEyedropper, 0, "annotation-color-eyedropper"},
      {"bold", 100, false, false, 0x1FF, PaletteEffect::ToggleBold, 0, "text-style-changed"},
      {"italic", 101, false, false, 0x1FF, PaletteEffect::ToggleItalic, 0, "text-style-changed"},
      {"font field sends nothing", 102, false, false, 0x1FF, PaletteEffect::ToggleFontPicker, 0, nullptr},
      {"id 9 is nothing", 9, false, false, 0x1FF, PaletteEffect::None, 0, nullptr},
      {"nothing", -1, false, false, 0x1FF, PaletteEffect::None, 0, nullptr},
      {"last mask colour stays", 1, false, true, 0b10, PaletteEffect::None, 0, nullptr},
      {"mask gains white", 8, false, true, 0b10, PaletteEffect::SetMosaicColorMask, 0b100000010, "mosaic-colors-changed"},
      {"mask loses black", 0, false, true, 0b11, PaletteEffect::SetMosaicColorMask, 0b10, "mosaic-colors-changed"},
      {"grid still sets the colour in mask mode", 10, false, true, 0b1, PaletteEffect::SetAnnotationColor, 0xFFFF2323,
       "annotation-color-changed"},
      {"whiteboard black", 200, true, false, 0, PaletteEffect::SetWhiteboardBackground, 0xFF000000,
       "whiteboard-background-color-changed"},
      {"whiteboard white", 201, true, false, 0, PaletteEffect::SetWhiteboardBackground, 0xFFFFFFFF,
       "whiteboard-background-color-changed"},
      {"quick cell ignored in whiteboard mode", 3, true, false, 0, PaletteEffect::None, 0, nullptr},
      {"whiteboard ids ignored otherwise", 200, false, false, 0x1FF, PaletteEffect::None, 0, nullptr},
  };
  for (const Case& c : cases) {
    const PaletteClickOutcome o = paletteClickOutcome(c.id, c.whiteboard, c.mosaicMask, c.mask);
    EXPECT_EQ(o.effect, c.effect) << c.name;
    EXPECT_EQ(o.value, c.value) << c.name;
    // Null in the table means that no action is sent, whose name is empty. It is replaced by ""
    // because a null pointer can't be read as text.
    EXPECT_EQ(toolbarActionName(o.action), c.action ? c.action : "") << c.name;
  }
}

// The panel prefers the place below a horizontal toolbar, or right of a vertical one, with a gap
// of 6, and changes sides when it would leave the screen. Along the toolbar it starts at the
// active button's left edge, or is centred on the active item when vertical, and is then pushed
// back inside the visible frame.
TEST(ColorPalettePlacement, BesideTheToolbarInsideTheVisibleFrame) {
  const QRectF visible(0, 0, 1920, 1050);  // y up: bottom edge 0
  struct Case {
    const char* name;
    bool vertical;
    QRectF toolbar;
    double buttonLeft;
    // A vertical toolbar's length is shared equally by its items: 684 / 19 = 36 each. Item 3 is
    // centred 3.5 * 36 = 126 below the top edge at 984, so at 858, and a panel 34 high starts at
    // 858 - 17 = 841.
    int activeIndex, items;
    QSizeF size;
    QPointF origin;
  };
  const Case cases[] = {
      {"6 pt below, at the active button", false, {500, 500, 684, 36}, 572, 2, 19, {228, 34}, {572, 500 - 34 - 6}},
      {"above when no room below", false, {500, 20, 684, 36}, 572, 2, 19, {228, 58}, {572, 20 + 36 + 6}},
      {"kept inside on the right", false, {1200, 500, 684, 36}, 1800, 17, 19, {228, 34}, {1920 - 228, 460}},
      {"kept inside on the left", false, {-10, 500, 684, 36}, -10, 0, 19, {228, 34}, {0, 460}},
      {"right of a vertical toolbar, centred on the item", true, {100, 300, 36, 684}, 100, 3, 19, {228, 34},
       {142, 984 - 3.5 * 36 - 17}},
      {"left of a vertical toolbar at the right edge", true, {1880, 300, 36, 684}, 1880, 0, 19, {228, 34},
       {1880 - 228 - 6, 984 - 18 - 17}},
      {"vertical clamp at the top", true, {100, 1000, 36, 684}, 100, 0, 19, {228, 116}, {142, 1050 - 116}},
      // The toolbar in the middle of a short monitor: room on neither side.
      {"room on neither side: above, the larger, kept inside", false, {300, 400, 360, 72}, 300, 0, 19, {228, 600},
       {300, 1050 - 600}},
      {"room on neither side: below, the larger, kept inside", false, {300, 560, 360, 72}, 300, 0, 19, {228, 600},
       {300, 0}},
  };
  for (const Case& c : cases) {
    // The selection frame keeps its default here, so these places depend on the toolbar and the
    // screen only.
    PalettePlacementInput in;
    in.toolbarFrame = c.toolbar;
    in.visibleFrame = visible;
    in.vertical = c.vertical;
    in.activeButtonLeft = c.buttonLeft;
    in.activeToolIndex = c.activeIndex;
    in.toolbarItemCount = c.items;
    in.panelSize = c.size;
    const QRectF frame = paletteScreenFrame(in);
    EXPECT_DOUBLE_EQ(frame.x(), c.origin.x()) << c.name;
    EXPECT_DOUBLE_EQ(frame.y(), c.origin.y()) << c.name;
    EXPECT_EQ(frame.size(), c.size) << c.name;
  }
}

// Places are tried in order: the usual one, right of the selection, left of it, above it, and
// finally the usual one again even though it covers the selection. In the first case the left side
// would fit too, at 300 - 228 - 6 = 66, yet the right side wins.
TEST(ColorPalettePlacement, KeepsOffTheSelectionWhereThereIsRoom) {
  // The toolbar at the monitor's bottom edge, under a selection that reaches
  // down to it: above the toolbar the panel would cover the selection.
  const QRectF visible(0, 0, 1920, 1050);
  struct Case {
    const char* name;
    QRectF selection, toolbar;
    double buttonLeft;
    QPointF origin;
  };
  // In the second case the right side would end at 1900 + 6 + 228 = 2134, past 1920, so the left
  // is used. In the fourth, a place above the selection would end at 960 + 6 + 150 = 1116, past
  // 1050, so the panel stays at 56.
  const Case cases[] = {
      {"beside the selection on its right", {300, 60, 800, 600}, {416, 14, 684, 36}, 572, {1100 + 6, 14 + 36 + 6}},
      {"beside the selection on its left", {1500, 60, 400, 600}, {1216, 14, 684, 36}, 1300, {1500 - 228 - 6, 56}},
      {"above the selection when neither side has room", {0, 60, 1920, 600}, {1236, 14, 684, 36}, 1300, {1300, 666}},
      {"over it where the selection leaves no room", {0, 60, 1920, 900}, {1236, 14, 684, 36}, 1300, {1300, 56}},
      {"below the toolbar as before where it is off the selection", {300, 400, 800, 600}, {416, 354, 684, 36}, 572,
       {572, 354 - 150 - 6}},
  };
  for (const Case& c : cases) {
    PalettePlacementInput in;
    in.toolbarFrame = c.toolbar;
    in.visibleFrame = visible;
    in.activeButtonLeft = c.buttonLeft;
    in.activeToolIndex = 2;
    in.toolbarItemCount = 19;
    in.panelSize = QSizeF(228, 150);
    in.selectionFrame = c.selection;
    const QRectF frame = paletteScreenFrame(in);
    // With y running upwards, topLeft() is the corner with the smallest x and y, the lower left
    // one on screen.
    EXPECT_EQ(frame.topLeft(), c.origin) << c.name;
    EXPECT_EQ(frame.size(), QSizeF(228, 150)) << c.name;
  }
}

TEST(ColorPalettePlacement, NeverMovesOntoTheToolbarToKeepOffTheSelection) {
  // A short monitor: the panel's designed place is pushed down over the
  // toolbar's edge and the selection; beside the selection at that height it
  // would cover the toolbar's buttons, so it keeps its designed place.
  PalettePlacementInput in;
  in.visibleFrame = QRectF(0, 0, 800, 180);
  in.toolbarFrame = QRectF(100, 14, 600, 36);
  in.selectionFrame = QRectF(100, 60, 300, 100);
  in.activeButtonLeft = 150;
  in.activeToolIndex = 2;
  in.toolbarItemCount = 19;
  in.panelSize = QSizeF(228, 150);
  // Above the toolbar the panel would span 56 to 206, so it is pushed down to 30. Right of the
  // selection, at x = 406, it would still overlap the toolbar, which reaches x = 700 and y = 50.
  // The left side and the space above the selection are too small.
  EXPECT_EQ(paletteScreenFrame(in), QRectF(150, 30, 228, 150));
}

// Nine variants fit in a row, and the height is 10 + 24 * rows with at most three rows: 10
// variants need two rows and get 58, while 28 need four and stay at 82. No variants, or a strip
// that wasn't requested, takes no height.
TEST(ColorPalettePlacement, VariantStripHeightByCount) {
  struct Case { int64_t n; bool requested; double height; };
  const Case cases[] = {{12, true, 58}, {5, true, 34}, {9, true, 34}, {10, true, 58}, {28, true, 82},
                        {40, true, 82}, {0, true, 0},  {5, false, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(variantStripHeightForCount(c.n, c.requested), c.height) << c.n;
}

}  // namespace
}  // namespace color_palette_layout_test
}  // namespace vex::toolbar
