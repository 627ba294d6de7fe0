// Where the usage guide may stand around a selection: never over the
// selection, the reach of its handles or its size label, nor over a control;
// hidden where every place covers one of them.

#include "capture/overlay/hud/hint_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace hint_placement_test {

using namespace vex::capture;

namespace {

// The size label above a selection's top-left corner, as the capture shows
// it: 6 points above the top edge, 24 high.
std::optional<HintBox> labelAbove(const HintBox& selection, double width) {
  return HintBox{selection.x, selection.y - 6 - 24, width, 24};
}

TEST(HintPlacement, TheSelectionKeepsItsHandlesReachAndItsLabelClear) {
  const struct {
    const char* name;
    SelectionMarks marks;
    std::vector<HintBox> keepClear;
  } rows[] = {
      {"no selection: nothing", {}, {}},
      {"a selection: grown by 8 on every side", {{100, 200, 300, 150}, std::nullopt}, {{92, 192, 316, 166}}},
      {"with its label", {{100, 200, 300, 150}, HintBox{100, 170, 90, 24}},
       {{92, 192, 316, 166}, {100, 170, 90, 24}}},
      {"an empty label counts for nothing", {{100, 200, 300, 150}, HintBox{100, 170, 0, 24}}, {{92, 192, 316, 166}}},
  };
  for (const auto& r : rows) EXPECT_EQ(selectionKeepClear(r.marks), r.keepClear) << r.name;
}

// The shortcut guide (360 x 440 points) and a tool's guide (360 x 160) on a
// 1920 x 1080 monitor at scale 1 and 2 (1920 x 1080 and 960 x 540 points),
// and on a 2560 x 1440 monitor right of it (at 1920, 0).
TEST(HintPlacement, TheGuideTakesTheFirstPlaceClearOfTheSelectionAndControlsOrNone) {
  const HintBox full{0, 0, 1920, 1080}, half{0, 0, 960, 540}, wide{1920, 0, 2560, 1440};
  struct Row {
    const char* name;
    HintBox visible;
    double width, height;
    SelectionMarks selection;
    std::vector<HintBox> controls;
    std::optional<HintOrigin> origin;
  };
  const HintBox lowOnHalf{300, 330, 360, 180};    // low on the small monitor at scale 2
  const HintBox middleOfWide{2900, 500, 600, 400};  // a label left of the guide's usual place
  const HintBox gifRegion{780, 640, 360, 200};    // a GIF recording's region low in the middle
  const Row rows[] = {
      {"a selection away from the bottom centre: the usual place", full, 360, 440,
       {{100, 100, 300, 200}, labelAbove({100, 100, 300, 200}, 90)}, {}, HintOrigin{780, 628}},
      {"the selection's top edge 5 points below the usual place: its handles reach it, the top centre",
       full, 360, 160, {{700, 1080 - 12 - 160 + 165, 500, 5}, std::nullopt}, {}, HintOrigin{780, 12}},
      {"only the scrolling hint under the selection in the usual place: the top centre", full, 360, 160,
       {{700, 600, 500, 290}, HintBox{700, 896, 200, 24}}, {}, HintOrigin{780, 12}},
      {"low on a 1080p monitor at scale 2: every place covers the selection, none", half, 360, 440,
       {lowOnHalf, labelAbove(lowOnHalf, 90)}, {}, std::nullopt},
      {"at scale 2, a small selection at the left: the usual place", half, 360, 440,
       {{20, 200, 150, 100}, labelAbove({20, 200, 150, 100}, 90)}, {}, HintOrigin{300, 88}},
      {"the 2560x1440 monitor, a size label in the usual place: the top centre", wide, 360, 440,
       {middleOfWide, HintBox{3020, 976, 90, 24}}, {}, HintOrigin{1920 + 1100, 12}},
      {"a recording region low in the middle, its panel gone: the top centre", full, 360, 440,
       {gifRegion, std::nullopt}, {}, HintOrigin{780, 12}},
      {"the selection at the top, the toolbar at the bottom centre: the bottom left", full, 360, 160,
       {{700, 40, 500, 300}, labelAbove({700, 40, 500, 300}, 90)}, {{800, 1000, 400, 40}}, HintOrigin{12, 908}},
      {"the selection across the monitor: none", full, 360, 160, {{0, 0, 1920, 1080}, std::nullopt}, {},
       std::nullopt},
      {"no selection: the usual place", full, 360, 440, {}, {}, HintOrigin{780, 628}},
  };
  for (const Row& r : rows) {
    std::vector<HintBox> keepClear = selectionKeepClear(r.selection);
    keepClear.insert(keepClear.end(), r.controls.begin(), r.controls.end());
    const std::optional<HintOrigin> origin =
        firstFreePlace(hintPlaces(r.visible, r.width, r.height), r.width, r.height, keepClear);
    EXPECT_EQ(origin, r.origin) << r.name;
    if (!origin) continue;
    const HintBox hint{origin->x, origin->y, r.width, r.height};
    EXPECT_TRUE(r.visible.contains(hint)) << r.name;
    EXPECT_FALSE(hint.intersects(r.selection.selection)) << r.name;
    if (r.selection.sizeLabel) { EXPECT_FALSE(hint.intersects(*r.selection.sizeLabel)) << r.name; }
  }
}

TEST(HintPlacement, PlacesLieWholeInsideTheFrameTwelveFromItsEdges) {
  const struct {
    const char* name;
    HintBox visible;
    double width, height;
    size_t count;
  } rows[] = {
      {"room everywhere: eight places", {0, 0, 1920, 1080}, 360, 160, 8},
      {"taller than the frame less its margins: none", {0, 0, 960, 540}, 360, 517, 0},
      {"just fits: every place", {0, 0, 960, 540}, 360, 516, 8},
      {"no frame known: every place", {}, 360, 160, 8},
  };
  for (const auto& r : rows) {
    const std::vector<HintOrigin> places = hintPlaces(r.visible, r.width, r.height);
    EXPECT_EQ(places.size(), r.count) << r.name;
    for (const HintOrigin& o : places)
      if (!r.visible.empty()) {
        EXPECT_TRUE((HintBox{r.visible.x + 12, r.visible.y + 12, r.visible.width - 24, r.visible.height - 24})
                        .contains({o.x, o.y, r.width, r.height}))
            << r.name;
      }
  }
}

}  // namespace

}  // namespace hint_placement_test
