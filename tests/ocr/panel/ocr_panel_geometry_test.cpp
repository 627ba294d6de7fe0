#include "ocr/panel/ocr_panel_geometry.h"

#include <gtest/gtest.h>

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

TEST(OcrPanelGeometry, LanguageListShowsTheCheckedRowInTheMiddle) {
  struct Case {
    size_t rows, checked, first;
  } cases[] = {{20, 0, 0}, {20, 1, 0}, {20, 10, 6}, {20, 19, 12}, {8, 7, 0}, {5, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(languageMenuFirstVisibleRow(c.rows, c.checked), c.first) << c.checked;
}

}  // namespace
