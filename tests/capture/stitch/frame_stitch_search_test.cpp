#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "capture/stitch/frame_stitch_analysis.h"
#include "capture/stitch/frame_stitch_kernels.h"
#include "capture/stitch/long_image_stitcher.h"
#include "capture/stitch/stitch_test_page.h"

namespace frame_stitch_search_test {

using namespace vex::capture;
using namespace vex::capture::stitch;
using namespace vex::capture::testing;

namespace {

struct Image {
  int32_t width, rows;
  std::vector<uint8_t> pixels;
  Image(int32_t w, int32_t h, uint8_t grey) : width(w), rows(h), pixels(size_t(w) * h * 4, grey) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  }
  uint8_t* at(int32_t x, int32_t y) { return pixels.data() + (size_t(y) * width + x) * 4; }
  void fillRow(int32_t y, uint8_t v) {
    for (int32_t x = 0; x < width; ++x) std::memset(at(x, y), v, 3);
  }
  void fillColumn(int32_t x, uint8_t v) {
    for (int32_t y = 0; y < rows; ++y) std::memset(at(x, y), v, 3);
  }
  FrameView view() const { return FrameView{pixels.data(), width, rows, int64_t(width) * 4}; }
};

TEST(ShiftScore, IsAnIntegerMeanOfChannelDifferences) {
  // The current frame shows the previous one moved up by 5 rows, red raised by 1:
  // every counted sample differs by exactly 1 of 3 channel values.
  const TestPage page = makePage(128, 80, 3);
  Image previous(128, 60, 0), current(128, 60, 0);
  std::memcpy(previous.pixels.data(), page.row(0), previous.pixels.size());
  std::memcpy(current.pixels.data(), page.row(5), current.pixels.size());
  for (size_t i = 0; i < current.pixels.size(); i += 4) {
    current.pixels[i] = current.pixels[i] < 255 ? current.pixels[i] + 1 : 254;
  }
  const SearchArea area{0, 60, 0, 128};
  EXPECT_EQ(scoreRowShift(previous.view(), current.view(), area, 5, 1), std::optional<uint64_t>(1365));
}

TEST(ShiftScore, TextureTestFollowsTheFirstRowAndColumnRules) {
  // Flat frames with one bright row or column next to the compared area.
  struct Case {
    std::string name;
    int32_t brightRow, brightColumn;  // in the current frame (-1 for none)
    SearchArea area;
    bool scored;
  } cases[] = {
      // The row above the first compared row does not make it textured...
      {"row above first compared row", 0, -1, {1, 40, 0, 64}, false},
      // ...but the first compared row makes the second one textured.
      {"first compared row", 1, -1, {1, 40, 0, 64}, true},
      // The first sampled column has no left neighbour, even inside the frame.
      {"left of first sampled column", -1, 0, {0, 40, 1, 2}, false},
      {"left of second sampled column", -1, 8, {0, 40, 1, 10}, true},
  };
  for (const Case& c : cases) {
    Image previous(64, 40, 100), current(64, 40, 100);
    if (c.brightRow >= 0) current.fillRow(c.brightRow, 200);
    if (c.brightColumn >= 0) current.fillColumn(c.brightColumn, 200);
    const auto score = scoreRowShift(previous.view(), current.view(), c.area, 1, 1);
    EXPECT_EQ(score.has_value(), c.scored) << c.name;
  }
}

TEST(FixedBands, NeedEightTexturedRowsAndMoreThanThirtyBetween) {
  struct Case {
    int32_t rows, header, footer;
    int percent;
    bool texturedHeader;
    int32_t wantTop, wantBottom;
  } cases[] = {
      {100, 20, 10, 99, true, 20, 10},
      {100, 7, 10, 99, true, 0, 10},     // a header of fewer than 8 rows is content
      {100, 20, 10, 99, false, 0, 10},   // a plain header could be blank content
      {100, 20, 10, 92, false, 20, 10},  // pages accept it
      {71, 20, 20, 99, true, 20, 20},    // 31 rows left between the bands
      {70, 20, 20, 99, true, 0, 0},      // 30 rows left: both dropped
  };
  for (const Case& c : cases) {
    const TestPage content = makePage(96, 400, 9);
    WindowLayout w;
    w.width = 96;
    w.rows = c.rows;
    w.header = c.header;
    w.footer = c.footer;
    w.sideColumn = w.scrollbar = 0;
    w.floating = false;
    std::vector<uint8_t> a = makeFrame(content, w, 0), b = makeFrame(content, w, 100);
    if (!c.texturedHeader) {
      for (auto* f : {&a, &b}) std::fill(f->begin(), f->begin() + size_t(c.header) * 96 * 4, 128);
    }
    const FrameView va{a.data(), 96, c.rows, 96 * 4}, vb{b.data(), 96, c.rows, 96 * 4};
    const FixedBands bands = detectFixedBands(va, vb, c.percent);
    EXPECT_EQ(bands.top, c.wantTop) << c.rows << "/" << c.header << "/" << c.percent;
    EXPECT_EQ(bands.bottom, c.wantBottom) << c.rows << "/" << c.header << "/" << c.percent;
  }
}

// Rows equal in place may be content moved by whole periods of a pattern:
// checked against the shifts the content may have moved by, a band keeps only
// the rows before the first that also shows the content moved.
TEST(FixedBands, GiveBackRowsThatMovedWithAPattern) {
  // Page rows 0-199 repeat every 16 rows; below them the text goes on.
  const TestPage text = makePage(96, 400, 9);
  TestPage content = text;
  for (int32_t y = 16; y < 200; ++y) std::copy(text.row(y % 16), text.row(y % 16) + 96 * 4, content.pixels.begin() + size_t(y) * 96 * 4);
  WindowLayout w;
  w.width = 96;
  w.rows = 130;
  w.header = 20;
  w.footer = 10;
  w.sideColumn = w.scrollbar = 0;
  w.floating = false;
  struct Case {
    const char* name;
    const TestPage* page;
    std::vector<int32_t> shifts;
    int32_t wantTop, wantBottom;
  } cases[] = {
      // The views show page rows 100-199 and 132-231: the first 68 body rows
      // are equal in place, two periods apart.
      {"the shift the content moved by", &content, {32}, 20, 10},
      {"the shifts a scroll may have made", &content, {28, 29, 30, 31, 32, 33, 34, 35, 36}, 20, 10},
      {"a shift nothing moved by", &content, {5}, 88, 10},
      {"no shift", &content, {}, 88, 10},
      {"text that does not repeat", &text, {32}, 20, 10},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> a = makeFrame(*c.page, w, 100), b = makeFrame(*c.page, w, 132);
    const FrameView va{a.data(), 96, w.rows, 96 * 4}, vb{b.data(), 96, w.rows, 96 * 4};
    const FixedBands inPlace = inPlaceBands(va, vb, 99);
    const FixedBands bands = confirmFixedBands(va, vb, inPlace, c.shifts, 99);
    EXPECT_EQ(bands.top, c.wantTop) << c.name;
    EXPECT_EQ(bands.bottom, c.wantBottom) << c.name;
  }
}

// ---- the SIMD forms against the plain algorithm ----

std::vector<ShiftKernel> fastKernels() {
  std::vector<ShiftKernel> kernels;
  for (ShiftKernel k : {ShiftKernel::Scalar, ShiftKernel::Sse2, ShiftKernel::Avx2}) {
    if (shiftKernelSupported(k)) kernels.push_back(k);
  }
  return kernels;
}

class KernelScope {
 public:
  explicit KernelScope(ShiftKernel k) : saved_(activeShiftKernel()) { EXPECT_TRUE(setShiftKernel(k)); }
  ~KernelScope() { setShiftKernel(saved_); }

