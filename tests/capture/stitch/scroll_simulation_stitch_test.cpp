// Whole scrolling captures simulated on synthetic documents (gradients,
// stripes of several periods, text-like lines, fixed header and footer bands)
// with scroll steps of several sizes: as asked, further than asked, and a
// last one cut short by the end of the document. Each view is either joined
// with exactly the rows it moved, or refused; it is never joined wrong, and
// the finished image is the header, every document row once, the footer.

#include "capture/stitch/long_image_stitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "capture/stitch/stitch_test_page.h"
#include "e2e/scrolling_document_rows.h"

namespace scroll_simulation_stitch_test {

using namespace vex::capture;
using vex::capture::testing::grainy;
using vex::capture::testing::pageRow;
using vex::capture::testing::putPixel;

namespace {

constexpr int kWidth = 240;

struct Document {
  int rows = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* row(int y) const { return rgba.data() + size_t(y) * kWidth * 4; }
  uint8_t* row(int y) { return rgba.data() + size_t(y) * kWidth * 4; }
};

// Pieces a document is made of, one after the other.
enum class Kind { Text, Gradient, Stripes, Blank };
struct Piece {
  Kind kind;
  int rows;
  int period = 0;  // gradient or stripes: rows before the pattern repeats
  int mark = 0;    // a short line of text every `mark` rows over the pattern (0: none)
};

void paintRow(uint8_t* out, const Piece& p, int y, int local) {
  for (int x = 0; x < kWidth; ++x) {
    uint8_t* px = out + size_t(x) * 4;
    switch (p.kind) {
      case Kind::Text: break;
      case Kind::Gradient: {
        // Each row a little redder and greener than the one above; columns
        // differ, so every row has texture.
        const int phase = local % p.period;
        putPixel(px, uint32_t(phase * 255 / p.period), uint32_t((phase * 510 / p.period) % 256), uint32_t(x * 3 % 256));
        break;
      }
      case Kind::Stripes: {
        const bool stripe = local % p.period < std::max(1, p.period / 6);
        if (stripe) putPixel(px, 40, 60, uint32_t(120 + x % 64));
        else putPixel(px, 244, 244, 244);
        break;
      }
      case Kind::Blank: putPixel(px, 244, 244, 244); break;
    }
  }
  if (p.kind == Kind::Text || (p.mark > 0 && local % p.mark < 6)) pageRow(out, kWidth, 77, y);
}

Document makeDocument(const std::vector<Piece>& pieces) {
  Document d;
  for (const Piece& p : pieces) d.rows += p.rows;
  d.rgba.resize(size_t(d.rows) * kWidth * 4);
  int y = 0;
  for (const Piece& p : pieces)
    for (int local = 0; local < p.rows; ++local, ++y) paintRow(d.row(y), p, y, local);
  return d;
}

struct Window {
  int rows = 300;
  int header = 0;  // fixed rows above the scrolled body
  int footer = 0;  // fixed rows below it
  int body() const { return rows - header - footer; }
};

void bandRow(uint8_t* out, int y, bool header) {
  for (int x = 0; x < kWidth; ++x) grainy(out + size_t(x) * 4, header ? 900 : 901, uint32_t(x), uint32_t(y), header ? 90 : 150);
}

// The window with its body at document row `offset`.
std::vector<uint8_t> frameAt(const Document& doc, const Window& w, int offset) {
  std::vector<uint8_t> f(size_t(w.rows) * kWidth * 4);
  for (int y = 0; y < w.rows; ++y) {
    uint8_t* out = f.data() + size_t(y) * kWidth * 4;
    if (y < w.header) bandRow(out, y, true);
    else if (y >= w.header + w.body()) bandRow(out, y - w.header - w.body(), false);
    else std::memcpy(out, doc.row(offset + y - w.header), kWidth * 4);
  }
  return f;
}

// What the scroll planner expects of `asked` rows: a little room either
// side for a notch that rounds differently; nothing when nothing is known.
StitchShiftBounds boundsOf(int asked) {
  if (asked <= 0) return {};
  const double tolerance = std::max(4.0, asked / 16.0);
  return {int32_t(std::max(1.0, std::floor(asked - tolerance))), int32_t(std::ceil(asked + tolerance))};
}

struct Step {
  int moved;  // rows the view really moved
  int asked;  // rows the scroll should have moved it (0: not known)
};

struct SimCase {
  std::string name;
  std::vector<Piece> pieces;
  Window window;
  int start;                // document row at the top of the body in the first view
  std::vector<Step> steps;
  bool everyViewJoined;     // false: views may be refused where nothing tells the shift
};

void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }

class ScrollSimulation : public ::testing::TestWithParam<SimCase> {};

TEST_P(ScrollSimulation, JoinsEachViewRightOrNotAtAll) {
  const SimCase& c = GetParam();
  const Document doc = makeDocument(c.pieces);
  const Window& w = c.window;
  LongImageStitcher st;
  stitcherInit(st, kWidth, true);
  auto frame = frameAt(doc, w, c.start);
  ASSERT_EQ(stitcherAppendOverlapping(st, frame.data(), w.rows, kWidth * 4), StitchStatus::Appended);
  // The view the stitcher holds as its previous one, and what was asked since.
  int joinedAt = c.start, offset = c.start, askedSince = 0;
  bool allJoined = true;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    offset += s.moved;
    ASSERT_LE(offset + w.body(), doc.rows) << "the table scrolls past the document";
    askedSince += s.asked;
    frame = frameAt(doc, w, offset);
    const int before = stitcherRowCount(st);
    StitchShiftBounds expected = boundsOf(s.asked > 0 ? askedSince : 0);
    StitchStatus status = stitcherAppendOverlapping(st, frame.data(), w.rows, kWidth * 4, expected);
    if (status == StitchStatus::NoOverlap && s.asked > 0) {
      // As the capture does once the view has held still through a whole wait.
      expected.settled = true;
      status = stitcherAppendOverlapping(st, frame.data(), w.rows, kWidth * 4, expected);
    }
    const int grew = stitcherRowCount(st) - before;
    if (offset == joinedAt) {
      EXPECT_EQ(status, StitchStatus::Unchanged) << "step " << i;
      continue;
    }
    if (status == StitchStatus::Appended) {
      ASSERT_EQ(grew, offset - joinedAt) << "step " << i << ": joined with a wrong shift";
      joinedAt = offset;
      askedSince = 0;
    } else {
      EXPECT_EQ(status, StitchStatus::NoOverlap) << "step " << i;
      EXPECT_EQ(grew, 0) << "step " << i << ": a refused view changed the image";
      allJoined = false;
    }
  }
  if (c.everyViewJoined) {
    EXPECT_TRUE(allJoined) << "a view with one sure shift was refused";
  }
  // Header, the document rows from the first view to the last joined one, footer.
  const int rows = stitcherRowCount(st);
  ASSERT_EQ(rows, w.header + (joinedAt - c.start) + w.body() + w.footer) << "rows cut or doubled";
  const auto last = frameAt(doc, w, joinedAt);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* want;
    if (y < w.header) want = last.data() + size_t(y) * kWidth * 4;
    else if (y >= rows - w.footer) want = last.data() + size_t(w.rows - (rows - y)) * kWidth * 4;
    else want = doc.row(c.start + y - w.header);
    ASSERT_EQ(std::memcmp(stitcherPixels(st) + size_t(y) * kWidth * 4, want, kWidth * 4), 0)
        << "first wrong row " << y << " of " << rows;
  }
}

