/*
 * Feeds the long image stitcher frames cut from generated pages and checks the stitched pixels,
 * row counts and recorded bands against the pages they came from. For scrolled frames, runScroll
 * appends a sequence with known shifts and returns the frames and row origins that the pixel
 * checks need to tell page rows from painted-out areas. Other cases feed the same record
 * duplicates, unrelated or malformed frames, sizes at the limits and failing allocations, and
 * check that a refused frame leaves the image as it was. The last group appends whole pages that
 * do not overlap and checks separators and shared headers and footers. The record must be
 * initialised before the first append, and its bands are read only after the appends that find
 * them.
 */
#include "capture/stitch/long_image_stitcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "capture/stitch/long_image_stitcher_testing.h"
#include "capture/stitch/stitch_test_page.h"

namespace long_image_stitcher_test {

using namespace vex::capture;
using namespace vex::capture::testing;

namespace {

// One scroll sequence, filled by position in the tests below, so a new field belongs at the end or
// every braced list has to change.
struct Scroll {
  std::string name;
  WindowLayout layout;
  bool vertical;
  uint32_t seed;
  // Rows moved between consecutive frames. Each value is also the exact number of rows the image
  // must grow by, so a shift has to leave enough overlap to be found.
  std::vector<int32_t> shifts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Scroll.
// Without it a failing parameter is printed as raw bytes.
void PrintTo(const Scroll& scroll, std::ostream* os) { *os << scroll.name; }

// Which frame rows each run of stitched rows came from, to know where floating
// elements were painted out.
struct Block {
  // Rows [stitchedStart, stitchedStart + count) of the image were copied from frame rows starting
  // at frameRow.
  int32_t stitchedStart, frameRow, count;
};

// What the pixel checks need after a run: the page as ground truth, the first frame for the header
// and upper left columns, the last frame for the footer and the newest right band, and the origin
// of each run of rows.
struct ScrollRun {
  TestPage page;
  std::vector<uint8_t> firstFrame, lastFrame;
  std::vector<Block> blocks;
};

// Appends the frame at offset 0, then one frame per shift, and records where the new rows came
// from. It returns a value, so it can only use EXPECT: the ASSERT macros need a void function. A
// failed append is therefore reported, and the run goes on.
ScrollRun runScroll(LongImageStitcher& st, const Scroll& c) {
  const WindowLayout& w = c.layout;
  int32_t total = 0;
  for (int32_t s : c.shifts) total += s;
  // The last frame shows page rows up to total + body. The 400 spare rows let a test cut a further
  // frame from the returned page, as the growth test does at offset 200 after a total shift of 50.
  ScrollRun run{makePage(w.width, total + w.body() + 400, c.seed), {}, {}, {}};
  stitcherInit(st, w.width, c.vertical);
  int32_t offset = 0;
  run.firstFrame = makeFrame(run.page, w, 0);
  EXPECT_EQ(stitcherAppendOverlapping(st, run.firstFrame.data(), w.rows, w.width * 4),
            StitchStatus::Appended);
  // The first frame goes in whole, footer included, so image rows and frame rows coincide here.
  run.blocks.push_back({0, 0, w.rows});
  run.lastFrame = run.firstFrame;
  for (int32_t s : c.shifts) {
    offset += s;
    run.lastFrame = makeFrame(run.page, w, offset);
    const int32_t before = stitcherRowCount(st);
    EXPECT_EQ(stitcherAppendOverlapping(st, run.lastFrame.data(), w.rows, w.width * 4),
              StitchStatus::Appended)
        << c.name << " offset " << offset;
    EXPECT_EQ(stitcherRowCount(st) - before, s) << c.name << " offset " << offset;
    // New rows go in where the old footer began, and they are the last s rows above the frame's
    // footer. With 300-row frames, a 30-row footer and a first shift of 100, that is image row 270
    // from frame row 170, 100 rows. st.bottom is read after the append because the first shift is
    // what reveals the bands.
    run.blocks.push_back({before - st.bottom, w.rows - st.bottom - s, s});
  }
  return run;
}

// Floating regions are kept in frame coordinates, so an image row is first mapped back to the
// frame row it was copied from. The first block still includes the first frame's footer rows,
// which the second block covers again; a hit through either block counts.
bool paintedOut(const LongImageStitcher& st, const std::vector<Block>& blocks, int32_t x,
                int32_t y) {
  for (const Block& b : blocks) {
    if (y < b.stitchedStart || y >= b.stitchedStart + b.count) continue;
    // With the block {270, 170, 100}, image row 300 maps to frame row 200.
    const int32_t frameRow = b.frameRow + (y - b.stitchedStart);
    for (const StitchFloatingRegion& r : st.floatingRegions) {
      if (x >= r.x0 && x < r.x1 && frameRow >= r.y0 && frameRow < r.y1) return true;
    }
  }
  return false;
}

// Left columns: the first frame's own, then the template. Right columns: in
// scrollbar mode the colour beside the strip; otherwise the template, and the
// newest frame's band over the last screen.
void expectSideBands(const LongImageStitcher& st, const ScrollRun& run, const WindowLayout& w) {
  const size_t rb = size_t(w.width) * 4;
  const uint8_t* image = stitcherPixels(st);
  const int32_t bodyEnd = stitcherRowCount(st) - st.bottom, frameBodyEnd = w.rows - st.bottom;
  // Image row where the body of the last screen begins. With 300-row frames, top 40, bottom 30 and
  // a 600-row image, the body ends at 570 and holds 230 rows a frame, so the last screen starts at
  // row 340, which is compared with row 40 of the last frame.
  const int32_t screenStart = bodyEnd - (frameBodyEnd - st.top);
  int64_t wrong = 0;
  std::string first;
  // Counts mismatches and keeps only the first position, so a broken band gives one readable
  // failure instead of one per pixel. The counter moves only when the comparison fails, because &&
  // stops before it otherwise.
  auto check = [&](int32_t x, int32_t y, const uint8_t* want) {
    if (std::memcmp(image + size_t(y) * rb + size_t(x) * 4, want, 4) != 0 && wrong++ == 0) {
      first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  };
  for (int32_t y = st.top; y < bodyEnd; ++y) {
    // The first frame supplies the left columns down to its own body end. Below that the expected
    // pixel depends only on x, since the template is a single row repeated downwards.
    for (int32_t x = 0; x < st.left; ++x) {
      check(x, y, y < frameBodyEnd ? run.firstFrame.data() + size_t(y) * rb + size_t(x) * 4
                                   : st.sideTemplate.data() + size_t(x) * 4);
    }
    for (int32_t x = w.width - st.right; x < w.width; ++x) {
      if (st.scrollbarMode) {
        // Compared with the image itself: the column just left of the strip is the expected colour
        // for the whole strip on that row. That column lies outside the side bands, so
        // expectPageRows checks it against the page wherever no floating element was painted out.
        check(x, y, image + size_t(y) * rb + size_t(w.width - st.right - 1) * 4);
      } else if (y >= screenStart) {
        check(x, y, run.lastFrame.data() + size_t(st.top + y - screenStart) * rb + size_t(x) * 4);
      } else {
        check(x, y, st.sideTemplate.data() + size_t(x) * 4);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong side pixel at " << first;
}

// Header from the first frame, footer from the last, page rows in between except
// where the side columns, the scrollbar and floating elements are painted out.
void expectPageRows(const LongImageStitcher& st, const ScrollRun& run, const WindowLayout& w) {
  const int32_t rows = stitcherRowCount(st);
  const uint8_t* image = stitcherPixels(st);
  // Leaves this helper only; the calling test carries on after it.
  ASSERT_NE(image, nullptr);
  const size_t rb = size_t(w.width) * 4;
  int64_t wrong = 0;
  std::string first;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* got = image + size_t(y) * rb;
    const uint8_t* want;
    bool body = false;
    if (y < w.header) {
      want = run.firstFrame.data() + size_t(y) * rb;
    } else if (y >= rows - w.footer) {
      // Counts back from the end: in a 600-row image of 300-row frames, image row 570 is 30 rows
      // from the end and so is frame row 270.
      want = run.lastFrame.data() + size_t(w.rows - (rows - y)) * rb;
    } else {
      // The first frame was cut at page offset 0, so page row 0 sits directly below the header.
      want = run.page.row(y - w.header);
      body = true;
    }
    for (int32_t x = 0; x < w.width; ++x) {
      if (body && (x < st.left || x >= w.width - st.right || paintedOut(st, run.blocks, x, y))) {
        continue;
      }
      if (std::memcmp(got + size_t(x) * 4, want + size_t(x) * 4, 4) != 0) {
        if (wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
  // The columns skipped above are checked here against their own sources, so skipping them leaves
  // no gap at the sides.
  expectSideBands(st, run, w);
}

class WellFormedScroll : public ::testing::TestWithParam<Scroll> {};

// Each frame must add exactly its shift, so the image ends up one frame plus the sum of the shifts
// tall, and the bands found must match the layout that drew them.
TEST_P(WellFormedScroll, StitchesThePageOnce) {
  const Scroll& c = GetParam();
  const WindowLayout& w = c.layout;
  LongImageStitcher st;
  const ScrollRun run = runScroll(st, c);
  int32_t total = 0;
  for (int32_t s : c.shifts) total += s;
  EXPECT_EQ(stitcherRowCount(st), w.rows + total);
  EXPECT_EQ(st.top, w.header);
  EXPECT_EQ(st.bottom, w.footer);
  if (c.vertical) {
    // A side band may come out up to three columns wider than drawn but not narrower, as a
    // narrower one would leave fixed pixels repeating down the image.
    EXPECT_GE(st.left, w.sideColumn);
    EXPECT_GE(st.right, w.scrollbar + w.rightColumn);
    EXPECT_LT(st.left, w.sideColumn + 4);
    EXPECT_LT(st.right, w.scrollbar + w.rightColumn + 4);
    EXPECT_EQ(bool(st.scrollbarMode), w.scrollbar > 0);
    if (w.floating) {
      // ASSERT, because the next line indexes the first region.
      ASSERT_EQ(st.floatingRegions.size(), 1u);
      const StitchFloatingRegion& r = st.floatingRegions[0];
      EXPECT_LE(r.x0, w.floatX);
      EXPECT_GE(r.x1, w.floatX + w.floatW);
      // floatY counts from the top of the body, while the region's rows count from the top of the
      // frame, hence the added header. The region may be larger than the element but has to cover
      // it.
      EXPECT_LE(r.y0, w.header + w.floatY);
      EXPECT_GE(r.y1, w.header + w.floatY + w.floatH);
    }
  } else {
    // In horizontal mode only the top and bottom bands are looked for; side columns, scrollbar and
    // floating elements must stay unset.
    EXPECT_EQ(st.left, 0);
    EXPECT_EQ(st.right, 0);
    EXPECT_FALSE(st.scrollbarMode);
    EXPECT_TRUE(st.floatingRegions.empty());
  }
  expectPageRows(st, run, w);
}

// Switches off the side column, scrollbar and floating element so that only the header and footer
// stay fixed. Width and rows keep the layout's defaults.
WindowLayout plainLayout(int32_t header, int32_t footer) {
  WindowLayout w;
  w.header = header;
  w.footer = footer;
  w.sideColumn = 0;
  w.scrollbar = 0;
  w.floating = false;
  return w;
}

WindowLayout fullLayout() { return WindowLayout{}; }

// A fixed column on the right without a scrollbar. This expects scrollbarMode to stay off, which
// sends expectSideBands through its template and newest-frame branches.
WindowLayout rightColumnLayout() {
  WindowLayout w;
  w.scrollbar = 0;
  w.rightColumn = 20;
  return w;
}

// Overrides the sizes and positions listed; the header, footer and the floating element's size
// stay at the defaults.
WindowLayout wideLayout() {
  WindowLayout w;
  w.width = 640;
  w.rows = 300;
  w.sideColumn = 40;
  w.scrollbar = 14;
  w.floatX = 400;
  w.floatY = 60;
  return w;
}

// The shifts run from a single row to 208 rows, in mixed order, so that a match cannot rely on the
// previous shift. Each name becomes part of a test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shifts, WellFormedScroll,
    ::testing::Values(
        Scroll{"header40footer30", plainLayout(40, 30), true, 11, {100, 100, 100}},
        Scroll{"noBands", plainLayout(0, 0), true, 12, {1, 37, 150, 208, 64}},
        Scroll{"horizontal", plainLayout(24, 12), false, 13, {60, 33, 174, 90, 5}},
        Scroll{"overlays", fullLayout(), true, 14, {60, 45, 120, 90, 150, 33, 70}},
        Scroll{"overlaysWide", wideLayout(), true, 15, {120, 80, 200, 97, 150}},
        Scroll{"rightColumn", rightColumnLayout(), true, 16, {50, 90, 3, 170, 64}}),
    [](const auto& info) { return info.param.name; });

TEST(LongImageStitcher, DuplicateFramesAppendNothing) {
  const WindowLayout w = fullLayout();
  LongImageStitcher st;
  const ScrollRun run = runScroll(st, {"dup", w, true, 21, {70}});
  const int32_t rows = stitcherRowCount(st);
  // A copy is needed because a later append may move or rewrite the stitched buffer.
  const std::vector<uint8_t> before(stitcherPixels(st), stitcherPixels(st) + size_t(rows) * w.width * 4);
  EXPECT_EQ(stitcherAppendOverlapping(st, run.lastFrame.data(), w.rows, w.width * 4),
            StitchStatus::Unchanged);
  EXPECT_EQ(stitcherRowCount(st), rows);
  EXPECT_EQ(0, std::memcmp(before.data(), stitcherPixels(st), before.size()));

  // Before the bands are known, too.
  LongImageStitcher fresh;
  stitcherInit(fresh, w.width, true);
  ASSERT_EQ(stitcherAppendOverlapping(fresh, run.firstFrame.data(), w.rows, w.width * 4),
            StitchStatus::Appended);
  EXPECT_EQ(stitcherAppendOverlapping(fresh, run.firstFrame.data(), w.rows, w.width * 4),
            StitchStatus::Unchanged);
  EXPECT_EQ(stitcherRowCount(fresh), w.rows);
  // Two identical frames cannot show which rows are fixed and which scroll, so the bands must stay
  // open for the first frame that really moves.
  EXPECT_FALSE(fresh.bandsSet);
}

TEST(LongImageStitcher, DuplicateFrameKeepsTheNewestFooter) {
  WindowLayout w = plainLayout(20, 16);
  LongImageStitcher st;
  ScrollRun run = runScroll(st, {"footer", w, true, 22, {80}});
  // Same content, one footer pixel changed (a clock ticking).
  std::vector<uint8_t> frame = run.lastFrame;
  // Third row from the bottom, inside the 16-row footer, so the body is identical to that of the
  // last frame.
  uint8_t* pixel = frame.data() + (size_t(w.rows - 3) * w.width + 10) * 4;
  pixel[0] ^= 0x55;
  // Unchanged speaks for the body only: no rows are added, yet the footer in the image must be
  // replaced by the new one, which the comparison below confirms.
  EXPECT_EQ(stitcherAppendOverlapping(st, frame.data(), w.rows, w.width * 4),
            StitchStatus::Unchanged);
  const uint8_t* image = stitcherPixels(st);
  const size_t lastRows = size_t(w.footer) * w.width * 4;
  EXPECT_EQ(0, std::memcmp(image + size_t(stitcherRowCount(st)) * w.width * 4 - lastRows,
                           frame.data() + frame.size() - lastRows, lastRows));
}

TEST(LongImageStitcher, UnrelatedFrameHasNoOverlap) {
  const WindowLayout w = plainLayout(20, 16);
  LongImageStitcher st;
  runScroll(st, {"a", w, true, 31, {90}});
  const int32_t rows = stitcherRowCount(st);
  // A different seed gives a page whose rows have nothing to do with those already stitched, so no
  // shift is right and a match would be a false one.
  const TestPage other = makePage(w.width, 600, 777);
  const std::vector<uint8_t> frame = makeFrame(other, w, 200);
  EXPECT_EQ(stitcherAppendOverlapping(st, frame.data(), w.rows, w.width * 4),
            StitchStatus::NoOverlap);
  EXPECT_EQ(stitcherRowCount(st), rows);

  // Frames too short to search (30 rows or fewer between the bands) never overlap.
  const TestPage page = makePage(64, 200, 5);
  LongImageStitcher small;
  stitcherInit(small, 64, true);
  ASSERT_EQ(stitcherAppendOverlapping(small, page.row(0), 30, 256), StitchStatus::Appended);
  // These two frames do share 20 rows (page rows 10 to 29), so the refusal comes from the frame
  // height and not from the content.
  EXPECT_EQ(stitcherAppendOverlapping(small, page.row(10), 30, 256), StitchStatus::NoOverlap);
}

TEST(LongImageStitcher, InvalidFramesAreRejected) {
  const TestPage page = makePage(64, 300, 41);
  // Each case breaks one precondition. Padded rows fail because 64 pixels need exactly 256 bytes,
  // not 260. In the last case the sum is widened before it is multiplied by 4, so the byte count
  // is formed in 64 bits, and the buffer is far smaller than the stated row, so the refusal must
  // come before any pixel is read.
  struct Case {
    const char* name;
    int32_t width;
    const uint8_t* pixels;
    int64_t rows, rowBytes;
  } cases[] = {
      {"null pixels", 64, nullptr, 100, 256},
      {"no rows", 64, page.row(0), 0, 256},
      {"padded rows", 64, page.row(0), 100, 260},
      {"zero width", 0, page.row(0), 100, 0},
      {"width too large", kStitchMaxWidth + 1, page.row(0), 1, int64_t(kStitchMaxWidth + 1) * 4},
  };
  for (const Case& c : cases) {
    // A fresh record per case; both append functions run on it in turn, and neither may leave rows
    // behind.
    LongImageStitcher st;
    stitcherInit(st, c.width, true);
    EXPECT_EQ(stitcherAppendOverlapping(st, c.pixels, c.rows, c.rowBytes),
              StitchStatus::InvalidFrame)
        << c.name;
    EXPECT_EQ(stitcherAppendPage(st, c.pixels, c.rows, c.rowBytes), StitchStatus::InvalidFrame)
        << c.name;
    EXPECT_EQ(stitcherRowCount(st), 0) << c.name;
  }
  // A frame of another size than the first.
  LongImageStitcher st;
  stitcherInit(st, 64, true);
  ASSERT_EQ(stitcherAppendOverlapping(st, page.row(0), 100, 256), StitchStatus::Appended);
  // The frame overlaps the first one and would match by content; only its height of 101 instead of
  // 100 makes it invalid. The first accepted frame fixes the size for the whole image.
  EXPECT_EQ(stitcherAppendOverlapping(st, page.row(20), 101, 256), StitchStatus::InvalidFrame);
  LongImageStitcher pages;
  stitcherInit(pages, 64, true);
  ASSERT_EQ(stitcherAppendPage(pages, page.row(0), 100, 256), StitchStatus::Appended);
  EXPECT_EQ(stitcherAppendPage(pages, page.row(20), 99, 256), StitchStatus::InvalidFrame);
}

TEST(LongImageStitcher, FrameTallerThanTheLimitIsRefused) {
  // One pixel per row keeps the buffer at four bytes a row even at this height.
  std::vector<uint8_t> tall(size_t(kStitchMaxRows + 1) * 4, 128);
  LongImageStitcher st;
  stitcherInit(st, 1, true);
  EXPECT_EQ(stitcherAppendOverlapping(st, tall.data(), kStitchMaxRows + 1, 4),
            StitchStatus::LimitReached);
  EXPECT_EQ(stitcherAppendPage(st, tall.data(), kStitchMaxRows + 1, 4),
            StitchStatus::LimitReached);
  // Exactly the limit is still allowed. The height differs from that of the refused frames, so
  // this also shows that a refused first frame does not fix the frame size.
  EXPECT_EQ(stitcherAppendOverlapping(st, tall.data(), kStitchMaxRows, 4), StitchStatus::Appended);
}

TEST(LongImageStitcher, WideFrameSizesAreCountedIn64Bits) {
  // rows x rowBytes of these frames wraps around in 32 bits (just over 2^32, and
  // 2^31 - 4 bytes for the widest row); both are over the limit and are refused
  // before a pixel is read, so a small buffer stands in for them.
  std::vector<uint8_t> small(4096, 0);
  // In the first case 2^20 x 4 x 1025 bytes is 2^32 + 4,194,304, which would wrap to a
  // harmless-looking 4 MB in 32 bits; the third, 2^16 x 4 x 16385, would wrap to 262,144.
  struct Case {
    int32_t width;
    int64_t rows;
  } cases[] = {{1 << 20, 1025}, {kStitchMaxWidth, 1}, {1 << 16, 16385}};
  for (const Case& c : cases) {
    LongImageStitcher st;
    stitcherInit(st, c.width, true);
    EXPECT_EQ(stitcherAppendOverlapping(st, small.data(), c.rows, int64_t(c.width) * 4),
              StitchStatus::LimitReached)
        << c.width;
    EXPECT_EQ(stitcherAppendPage(st, small.data(), c.rows, int64_t(c.width) * 4),
              StitchStatus::LimitReached)
        << c.width;
  }
}

TEST(LongImageStitcher, RowLimitKeepsTheImageStitchedSoFar) {
  // Narrow frames scrolled by 500 rows reach 32,768 rows after 65 frames.
  const int32_t width = 64, rows = 600, step = 500;
  const TestPage page = makePage(width, 40000, 51);
  LongImageStitcher st;
  stitcherInit(st, width, true);
  int32_t offset = 0;
  ASSERT_EQ(stitcherAppendOverlapping(st, page.row(0), rows, width * 4), StitchStatus::Appended);
  StitchStatus status = StitchStatus::Appended;
  while (status == StitchStatus::Appended) {
    offset += step;
    // Keeps the loop from reading past the end of the page if the limit were not reported in time.
    ASSERT_LE(offset + rows, page.rows);
    status = stitcherAppendOverlapping(st, page.row(offset), rows, width * 4);
  }
  EXPECT_EQ(status, StitchStatus::LimitReached);
  // offset already includes the refused step, so it is taken off again.
  EXPECT_EQ(stitcherRowCount(st), offset - step + rows);
  // Shows that the refusal was due: one more step really would have passed the limit.
  EXPECT_GT(stitcherRowCount(st) + step, kStitchMaxRows);
  // The frames are bare page rows without bands, so the image must equal one unbroken run of the
  // page and a single comparison covers it.
  EXPECT_EQ(0, std::memcmp(stitcherPixels(st), page.row(0),
                           size_t(stitcherRowCount(st)) * width * 4));
}

// Like a real realloc that fails, it returns null and leaves the old block untouched, so the
// buffer still owns its pixels.
void* failingRealloc(void*, size_t) { return nullptr; }
// A global, because the replacement is a plain function and has no other way to receive the limit.
size_t largestAllowed = 0;
void* boundedRealloc(void* p, size_t bytes) {
  return bytes > largestAllowed ? nullptr : std::realloc(p, bytes);
}

TEST(LongImageStitcher, FailedGrowthIsALimitAndKeepsTheImage) {
  const WindowLayout w = plainLayout(20, 16);
  LongImageStitcher st;
  const ScrollRun run = runScroll(st, {"grow", w, true, 61, {50}});
  const size_t rb = size_t(w.width) * 4;
  const int32_t rows = stitcherRowCount(st);
  const std::vector<uint8_t> before(stitcherPixels(st), stitcherPixels(st) + rows * rb);
  // Offset 200 is 150 rows past the last stitched frame, so accepting it must add exactly 150
  // rows.
  const std::vector<uint8_t> next = makeFrame(run.page, w, 50 + 150);
  // Capacity is exactly what the image holds, so the next frame must grow it.
  ASSERT_GT(size_t(rows + 150) * rb, st.stitched.capacity());

  setStitchReallocForTesting(&failingRealloc);
  EXPECT_EQ(stitcherAppendOverlapping(st, next.data(), w.rows, w.width * 4),
            StitchStatus::LimitReached);
  // The hook is not tied to one stitcher, so it is cleared right after the call. The check before
  // it is an EXPECT, which does not return early and skip this.
  setStitchReallocForTesting(nullptr);
  EXPECT_EQ(stitcherRowCount(st), rows);
  EXPECT_EQ(0, std::memcmp(before.data(), stitcherPixels(st), before.size()));

  // When growing by half fails, exactly what is needed is tried next.
  largestAllowed = size_t(rows + 150) * rb;
  setStitchReallocForTesting(&boundedRealloc);
  // The same frame that failed is accepted now with its full 150 rows, so the failed attempt
  // cannot have changed what the next frame is matched against.
  EXPECT_EQ(stitcherAppendOverlapping(st, next.data(), w.rows, w.width * 4),
            StitchStatus::Appended);
  setStitchReallocForTesting(nullptr);
  EXPECT_EQ(st.stitched.capacity(), largestAllowed);
  EXPECT_EQ(stitcherRowCount(st), rows + 150);
}

// Taking the pixels moves the buffer out and clears what was learned from the frames, while width
// and direction survive, so the record can be used again without another init.
TEST(LongImageStitcher, TakePixelsHandsOverTheImageAndResets) {
  const WindowLayout w = fullLayout();
  LongImageStitcher st;
  const ScrollRun run = runScroll(st, {"take", w, true, 71, {60, 60}});
  const int32_t rows = stitcherRowCount(st);
  std::vector<uint8_t> copy(stitcherPixels(st), stitcherPixels(st) + size_t(rows) * w.width * 4);
  StitchBuffer taken = stitcherTakePixels(st);
  ASSERT_EQ(taken.size(), copy.size());
  EXPECT_EQ(0, std::memcmp(taken.data(), copy.data(), copy.size()));
  EXPECT_EQ(stitcherRowCount(st), 0);
  EXPECT_EQ(stitcherPixels(st), nullptr);
  EXPECT_EQ(st.width, w.width);
  EXPECT_TRUE(st.vertical);
  EXPECT_EQ(st.frameRows, 0);
  // One sum stands for four checks, as band sizes are not negative.
  EXPECT_EQ(st.top + st.bottom + st.left + st.right, 0);
  EXPECT_FALSE(st.bandsSet);
  EXPECT_FALSE(st.scrollbarMode);
  EXPECT_TRUE(st.previous.empty() && st.footer.empty() && st.sideTemplate.empty() &&
              st.floatingRegions.empty());
  // The record starts a new image with the next frame.
  EXPECT_EQ(stitcherAppendOverlapping(st, run.lastFrame.data(), w.rows, w.width * 4),
            StitchStatus::Appended);
  // One frame's rows and no more: the frame was taken as a first frame, not matched against the
  // image that was handed over.
  EXPECT_EQ(stitcherRowCount(st), w.rows);
  // After release the buffer no longer owns the memory, and the caller has to return it with
  // std::free, since it comes from the realloc family.
  uint8_t* raw = taken.release();
  EXPECT_EQ(taken.data(), nullptr);
  std::free(raw);
}

// Odd sizes and odd content (flat, noise, stripes, one pixel wide, a single row)
// in both modes: every call keeps the record consistent.
TEST(LongImageStitcher, OddInputKeepsTheRecordConsistent) {
  // The fixed seed repeats the same sequence on each run, so the round and step in a failure
  // message are enough to reproduce it.
  std::mt19937 rng(97);
  for (int round = 0; round < 60; ++round) {
    const int32_t width = int32_t(1 + rng() % 90);
    const int32_t rows = int32_t(1 + rng() % 140);
    // Offsets below run from 0 to 399, so a frame of the given height still ends inside the page.
    const TestPage page = makePage(width, rows + 400, uint32_t(round));
    LongImageStitcher st;
    stitcherInit(st, width, rng() % 2 == 0);
    // Chosen once per round: a record is fed through one append function throughout, not a mixture
    // of the two.
    const bool pages = rng() % 3 == 0;
    std::vector<uint8_t> frame(size_t(width) * rows * 4);
    for (int i = 0; i < 12; ++i) {
      switch (rng() % 4) {
        case 0:  // the page scrolled somewhere
          std::memcpy(frame.data(), page.row(int32_t(rng() % 400)), frame.size());
          break;
        case 1:
          for (auto& b : frame) b = uint8_t(rng());
          break;
        case 2:
          std::fill(frame.begin(), frame.end(), uint8_t(rng()));
          break;
        default:
          // Stripes repeat every five rows, so shifts of 5, 10, 15 and so on fit equally well,
          // which makes the overlap ambiguous.
          for (int32_t y = 0; y < rows; ++y) {
            std::fill(frame.begin() + int64_t(y) * width * 4,
                      frame.begin() + int64_t(y + 1) * width * 4, uint8_t((y % 5) * 50));
          }
      }
      const StitchStatus status =
          pages ? stitcherAppendPage(st, frame.data(), rows, width * 4)
                : stitcherAppendOverlapping(st, frame.data(), rows, width * 4);
      // Sizes are valid in each round, so any other status is acceptable; what counts is the state
      // of the record afterwards.
      ASSERT_NE(status, StitchStatus::InvalidFrame) << round << "/" << i;
      // The byte size has to follow the row count, and previous must hold one whole frame, whether
      // or not the frame was appended.
      ASSERT_EQ(st.stitched.size(), size_t(st.stitchedRows) * size_t(width) * 4);
      ASSERT_EQ(st.previous.size(), size_t(rows) * size_t(width) * 4);
      ASSERT_GE(st.stitchedRows, rows);
      ASSERT_LE(st.stitchedRows, kStitchMaxRows);
      // At least one body row must remain between the bands, even when a frame is a single row and
      // both bands have to be empty.
      ASSERT_LT(st.top + st.bottom, rows);
    }
  }
}

// ---- list pager ----

std::vector<uint8_t> makePageWithBands(const TestPage& content, int32_t width, int32_t rows,
                                       int32_t header, int32_t footer, int32_t offset) {
  WindowLayout w = plainLayout(header, footer);
  w.width = width;
  w.rows = rows;
  return makeFrame(content, w, offset);
}

// Three unrelated pages share no header or footer, so each is kept whole with a 10-row separator
// between neighbours.
TEST(LongImageStitcherPages, PagesWithoutBandsAreSeparated) {
  const int32_t width = 200, rows = 500;
  LongImageStitcher st;
  stitcherInit(st, width, true);
  std::vector<TestPage> pages;
  for (uint32_t seed : {81u, 82u, 83u}) pages.push_back(makePage(width, rows, seed));
  for (const TestPage& p : pages) {
    EXPECT_EQ(stitcherAppendPage(st, p.pixels.data(), rows, width * 4), StitchStatus::Appended);
  }
  ASSERT_EQ(stitcherRowCount(st), 500 + 10 + 500 + 10 + 500);
  const size_t rb = size_t(width) * 4;
  const uint8_t* image = stitcherPixels(st);
  for (int i = 0; i < 3; ++i) {
    // A page and its separator take 510 rows, so the pages start at rows 0, 510 and 1020.
    EXPECT_EQ(0, std::memcmp(image + size_t(i) * 510 * rb, pages[size_t(i)].pixels.data(),
                             pages[size_t(i)].pixels.size()))
        << "page " << i;
  }
  // Separators: the colour in the middle of the row above them, opaque.
  for (int i = 0; i < 2; ++i) {
    const uint8_t* above = pages[size_t(i)].row(rows - 1) + (width / 2) * 4;
    for (int32_t y = 500 + i * 510; y < 510 + i * 510; ++y) {
      // Samples every 37th column; the separator is one flat colour, so a few points across its
      // width suffice.
      for (int32_t x = 0; x < width; x += 37) {
        const uint8_t* p = image + size_t(y) * rb + size_t(x) * 4;
        EXPECT_EQ(0, std::memcmp(p, above, 3));
        EXPECT_EQ(p[3], 255);
      }
    }
  }
  // The same page again is unchanged.
  EXPECT_EQ(stitcherAppendPage(st, pages[2].pixels.data(), rows, width * 4),
            StitchStatus::Unchanged);
  // A repeated page must not leave a separator behind either.
  EXPECT_EQ(stitcherRowCount(st), 1520);
}

// With a 230-row body the pages show content rows 0, 230 and 460 onwards, touching but not
// overlapping. The image is 40 + 3 x 230 + 2 x 10 + 30 = 780 rows.
TEST(LongImageStitcherPages, HeaderAndFooterAppearOnce) {
  const int32_t width = 240, rows = 300, header = 40, footer = 30, body = rows - header - footer;
  const TestPage content = makePage(width, body * 4, 91);
  LongImageStitcher st;
  stitcherInit(st, width, true);
  std::vector<std::vector<uint8_t>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(makePageWithBands(content, width, rows, header, footer, i * body));
    EXPECT_EQ(stitcherAppendPage(st, pages.back().data(), rows, width * 4), StitchStatus::Appended);
  }
  EXPECT_EQ(st.top, header);
  EXPECT_EQ(st.bottom, footer);
  ASSERT_EQ(stitcherRowCount(st), header + 3 * body + 2 * 10 + footer);
  const size_t rb = size_t(width) * 4;
  const uint8_t* image = stitcherPixels(st);
  EXPECT_EQ(0, std::memcmp(image, pages[0].data(), size_t(header + body) * rb));
  for (int i = 1; i < 3; ++i) {
    // Body starts for the second and third page: 40 + 240 = 280 and 40 + 480 = 520.
    const int32_t at = header + i * (body + 10);
    EXPECT_EQ(0, std::memcmp(image + size_t(at) * rb, content.row(i * body), size_t(body) * rb))
        << "page " << i;
  }
  EXPECT_EQ(0, std::memcmp(image + size_t(stitcherRowCount(st) - footer) * rb,
                           pages[2].data() + size_t(rows - footer) * rb, size_t(footer) * rb));
  // The last page shown again (only its body compared) is unchanged.
  EXPECT_EQ(stitcherAppendPage(st, pages[2].data(), rows, width * 4), StitchStatus::Unchanged);
}

TEST(LongImageStitcherPages, FooterFoundLaterReplacesTheLastFooter) {
  // The first two pages share only their header (the footer shows a different
  // page number); from the third page on the footer stays the same.
  const int32_t width = 240, rows = 300, header = 40, footer = 30, body = rows - header - footer;
  const TestPage content = makePage(width, body * 4, 93);
  const TestPage footers = makePage(width, 200, 94);
  const size_t rb = size_t(width) * 4;
  std::vector<std::vector<uint8_t>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(makePageWithBands(content, width, rows, header, footer, i * body));
    const int32_t footerSource = i == 0 ? 0 : 100;
    // Overwrites the footer that was drawn with the frame: the first page gets one pattern, the
    // second and third share another.
    std::memcpy(pages.back().data() + size_t(rows - footer) * rb, footers.row(footerSource),
                size_t(footer) * rb);
  }
  LongImageStitcher st;
  stitcherInit(st, width, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stitcherAppendPage(st, pages[size_t(i)].data(), rows, width * 4),
              StitchStatus::Appended);
    // After two pages with different footers none may be recorded yet, so the second page's footer
    // is still in the image as ordinary rows.
    if (i == 1) { EXPECT_EQ(st.bottom, 0); }
  }
  EXPECT_EQ(st.top, header);
  EXPECT_EQ(st.bottom, footer);
  // Page 1 whole, page 2 without its header (its footer then removed), page 3's body
  // and footer.
  ASSERT_EQ(stitcherRowCount(st), rows + 10 + body + 10 + body + footer);
  const uint8_t* image = stitcherPixels(st);
  EXPECT_EQ(0, std::memcmp(image + size_t(rows + 10) * rb, content.row(body), size_t(body) * rb));
  EXPECT_EQ(0, std::memcmp(image + size_t(rows + 20 + body) * rb, content.row(2 * body),
                           size_t(body) * rb));
  EXPECT_EQ(0, std::memcmp(image + size_t(stitcherRowCount(st) - footer) * rb,
                           footers.row(100), size_t(footer) * rb));
}

TEST(LongImageStitcherPages, RowLimitKeepsThePagesSoFar) {
  // Each page after the first adds a 10-row separator and 4,000 rows.
  const int32_t width = 16, rows = 4000;
  std::vector<TestPage> pages;
  // Two pages are used in turn, because the same page twice running would give Unchanged and end
  // the loop before the limit.
  for (uint32_t seed = 0; seed < 2; ++seed) pages.push_back(makePage(width, rows, 300 + seed));
  LongImageStitcher st;
  stitcherInit(st, width, true);
  StitchStatus status = StitchStatus::Appended;
  int count = 0;
  while (status == StitchStatus::Appended) {
    status = stitcherAppendPage(st, pages[size_t(count % 2)].pixels.data(), rows, width * 4);
    ++count;
  }
  EXPECT_EQ(status, StitchStatus::LimitReached);
  // Eight pages fit: 4,000 + 7 x 4,010 = 32,070 rows. A ninth would make 36,080, and its separator
  // must not be left in the image when it is refused.
  EXPECT_EQ(stitcherRowCount(st), rows + 7 * (rows + 10));
  EXPECT_LE(stitcherRowCount(st), kStitchMaxRows);
}

}  // namespace

}  // namespace long_image_stitcher_test