 private:
  ShiftKernel saved_;
};

TEST(ShiftKernels, SumTheSameAsTheScalarLoop) {
  std::mt19937 rng(5);
  const int32_t stride = 40, rows = 50;
  std::vector<uint32_t> a(size_t(stride) * rows), b(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Colours anywhere in 0..255, flags on about half of the words.
    a[i] = (rng() & 0xFFFFFF) | (rng() % 2 ? 0xFF000000u : 0);
    b[i] = (rng() & 0xFFFFFF) | (rng() % 2 ? 0xFF000000u : 0);
  }
  const ShiftSums want = shiftSumsScalar(a.data(), b.data(), stride, rows / 3, 3, stride);
  ASSERT_GT(want.count, 0u);
  for (ShiftSumKernel k : {shiftSumsSse2(), shiftSumsAvx2()}) {
    if (!k) continue;
    const ShiftSums got = k(a.data(), b.data(), stride, rows / 3, 3, stride);
    EXPECT_EQ(got.sum, want.sum);
    EXPECT_EQ(got.count, want.count);
  }
}

TEST(ShiftKernels, FindTheSameShiftsAsTheReference) {
  // Clean shifts, repeating stripes (ties everywhere), flat frames and unrelated
  // frames, over areas that start off the frame edges.
  struct Pair {
    std::string name;
    std::vector<uint8_t> a, b;
    int32_t width, rows;
  };
  std::vector<Pair> pairs;
  const int32_t width = 200, rows = 180;
  const TestPage page = makePage(width, 800, 17);
  for (int32_t s : {1, 7, 64, 149, 150}) {
    pairs.push_back({"shift" + std::to_string(s),
                     {page.row(100), page.row(100) + size_t(rows) * width * 4},
                     {page.row(100 + s), page.row(100 + s) + size_t(rows) * width * 4},
                     width, rows});
  }
  Image stripes(width, rows, 0), flat(width, rows, 90), noisy(width, rows, 0);
  std::mt19937 rng(9);
  for (int32_t y = 0; y < rows; ++y) {
    stripes.fillRow(y, uint8_t((y % 12) * 20));
    for (int32_t x = 0; x < width; ++x) std::memset(noisy.at(x, y), int(rng() % 256), 3);
  }
  pairs.push_back({"stripes", stripes.pixels, stripes.pixels, width, rows});
  pairs.push_back({"flat", flat.pixels, flat.pixels, width, rows});
  pairs.push_back({"unrelated", pairs[0].a, noisy.pixels, width, rows});
  const SearchArea areas[] = {{0, rows, 0, width}, {13, rows - 9, 5, width - 11}};

  for (const Pair& p : pairs) {
    const FrameView a{p.a.data(), p.width, p.rows, int64_t(p.width) * 4};
    const FrameView b{p.b.data(), p.width, p.rows, int64_t(p.width) * 4};
    for (const SearchArea& area : areas) {
      std::optional<int32_t> want;
      {
        KernelScope scope(ShiftKernel::Reference);
        want = findScrollOffset(a, b, area, nullptr);
      }
      for (ShiftKernel k : fastKernels()) {
        KernelScope scope(k);
        EXPECT_EQ(findScrollOffset(a, b, area, nullptr), want)
            << p.name << " kernel " << int(k) << " area top " << area.top;
      }
    }
  }
}

// Whole captures: the same statuses, shifts and pixels with every kernel,
// including frames that do not overlap, duplicates and a size change.
TEST(ShiftKernels, StitchTheSameImagesAsTheReference) {
  WindowLayout w;
  const TestPage page = makePage(w.width, 2400, 23);
  const TestPage other = makePage(w.width, 400, 24);
  std::vector<std::vector<uint8_t>> frames;
  std::mt19937 rng(31);
  int32_t offset = 0;
  frames.push_back(makeFrame(page, w, 0));
  frames.push_back(frames.back());  // duplicate before the bands are known
  for (int i = 0; i < 14; ++i) {
    offset += int32_t(1 + rng() % 180);  // some beyond the searchable range
    if (offset + w.body() > page.rows) break;
    frames.push_back(makeFrame(page, w, offset));
    if (i == 4) frames.push_back(makeFrame(other, w, 40));
    if (i == 6) frames.push_back(frames.back());
  }
  struct Outcome {
    std::vector<StitchStatus> statuses;
    std::vector<int32_t> rows;
    std::vector<uint8_t> image;
  };
  auto run = [&](ShiftKernel k) {
    KernelScope scope(k);
    Outcome out;
    LongImageStitcher st;
    stitcherInit(st, w.width, true);
    for (const auto& f : frames) {
      out.statuses.push_back(stitcherAppendOverlapping(st, f.data(), w.rows, w.width * 4));
      out.rows.push_back(stitcherRowCount(st));
    }
    out.image.assign(stitcherPixels(st), stitcherPixels(st) + size_t(stitcherRowCount(st)) * w.width * 4);
    return out;
  };
  const Outcome want = run(ShiftKernel::Reference);
  EXPECT_NE(std::count(want.statuses.begin(), want.statuses.end(), StitchStatus::Appended), 0);
  for (ShiftKernel k : fastKernels()) {
    const Outcome got = run(k);
    EXPECT_EQ(got.statuses, want.statuses) << int(k);
    EXPECT_EQ(got.rows, want.rows) << int(k);
    EXPECT_TRUE(got.image == want.image) << int(k);
  }
}

}  // namespace

}  // namespace frame_stitch_search_test