std::vector<Step> steps(int count, int moved, int asked) { return std::vector<Step>(size_t(count), Step{moved, asked}); }
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Window kPlain{300, 0, 0};
const Window kBands{300, 24, 20};

INSTANTIATE_TEST_SUITE_P(
    Documents, ScrollSimulation,
    ::testing::Values(
        // Text-like lines: one true match whatever was asked.
        SimCase{"TextAsAsked", {{Kind::Text, 3000}}, kPlain, 0, steps(8, 180, 180), true},
        SimCase{"TextWithBandsAsAsked", {{Kind::Text, 3000}}, kBands, 0, steps(8, 180, 180), true},
        SimCase{"TextFurtherThanAsked", {{Kind::Text, 3000}}, kBands, 0, steps(4, 120, 60) + steps(4, 200, 100), true},
        SimCase{"TextLastScrollCutShort", {{Kind::Text, 1000}}, kBands, 0,
                steps(3, 200, 200) + std::vector<Step>{{144, 200}}, true},
        SimCase{"TextWithoutAnyHint", {{Kind::Text, 3000}}, kBands, 0, steps(6, 150, 0), true},
        // Stripes: a view matches every period; only the scroll tells which.
        SimCase{"Stripes48AsAsked", {{Kind::Stripes, 3000, 48}}, kPlain, 0, steps(8, 200, 200), true},
        SimCase{"Stripes12AsAsked", {{Kind::Stripes, 3000, 12}}, kPlain, 0, steps(8, 200, 200), true},
        SimCase{"Stripes8WithBandsAsAsked", {{Kind::Stripes, 3000, 8}}, kBands, 0, steps(8, 180, 180), true},
        SimCase{"Stripes20WithBandsAsAsked", {{Kind::Stripes, 3000, 20}}, kBands, 0, steps(8, 170, 170), true},
        // A view that moved further than asked over a pattern with a line of
        // text now and then: the line tells the true shift from the asked one.
        SimCase{"MarkedStripes48FurtherThanAsked", {{Kind::Stripes, 3000, 48, 150}}, kPlain, 0,
                steps(2, 100, 100) + steps(2, 148, 100) + steps(2, 100, 100), true},
        SimCase{"MarkedStripes12FurtherThanAsked", {{Kind::Stripes, 3000, 12, 150}}, kBands, 0,
                steps(2, 100, 100) + steps(2, 124, 100) + steps(2, 100, 100), true},
        SimCase{"MarkedStripes48TwoScrollsInOne", {{Kind::Stripes, 3000, 48, 150}}, kBands, 0,
                steps(2, 96, 96) + steps(2, 192, 96), true},
        // Without anything to tell, a pattern's matches are refused.
        SimCase{"StripesWithoutAnyHint", {{Kind::Stripes, 3000, 24}}, kBands, 0, steps(4, 100, 0), false},
        // Gradients: a long period, matching again a period away.
        SimCase{"Gradient256AsAsked", {{Kind::Gradient, 3000, 256}}, kPlain, 0, steps(8, 260, 260), true},
        SimCase{"Gradient64WithBandsAsAsked", {{Kind::Gradient, 3000, 64}}, kBands, 0, steps(8, 100, 100), true},
        SimCase{"MarkedGradient64FurtherThanAsked", {{Kind::Gradient, 3000, 64, 140}}, kBands, 0,
                steps(2, 100, 100) + steps(2, 164, 100), true},
        // Where one pattern meets another, the first pair decides the bands.
        // (A view wholly inside stripes moved by whole periods is the same
        // picture as one that did not move: such steps are left out.)
        SimCase{"GradientMeetsStripesFirst", {{Kind::Gradient, 400, 256}, {Kind::Stripes, 2000, 48}}, kPlain, 200,
                steps(2, 96, 96) + steps(4, 100, 100), true},
        SimCase{"GradientMeetsStripesWithBands", {{Kind::Gradient, 400, 256}, {Kind::Stripes, 2000, 48}}, kBands, 200,
                steps(2, 96, 96) + steps(4, 100, 100), true},
        SimCase{"StripesMeetGradientFirst", {{Kind::Stripes, 400, 48}, {Kind::Gradient, 2000, 256}}, kPlain, 200,
                steps(6, 96, 96), true},
        SimCase{"GradientPeriodStepMeetsStripes", {{Kind::Gradient, 600, 128}, {Kind::Stripes, 2000, 32}}, kPlain, 400,
                steps(2, 128, 128) + steps(3, 120, 120), true},
        // Text, then stripes, then text: a view wholly in the stripes has no
        // other clue than the scroll, however far it moved.
        SimCase{"TextStripesTextLastScrollShort",
                {{Kind::Text, 500}, {Kind::Stripes, 900, 24}, {Kind::Blank, 60}, {Kind::Text, 600}}, kBands, 0,
                steps(8, 220, 220) + std::vector<Step>{{44, 220}}, true}),
    [](const ::testing::TestParamInfo<SimCase>& info) { return info.param.name; });

