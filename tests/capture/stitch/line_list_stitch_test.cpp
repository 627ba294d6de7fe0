// A list whose rows start and end alike ("Line 101 item ... of the long list"),
// scrolled by whole rows: the edge columns of two frames are the same in
// place, yet they scroll with the list. Every row of the long image must be
// the list's own row, its edges included.

#include "capture/stitch/long_image_stitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Lists whose rows look alike, scrolled through to their last row as the
// automatic capture does (whole entries a step, the stitcher told the scroll)
// and as a hand on the wheel does (steps of any size, nothing told): each view
// is joined with exactly the rows it moved, and the long image is the list's
// rows once each. Identical rows are a pure pattern: there the scroll alone
// places a view, and without it the view is refused, never joined wrong.
using Texts = LineListDocument::Texts;

struct LookAlikeScroll {
  std::string name;
  Texts texts;
  int fontScale;
  int entryRows;
  int width;
  int regionRows;
  std::vector<int> steps;  // rows each scroll moves the list, used in turn
  bool hinted;
  bool everyViewJoined;
  int scrolls = 0;  // scrolls made (0: until the last row shows)
};

void PrintTo(const LookAlikeScroll& c, std::ostream* os) { *os << c.name; }

class LookAlikeListStitch : public ::testing::TestWithParam<LookAlikeScroll> {};

TEST_P(LookAlikeListStitch, EveryRowOnceToTheLastRow) {
  const LookAlikeScroll& c = GetParam();
  const LineListDocument list{c.width, 240, c.texts, c.fontScale, c.entryRows};
  const int end = list.rows() - c.regionRows;
  LongImageStitcher st;
  stitcherInit(st, c.width, true);
  int top = 0, joinedAt = 0;
  auto frame = frameAt(list, top, c.regionRows);
  ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), c.regionRows, c.width * 4), StitchStatus::Appended);
  for (size_t i = 0; top < end && (c.scrolls == 0 || int(i) < c.scrolls); ++i) {
    const int asked = c.steps[i % c.steps.size()];
    top = std::min(top + asked, end);
    frame = frameAt(list, top, c.regionRows);
    const int before = stitcherRowCount(st);
    StitchShiftBounds expected = c.hinted ? StitchShiftBounds{asked - asked / 16 - 2, asked + asked / 16 + 2}
                                          : StitchShiftBounds{};
    StitchStatus status = stitcherAppendOverlapping(st, frame.data(), c.regionRows, c.width * 4, expected);
    if (status == StitchStatus::NoOverlap && c.hinted) {
      // As the capture does once the view has held still through a whole wait.
      expected.settled = true;
      status = stitcherAppendOverlapping(st, frame.data(), c.regionRows, c.width * 4, expected);
    }
    if (status == StitchStatus::Appended) {
      ASSERT_EQ(stitcherRowCount(st) - before, top - joinedAt)
          << "list row " << top << ": joined " << stitcherRowCount(st) - before << " rows for a move of "
          << top - joinedAt << " (bands " << st.top << "/" << st.bottom << ", side columns " << st.left << "/"
          << st.right << ")";
      joinedAt = top;
    } else {
      ASSERT_FALSE(c.everyViewJoined) << "list row " << top << " refused, status " << int(status);
      ASSERT_EQ(status, StitchStatus::NoOverlap) << "list row " << top;
      ASSERT_EQ(stitcherRowCount(st), before) << "a refused view changed the image";
      break;
    }
  }
  if (c.everyViewJoined && c.scrolls == 0) { ASSERT_EQ(joinedAt, end); }
  ASSERT_EQ(stitcherRowCount(st), joinedAt + c.regionRows);
  const std::vector<uint8_t> want = frameAt(list, 0, stitcherRowCount(st));
  for (int y = 0; y < stitcherRowCount(st); ++y) {
    ASSERT_EQ(std::memcmp(stitcherPixels(st) + size_t(y) * size_t(c.width) * 4,
                          want.data() + size_t(y) * size_t(c.width) * 4, size_t(c.width) * 4),
              0)
        << "long image row " << y << " is not list row " << y << " (entry " << y / c.entryRows << ")";
  }
}

// Scale 1: entries of 16 rows in a 670 x 580 region; scale 2: 32 rows in 900 x 600.
// The capture's steps are whole notches of five entries; a hand's any size.
constexpr int kAutomatic1 = 15 * 16, kAutomatic2 = 10 * 32;
const std::vector<int> kHand1{3 * 16, 5 * 16, 16, 8 * 16, 37, 2 * 16 + 5};
// Frames taken while a hand turns the wheel an entry a notch: one to a few notches apart.
const std::vector<int> kEntries1{16, 32, 16, 16, 48, 64, 16, 80, 112, 16, 16, 144, 32};
const std::vector<int> kHand2{3 * 32, 32, 7 * 32, 50, 11 * 32};

INSTANTIATE_TEST_SUITE_P(
    ListTable, LookAlikeListStitch,
    ::testing::Values(
        LookAlikeScroll{"NumberedAutomatic1", Texts::Numbered, 1, 16, 670, 580, {kAutomatic1}, true, true},
        LookAlikeScroll{"NumberedByHand1", Texts::Numbered, 1, 16, 670, 580, kHand1, false, true},
        LookAlikeScroll{"TimestampedAutomatic1", Texts::Timestamped, 1, 16, 670, 580, {kAutomatic1}, true, true},
        LookAlikeScroll{"TimestampedByHand1", Texts::Timestamped, 1, 16, 670, 580, kHand1, false, true},
        LookAlikeScroll{"OneWordAutomatic1", Texts::OneWord, 1, 16, 670, 580, {kAutomatic1}, true, true},
        LookAlikeScroll{"OneWordByHand1", Texts::OneWord, 1, 16, 670, 580, kHand1, false, true},
        LookAlikeScroll{"OneWordEntryByEntry1", Texts::OneWord, 1, 16, 670, 580, kEntries1, false, true},
        LookAlikeScroll{"NumberedEntryByEntry1", Texts::Numbered, 1, 16, 670, 580, kEntries1, false, true},
        LookAlikeScroll{"NumberedAutomatic2", Texts::Numbered, 2, 32, 900, 600, {kAutomatic2}, true, true},
        LookAlikeScroll{"NumberedByHand2", Texts::Numbered, 2, 32, 900, 600, kHand2, false, true},
        LookAlikeScroll{"TimestampedAutomatic2", Texts::Timestamped, 2, 32, 900, 600, {kAutomatic2}, true, true},
        LookAlikeScroll{"OneWordByHand2", Texts::OneWord, 2, 32, 900, 600, kHand2, false, true},
        // A hand faster than the frames: the list moved further than two
        // frames overlap, and entries alike fit elsewhere. Refused, never joined there.
        LookAlikeScroll{"NumberedPastTheOverlap1", Texts::Numbered, 1, 16, 670, 580, {5 * 16, 40 * 16}, false, false, 2},
        LookAlikeScroll{"OneWordPastTheOverlap2", Texts::OneWord, 2, 32, 900, 600, {3 * 32, 19 * 32}, false, false, 2},
        // Steps that are no whole number of entries, so that each view differs from the last.
        LookAlikeScroll{"IdenticalAutomatic1", Texts::Identical, 1, 16, 670, 580, {250}, true, true, 8},
        LookAlikeScroll{"IdenticalByHand1", Texts::Identical, 1, 16, 670, 580, {37, 53, 21}, false, false, 8}),
    [](const ::testing::TestParamInfo<LookAlikeScroll>& info) { return info.param.name; });

}  // namespace

}  // namespace line_list_stitch_test
