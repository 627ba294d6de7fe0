// A list whose rows start and end alike ("Line 101 item ... of the long list"),
// scrolled by whole rows: the edge columns of two frames are the same in
// place, yet they scroll with the list. Every row of the long image must be
// the list's own row, its edges included.

#include "capture/stitch/long_image_stitcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/line_list_rows.h"

namespace line_list_stitch_test {

using namespace vex::capture;
using vex::test::LineListDocument;

namespace {

constexpr int kRow = LineListDocument::kRowHeight;

std::vector<uint8_t> frameAt(const LineListDocument& list, int top, int rows) {
  std::vector<uint8_t> out(size_t(list.width) * size_t(rows) * 4);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < list.width; ++x) {
      const uint32_t p = list.pixel(x, top + y);
      uint8_t* o = out.data() + (size_t(y) * size_t(list.width) + size_t(x)) * 4;
      o[0] = uint8_t(p >> 16);
      o[1] = uint8_t(p >> 8);
      o[2] = uint8_t(p);
      o[3] = 255;
    }
  return out;
}

struct ListScroll {
  std::string name;
  int width;
  int regionRows;
  int firstTop;  // list row at the region's top edge in the first frame
  int step;      // rows each scroll moves the list
  bool hinted;   // the stitcher is told the shift the scroll should give
};

void PrintTo(const ListScroll& c, std::ostream* os) { *os << c.name; }

class LineListStitch : public ::testing::TestWithParam<ListScroll> {};

TEST_P(LineListStitch, EveryRowIsTheListsRowEdgesIncluded) {
  const ListScroll& c = GetParam();
  const LineListDocument list{c.width, 200};
  const int end = list.rows() - c.regionRows;
  LongImageStitcher st;
  stitcherInit(st, c.width, true);
  int top = c.firstTop;
  auto frame = frameAt(list, top, c.regionRows);
  ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), c.regionRows, c.width * 4), StitchStatus::Appended);
  while (top < end) {
    const int moved = std::min(c.step, end - top);
    top += moved;
    frame = frameAt(list, top, c.regionRows);
    const StitchShiftBounds expected =
        c.hinted ? StitchShiftBounds{c.step - c.step / 16, c.step + c.step / 16} : StitchShiftBounds{};
    ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), c.regionRows, c.width * 4, expected),
              StitchStatus::Appended)
        << "at list row " << top;
  }
  ASSERT_EQ(stitcherRowCount(st), end + c.regionRows - c.firstTop);
  const std::vector<uint8_t> want = frameAt(list, c.firstTop, stitcherRowCount(st));
  for (int y = 0; y < stitcherRowCount(st); ++y) {
    const uint8_t* got = stitcherPixels(st) + size_t(y) * size_t(c.width) * 4;
    const uint8_t* row = want.data() + size_t(y) * size_t(c.width) * 4;
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(std::memcmp(got + x * 4, row + x * 4, 4), 0)
          << "long image row " << y << " (list row " << c.firstTop + y << ") differs at column " << x
          << "; side columns " << st.left << " and " << st.right;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WholeRowSteps, LineListStitch,
    ::testing::Values(ListScroll{"OneRow", 600, 300, 0, kRow, false},
                      ListScroll{"ThreeRows", 600, 300, 0, 3 * kRow, true},
                      ListScroll{"TenRowsFromMidRow", 600, 300, 7, 10 * kRow, true},
                      ListScroll{"TenRowsWithoutAHint", 600, 300, 7, 10 * kRow, false},
                      ListScroll{"ElevenRowsWide", 900, 560, 13, 11 * kRow, true},
                      ListScroll{"NotAWholeRow", 600, 300, 0, 100, true}),
    [](const ::testing::TestParamInfo<ListScroll>& info) { return info.param.name; });

}  // namespace

}  // namespace line_list_stitch_test