// The automatic capture of the hard document as the loop runs it: one notch
// first, then steps planned from the pixels a notch moved (the region less a
// quarter), each shown by the program at once or in two repaints (a part of
// the notches, then the rest), the last one cut short by the document's end.
// The image is the region's rows of the whole document, once each: not a row
// more or less.
TEST(ScrollSimulationLoop, HardDocumentToItsEndRowForRow) {
  using vex::test::HardDocument;
  constexpr int kNotchRows = 20, kRegionRows = 300, kInset = 12, kWindowRows = 324;
  const HardDocument doc{HardDocument::kHeaderRows + HardDocument::kGradientRows + HardDocument::kBlankRows +
                         HardDocument::kStripeRows + HardDocument::kShortBlankRows + HardDocument::kClosingRows};
  const int maxOffset = doc.rows - kWindowRows;
  const auto regionAt = [&](int offset) {
    std::vector<uint8_t> f(size_t(kRegionRows) * kWidth * 4);
    for (int y = 0; y < kRegionRows; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = doc.pixel(x, offset + kInset + y);
        putPixel(f.data() + (size_t(y) * kWidth + size_t(x)) * 4, p >> 16 & 255, p >> 8 & 255, p & 255);
      }
    return f;
  };
  // Of each step's notches, how many the first repaint shows (0: all at once).
  for (const int firstPart : {0, 1, 5, 10}) {
    SCOPED_TRACE("first repaint shows " + std::to_string(firstPart) + " notches");
    LongImageStitcher st;
    stitcherInit(st, kWidth, true);
    ASSERT_EQ(stitcherAppendOverlapping(st, regionAt(0).data(), kRegionRows, kWidth * 4), StitchStatus::Appended);
    int offset = 0, joinedAt = 0;
    double pixelsPerNotch = 0;
    const int limit = kRegionRows - std::max(64, kRegionRows / 4);
    while (joinedAt < maxOffset) {
      const int notches = pixelsPerNotch > 0 ? int(std::min(std::llround(std::min(260, limit) / pixelsPerNotch),
                                                            std::llround(std::floor(limit / pixelsPerNotch))))
                                             : 1;
      StitchShiftBounds expected =
          pixelsPerNotch > 0 ? boundsOf(int(std::lround(notches * pixelsPerNotch))) : StitchShiftBounds{};
      const int from = joinedAt;
      std::vector<int> views;
      if (firstPart > 0 && firstPart < notches) views.push_back(std::min(maxOffset, offset + firstPart * kNotchRows));
      views.push_back(std::min(maxOffset, offset + notches * kNotchRows));
      offset = views.back();
      for (size_t v = 0; v < views.size(); ++v) {
        const int view = views[v];
        const int before = stitcherRowCount(st);
        const auto frame = regionAt(view);
        StitchStatus status = stitcherAppendOverlapping(st, frame.data(), kRegionRows, kWidth * 4, expected);
        // A view on its way is refused where a pattern leaves it unsure; the
        // capture waits, sees the rest arrive, and takes the view it rests at.
        if (status == StitchStatus::NoOverlap && v + 1 == views.size() && expected.high != StitchShiftBounds{}.high) {
          StitchShiftBounds settled = expected;
          settled.settled = true;
          status = stitcherAppendOverlapping(st, frame.data(), kRegionRows, kWidth * 4, settled);
        }
        if (status == StitchStatus::Appended) {
          ASSERT_EQ(stitcherRowCount(st) - before, view - joinedAt) << "view at row " << view;
          const int moved = view - joinedAt;
          joinedAt = view;
          // A step short of the scroll waits for the rest of it.
          if (moved < expected.low && expected.high != StitchShiftBounds{}.high)
            expected = {std::max(1, expected.low - moved), std::max(1, expected.high - moved)};
        } else {
          ASSERT_TRUE(status == StitchStatus::NoOverlap || (status == StitchStatus::Unchanged && view == joinedAt))
              << "view at row " << view << " status " << int(status);
        }
      }
      ASSERT_EQ(joinedAt, offset) << "the step to row " << offset << " was not joined";
      if (offset == from) break;
      pixelsPerNotch = std::max(pixelsPerNotch, double(offset - from) / notches);
    }
    ASSERT_EQ(stitcherRowCount(st), maxOffset + kRegionRows);
    for (int y = 0; y < stitcherRowCount(st); ++y) {
      const uint8_t* row = stitcherPixels(st) + size_t(y) * kWidth * 4;
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = doc.pixel(x, y + kInset);
        ASSERT_EQ(uint32_t(row[x * 4] << 16 | row[x * 4 + 1] << 8 | row[x * 4 + 2]), p) << "row " << y << " column " << x;
      }
    }
  }
}

