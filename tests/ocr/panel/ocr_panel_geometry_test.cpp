#include "ocr/panel/ocr_panel_geometry.h"

#include <gtest/gtest.h>

namespace ocr_panel_geometry_test {

using namespace vex::ocr;

namespace {

TEST(OcrPanelGeometry, PanelBesideAnchor) {
  const PanelRect visible{0, 0, 1440, 875};  // y up: the visible frame's top is 875
  struct Case {
    const char* name;
    PanelRect anchor, visible, expected;
  } cases[] = {
      {"right of the selection", {100, 500, 300, 300}, visible, {408, 500, 280, 300}},
      {"near the right edge: left of it", {1100, 500, 300, 300}, visible, {812, 500, 280, 300}},
      {"no room either side: the left edge", {50, 500, 1350, 300}, visible, {0, 500, 280, 300}},
      {"a low selection gives the minimum height", {100, 500, 300, 50}, visible, {408, 370, 280, 180}},
      {"taller than the visible frame: as high, top-aligned", {100, -100, 300, 1200}, visible, {408, 0, 280, 875}},
      {"top above the visible frame", {100, 700, 300, 400}, visible, {408, 475, 280, 400}},
      {"below the bottom", {100, -300, 300, 200}, visible, {408, 0, 280, 200}},
      {"narrow screen", {0, 0, 10, 10}, {0, 0, 90, 400}, {0, 0, 100, 180}},
      {"offset visible frame", {2000, 100, 100, 100}, {1440, 40, 1920, 1000}, {2108, 40, 280, 180}},
  };
  for (const Case& c : cases) EXPECT_EQ(panelFrameBesideAnchor(c.anchor, c.visible), c.expected) << c.name;
}

TEST(OcrPanelGeometry, SizesAndClamps) {
  double w = 0, h = 0;
  panelMaximumSize({0, 0, 1440, 875}, w, h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 875);
  panelMaximumSize({0, 0, 300, 500}, w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(panelFrameCentred(280, 240, {0, 0, 1000, 800}), (PanelRect{360, 280, 280, 240}));

  struct Divider {
    double position, height, expected;
  } dividers[] = {{10, 400, 76}, {200, 400, 200}, {390, 400, 324}};
  for (const Divider& d : dividers) EXPECT_EQ(clampDividerPosition(d.position, d.height), d.expected);

  struct Range {
    TextRange old;
    size_t length;
    TextRange expected;
  } ranges[] = {{{2, 3}, 10, {2, 3}}, {{8, 5}, 10, {8, 2}}, {{12, 4}, 10, {10, 0}}, {{0, 0}, 0, {0, 0}}};
  for (const Range& r : ranges) EXPECT_EQ(clampTextRange(r.old, r.length), r.expected);

  EXPECT_EQ(clampScrollOffset(50, 100, 200), 0);
  EXPECT_EQ(clampScrollOffset(500, 600, 200), 400);
  EXPECT_EQ(clampScrollOffset(-3, 600, 200), 0);
}

// The panel holds its texts whole: the title strip, the texts (and in
// translation mode both picker bars and the divider), the bottom margin; never
// under its least height (each pane at least 76), and only ever growing, up
// to the visible frame.
TEST(OcrPanelGeometry, HeightGrowsToHoldTheTexts) {
  struct Need {
    const char* name;
    PanelContentNeeds needs;
    double expected;
  } needs[] = {
      {"one line: the least height", {30, 0, false}, 180},
      {"eight lines of recognised text", {160, 0, false}, 200},
      {"translation mode, short texts: both panes' least room", {30, 30, true}, 199},
      {"four lines over a two-line message", {84, 46, true}, 32 + 8 + 84 + 28 + 7 + 76},
      {"a long message below a short text", {30, 90, true}, 32 + 8 + 76 + 7 + 28 + 90},
  };
  for (const Need& n : needs) EXPECT_EQ(panelHeightForContent(n.needs), n.expected) << n.name;

  struct Grow {
    double current, needed, maximum, expected;
  } grows[] = {{180, 233, 875, 233}, {300, 233, 875, 300}, {180, 1200, 875, 875}, {180, 233, 150, 180}};
  for (const Grow& g : grows) EXPECT_EQ(grownPanelHeight(g.current, g.needed, g.maximum), g.expected);

  struct Divider {
    const char* name;
    double split, current, upper, lower, expected;
  } dividers[] = {
      {"the lower pane gets its room, the upper the rest", 300, 250, 112, 90, 203},
      {"a lower pane with room to spare keeps it", 300, 100, 60, 60, 100},
      {"an upper pane that needs more moves the divider down", 300, 80, 150, 60, 150},
      {"both do not fit: the divider stays", 200, 96, 150, 150, 96},
  };
  for (const Divider& d : dividers)
    EXPECT_EQ(dividerPositionForNeeds(d.split, d.current, d.upper, d.lower), d.expected) << d.name;
}

TEST(OcrPanelGeometry, LanguageListShowsTheCheckedRowInTheMiddle) {
  struct Case {
    size_t rows, checked, first;
  } cases[] = {{20, 0, 0}, {20, 1, 0}, {20, 10, 6}, {20, 19, 12}, {8, 7, 0}, {5, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(languageMenuFirstVisibleRow(c.rows, c.checked), c.first) << c.checked;
  // Fewer rows shown on a low monitor: the checked row still in their middle.
  struct Few {
    size_t rows, checked, visible, first;
  } few[] = {{20, 10, 3, 9}, {20, 19, 3, 17}, {20, 0, 1, 0}, {20, 5, 1, 5}};
  for (const Few& c : few)
    EXPECT_EQ(languageMenuFirstVisibleRow(c.rows, c.checked, c.visible), c.first) << c.checked << " of " << c.visible;
}

// A picker 112 x 24; 20 rows of 24 wanted 8 at a time (192 high).
TEST(OcrPanelGeometry, LanguageListOpensInsideItsMonitor) {
  const MenuRect monitor{0, 0, 640, 360};
  struct Case {
    const char* name;
    MenuRect picker;
    bool upward;
    LanguageMenuPlace expected;
  } cases[] = {
      {"below its picker where the rows fit", {100, 100, 112, 24}, false, {{100, 124, 176, 192}, 8, false}},
      {"above its picker where the rows fit", {100, 300, 112, 24}, true, {{100, 108, 176, 192}, 8, true}},
      {"no room below: above", {100, 250, 112, 24}, false, {{100, 58, 176, 192}, 8, true}},
      {"no room above: below", {100, 40, 112, 24}, true, {{100, 64, 176, 192}, 8, false}},
      {"no room either side: fewer rows on the roomier side", {100, 150, 112, 24}, false, {{100, 174, 176, 168}, 7, false}},
      {"the roomier side above", {100, 170, 112, 24}, false, {{100, 2, 176, 168}, 7, true}},
      {"at the right edge: moved left", {560, 100, 80, 24}, false, {{464, 124, 176, 192}, 8, false}},
      {"a monitor right of another", {700, 150, 112, 24}, true, {{700, 174, 176, 168}, 7, false}},
  };
  for (const Case& c : cases) {
    const MenuRect area = c.picker.x >= 640 ? MenuRect{640, 0, 640, 360} : monitor;
    EXPECT_EQ(languageMenuPlacement(c.picker, 176, 20, 24, area, c.upward), c.expected) << c.name;
  }
  // A short list keeps its rows.
  EXPECT_EQ(languageMenuPlacement({0, 0, 112, 24}, 176, 3, 24, monitor, false), (LanguageMenuPlace{{0, 24, 176, 72}, 3, false}));
}

// Over a capture the panel covers none of the capture's controls (here y
// grows downwards): it keeps its place where that is free, else takes the
// nearest free place in its column, then beside the anchor or at the
// monitor's edges, clear of the selection where it can be; where no place of
// its height is free it is shortened to the tallest free stretch (never under
// its least height); with none, it stays.
TEST(OcrPanelGeometry, KeepsClearOfTheCapturesControls) {
  struct Case {
    const char* name;
    PanelRect frame, anchor;
    std::vector<PanelRect> controls;
    PanelRect visible, expected;
  } cases[] = {
      {"no control under it: it stays", {408, 90, 280, 200}, {100, 90, 300, 120}, {{100, 220, 300, 36}},
       {0, 0, 960, 540}, {408, 90, 280, 200}},
      {"a toolbar wider than the selection: below the toolbar", {398, 90, 280, 263}, {160, 90, 230, 120},
       {{0, 218, 684, 36}}, {0, 0, 960, 540}, {398, 262, 280, 263}},
      {"no room in its column or left of the selection: the monitor's left edge", {588, 100, 280, 263},
       {380, 100, 200, 100}, {{300, 210, 600, 36}}, {0, 0, 960, 400}, {0, 100, 280, 263}},
      {"no free place of its height: shortened below the toolbar", {588, 100, 280, 263}, {380, 100, 200, 40},
       {{0, 150, 960, 36}}, {0, 0, 960, 440}, {588, 194, 280, 246}},
      {"no free stretch of its least height: it stays", {588, 100, 280, 263}, {380, 100, 200, 40},
       {{0, 150, 960, 36}}, {0, 0, 960, 300}, {588, 100, 280, 263}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panelFrameClearOfControls(c.frame, c.anchor, c.controls, c.visible), c.expected) << c.name;
}

}  // namespace

}  // namespace ocr_panel_geometry_test
