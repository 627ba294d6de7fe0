// Content that repeats (gradients with a period, evenly spaced stripes, blank
// stretches) matches at several shifts. The stitcher takes a shift only when it
// is sure: the only good match, or the only one that agrees with the scroll
// that was made; otherwise nothing is appended.

#include "capture/stitch/long_image_stitcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "e2e/scrolling_document_rows.h"

namespace repeating_content_stitch_test {

using namespace vex::capture;
using vex::test::HardDocument;

namespace {

constexpr int kWidth = 240;

// Document rows [top, top + rows) as an RGBA frame.
std::vector<uint8_t> frameAt(const HardDocument& doc, int top, int rows) {
  std::vector<uint8_t> out(size_t(kWidth) * size_t(rows) * 4);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = doc.pixel(x, top + y);
      uint8_t* o = out.data() + (size_t(y) * kWidth + size_t(x)) * 4;
      o[0] = uint8_t(p >> 16);
      o[1] = uint8_t(p >> 8);
      o[2] = uint8_t(p);
      o[3] = 255;
    }
  return out;
}

// The first row of the stitched image that is not the document's, or -1.
int firstWrongRow(const LongImageStitcher& st, const HardDocument& doc) {
  const std::vector<uint8_t> want = frameAt(doc, 0, stitcherRowCount(st));
  for (int y = 0; y < stitcherRowCount(st); ++y)
    if (std::memcmp(stitcherPixels(st) + size_t(y) * kWidth * 4, want.data() + size_t(y) * kWidth * 4, kWidth * 4))
      return y;
  return -1;
}

struct PairCase {
  std::string name;
  int from;                   // document row of the previous frame's top
  int shift;                  // rows the content really moved
  StitchShiftBounds expected; // what the scroll should have given
  bool appended;              // joined (with exactly `shift` rows), or refused
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class StitchPairOfFrames : public ::testing::TestWithParam<PairCase> {};

TEST_P(StitchPairOfFrames, JoinsOnlyASureMatch) {
  const PairCase& c = GetParam();
  const HardDocument doc{6000};
  constexpr int rows = 480;
  LongImageStitcher st;
  stitcherInit(st, kWidth, true);
  const auto first = frameAt(doc, c.from, rows);
  ASSERT_EQ(stitcherAppendOverlapping(st, first.data(), rows, kWidth * 4), StitchStatus::Appended);
  const auto second = frameAt(doc, c.from + c.shift, rows);
  const StitchStatus status = stitcherAppendOverlapping(st, second.data(), rows, kWidth * 4, c.expected);
  if (c.appended) {
    EXPECT_EQ(status, StitchStatus::Appended);
    EXPECT_EQ(stitcherRowCount(st), rows + c.shift);
  } else {
    EXPECT_EQ(status, StitchStatus::NoOverlap);
    EXPECT_EQ(stitcherRowCount(st), rows) << "a refused frame appended rows";
  }
}

// Rows of the document: the gradient from 400 (period 256), stripes from 1420
// (period 48), the closing noise from 6000 - 800.
const int kGradient = HardDocument::kHeaderRows + 100;
const int kStripes = HardDocument::kHeaderRows + HardDocument::kGradientRows + HardDocument::kBlankRows + 40;
const int kNoise = 5200;

INSTANTIATE_TEST_SUITE_P(
    RepeatingContent, StitchPairOfFrames,
    ::testing::Values(
        PairCase{"UniqueContentWithoutAHint", kNoise, 100, {}, true},
        PairCase{"UniqueContentAsScrolled", kNoise, 100, {94, 106}, true},
        PairCase{"UniqueContentBeyondTheScroll", kNoise, 100, {40, 60}, true},
        PairCase{"UniqueContentShortOfTheScrollIsTheEnd", kNoise, 60, {200, 220}, true},
        PairCase{"GradientWithoutAHintIsAmbiguous", kGradient, 100, {}, false},
        PairCase{"GradientAsScrolled", kGradient, 100, {94, 106}, true},
        PairCase{"GradientStepLongerThanItsPeriod", kGradient, 260, {244, 276, true}, true},
        PairCase{"GradientStepLongerThanItsPeriodOnItsWay", kGradient, 260, {244, 276}, false},
        PairCase{"GradientShortOfTheScrollIsAmbiguous", kGradient, 60, {200, 220}, false},
        PairCase{"StripesWithoutAHintAreAmbiguous", kStripes, 100, {}, false},
        PairCase{"StripesAsScrolled", kStripes, 100, {94, 106, true}, true},
        // A view that may still be on its way fits the stripes a period
        // short as well: it waits until it has come to rest.
        PairCase{"StripesAsScrolledOnTheirWay", kStripes, 100, {94, 106}, false}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// A whole capture of the document in steps that the scroll planned: every
// row once, in order, whatever repeats inside it.
TEST(StitchHardDocument, EveryRowOnceInOrder) {
  const HardDocument doc{HardDocument::kHeaderRows + HardDocument::kGradientRows + HardDocument::kBlankRows +
                         HardDocument::kStripeRows + HardDocument::kShortBlankRows + HardDocument::kClosingRows};
  // Steps as the scroll plans them: at most the region less a quarter of it.
  const std::pair<int, int> runs[] = {{300, 180}, {300, 220}, {560, 260}, {560, 270}};
  for (const auto& [rows, step] : runs) {
    {
      LongImageStitcher st;
      stitcherInit(st, kWidth, true);
      int top = 0;
      auto frame = frameAt(doc, top, rows);
      ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), rows, kWidth * 4), StitchStatus::Appended);
      while (top < doc.rows - rows) {
        const int moved = std::min(step, doc.rows - rows - top);
        top += moved;
        frame = frameAt(doc, top, rows);
        const StitchShiftBounds expected{step - step / 16, step + step / 16, true};
        ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), rows, kWidth * 4, expected), StitchStatus::Appended)
            << "region " << rows << " step " << step << " at row " << top;
      }
      EXPECT_EQ(stitcherRowCount(st), doc.rows) << "region " << rows << " step " << step;
      EXPECT_EQ(firstWrongRow(st, doc), -1) << "region " << rows << " step " << step;
    }
  }
}

}  // namespace

}  // namespace repeating_content_stitch_test