// Where a gradient meets stripes, the first pair of views decides the fixed
// bands: rows equal in place because the step is a whole number of periods
// are content, not bands. Over a grid of periods, starts and steps (up to the
// region less its least overlap), with and without true bands, every view is
// joined with exactly the rows it moved, or is the very picture of the one
// before (a pattern moved by whole periods) and changes nothing.
TEST(ScrollSimulationGrid, GradientMeetsStripesJoinsEveryViewThatDiffers) {
  for (const int gradientPeriod : {64, 128, 256})
    for (const int stripePeriod : {16, 24, 32, 48})
      for (const int gradientRows : {300, 400})
        for (const bool bands : {false, true}) {
          const Document doc = makeDocument({{Kind::Gradient, gradientRows, gradientPeriod}, {Kind::Stripes, 1200, stripePeriod}});
          const Window w = bands ? kBands : kPlain;
          for (const int start : {60, 100, 150, 200, 250})
            for (const int step : {48, 64, 96, 128, 192}) {
              if (step > w.body() - 64) continue;
              const std::string where = "gradient " + std::to_string(gradientPeriod) + "/" + std::to_string(gradientRows) +
                                        " stripes " + std::to_string(stripePeriod) + " start " + std::to_string(start) +
                                        " step " + std::to_string(step) + (bands ? " with bands" : "");
              LongImageStitcher st;
              stitcherInit(st, kWidth, true);
              auto before = frameAt(doc, w, start);
              ASSERT_EQ(stitcherAppendOverlapping(st, before.data(), w.rows, kWidth * 4), StitchStatus::Appended);
              int offset = start;
              for (int i = 0; i < 4; ++i) {
                offset += step;
                auto frame = frameAt(doc, w, offset);
                const int rows = stitcherRowCount(st);
                StitchShiftBounds expected = boundsOf(step);
                expected.settled = true;
                const StitchStatus status = stitcherAppendOverlapping(st, frame.data(), w.rows, kWidth * 4, expected);
                if (frame == before) {
                  // Nothing tells this view from the last: the capture waits on.
                  ASSERT_EQ(status, StitchStatus::Unchanged) << where << ", view " << i;
                  break;
                }
                ASSERT_EQ(status, StitchStatus::Appended) << where << ", view " << i;
                ASSERT_EQ(stitcherRowCount(st) - rows, step) << where << ", view " << i;
                before = std::move(frame);
              }
            }
        }
}

}  // namespace

}  // namespace scroll_simulation_stitch_test
