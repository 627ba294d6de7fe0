/*
 * Pins down the annotation geometry code by exact numbers: path building, rounded polylines,
 * mosaic cells and block averaging, and the filling of removed picture regions. The removal tests
 * follow one route: paint a small picture with Image, mark a hole with boxMask or a rasterised
 * stroke, let the engine overwrite the pixels in place, then compare with a clean copy or a second
 * fill. Most expectations are hand-computed constants, so changing a limit, a rounding step or the
 * order of random draws shows up here. The tests are independent of one another, but the steps
 * inside the replay test share one SmartRemovalResults and must stay in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "annotation/geometry/mosaic_pixels.h"
#include "annotation/geometry/polyline_geometry.h"
#include "annotation/geometry/smart_removal_engine.h"
#include "annotation/geometry/smart_removal_results.h"
#include "annotation/geometry/vector_path.h"

namespace geometry_test {

using namespace vex::annotation;

// Five elements are expected: move, quad, cubic, close and the one accepted line. Translation
// moves control points and end points alike, so the quad's end (10, 0) shifted by (2, -1) becomes
// (12, -1).
TEST(VectorPathTest, ElementsKeepQuadraticsAndCloseAndTranslate) {
  VectorPath path;
  path.moveTo({0, 0});
  path.quadTo({5, 10}, {10, 0});
  path.cubicTo({1, 1}, {2, 2}, {3, 3});
  path.closeSubpath();
  // A LineTo takes exactly one point. The append with two points must return false and leave the
  // path untouched, otherwise the count below would be 6 instead of 5.
  EXPECT_FALSE(path.append(PathElementType::LineTo, {{1, 1}, {2, 2}}));
  EXPECT_TRUE(path.append(PathElementType::LineTo, {{1, 1}}));
  ASSERT_EQ(path.elements().size(), 5u);
  EXPECT_EQ(path.elements()[1].type, PathElementType::QuadTo);
  EXPECT_EQ(path.elements()[3].pointCount(), 0);
  const VectorPath moved = path.translated(2, -1);
  EXPECT_EQ(moved.elements()[1].points[1], (PathPoint{12, -1}));
  // The bounds enclose the control points, not the drawn curve: the quad peaks at y = 5 halfway
  // along, yet maxY is 10 because its control point is (5, 10).
  const auto bounds = path.controlPointBounds();
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->maxY, 10);
}

// The radius is the smallest of the requested value, half the shorter neighbouring segment, and
// 96. With segments of 40 and 60 a request of 500 gives 40 / 2 = 20; with 400 and 600 the half is
// 200, so 96 wins. A request of -4 counts as 0 and leaves the corner sharp.
TEST(PolylineGeometryTest, CornerRadiusIsLimitedByHalfSegmentAnd96) {
  struct Case { double a, b, radius, expected; };
  const Case cases[] = {{40, 60, 500, 20}, {400, 600, 500, 96}, {100, 100, 10, 10}, {100, 100, -4, 0}};
  for (const Case& c : cases) {
    // Three points make two segments at a right angle, and index 1 is the one vertex with a
    // segment on both sides. The radii list runs parallel to the points, so the middle entry
    // belongs to that corner.
    const std::vector<PathPoint> points{{0, 0}, {c.a, 0}, {c.a, c.b}};
    const PolylineCorner corner = polylineCorner(points, {0, c.radius, 0}, 1);
    EXPECT_EQ(corner.sharp, c.expected == 0);
    if (!corner.sharp) {
      EXPECT_DOUBLE_EQ(corner.radius, c.expected);
    }
  }
}

TEST(PolylineGeometryTest, DistanceAndSampling) {
  const std::vector<PathPoint> points{{0, 0}, {100, 0}, {100, 100}};
  // The distance saturates at 96: the point is really about 283 from the end at (100, 100). An
  // empty polyline reports the same 96, so callers can't tell "far" from "nothing there" by this
  // value. A single point is the exception and returns its true distance, 500 here.
  EXPECT_DOUBLE_EQ(distanceToRoundedPolyline(points, {}, {300, 300}), 96);
  EXPECT_DOUBLE_EQ(distanceToRoundedPolyline({}, {}, {3, 4}), 96);
  EXPECT_DOUBLE_EQ(distanceToRoundedPolyline({{0, 0}}, {}, {300, 400}), 500);  // one point: plain distance
  EXPECT_NEAR(distanceToRoundedPolyline(points, {}, {50, 3}), 3, 1e-9);
  // A rounded corner pulls the path away from the sharp vertex.
  EXPECT_GT(distanceToRoundedPolyline(points, {0, 40, 0}, {100, 0}), 10);
  // With 12 steps the rounded corner yields its entry point plus 12 more, and the two path ends
  // are added unchanged: 1 + 1 + 12 + 1 = 15 points.
  const auto sampled = roundedPolylinePoints(points, {0, 40, 0}, 12);
  EXPECT_EQ(sampled.size(), 1u + 1 + 12 + 1);
  EXPECT_EQ(sampled.front(), (PathPoint{0, 0}));
  EXPECT_EQ(sampled.back(), (PathPoint{100, 100}));
}

// Equal seeds must give equal cells, since a pattern is regenerated from its seed rather than from
// stored cells in this comparison. Seed 0 behaves as 0x9E3779B9, because an xorshift state of 0
// would produce zeros for ever.
TEST(MosaicPatternTest, GeneratorIsSeededAndGridBounded) {
  const auto a = generateMosaicPatternCells(2, 511, 0, 100, 50);
  const auto b = generateMosaicPatternCells(2, 511, 0x9E3779B9u, 100, 50);
  // Ten columns and five rows of 11 points would already cover 100 x 50 (110 x 55), so the grid
  // carries one spare column and one spare row.
  ASSERT_EQ(a.size(), 66u);  // 6 rows x 11 columns of 11-point cells
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].colorIndex, b[i].colorIndex);
  }
  // At 11 points a 2000 x 2000 area would need 182 x 182 = 33124 cells just to cover it. The grid
  // stays within its cell limit by enlarging the cell, not by leaving part of the area bare, and
  // the generator must use that same grid.
  const MosaicGrid grid = mosaicPatternGrid(2000, 2000);
  EXPECT_LE(grid.rows * grid.cols, kMaxMosaicPatternCells);
  EXPECT_GT(grid.cell, 11.0f);
  EXPECT_EQ(generateMosaicPatternCells(3, 511, 7, 2000, 2000).size(), static_cast<size_t>(grid.rows * grid.cols));
  // A first argument of 0 or 6 and an area without width all give an empty list rather than an
  // error.
  EXPECT_TRUE(generateMosaicPatternCells(6, 511, 1, 100, 100).empty());
  EXPECT_TRUE(generateMosaicPatternCells(0, 511, 1, 100, 100).empty());
  EXPECT_TRUE(generateMosaicPatternCells(1, 511, 1, 0, 100).empty());
}

// Bit n of the second argument allows colour index n: 256 is bit 8, so each cell gets index 8.
// With no bit set the generator falls back to index 0.
TEST(MosaicPatternTest, ColourMaskAndShapeSizes) {
  for (const auto& cell : generateMosaicPatternCells(1, 0, 5, 60, 60)) EXPECT_EQ(cell.colorIndex, 0);
  for (const auto& cell : generateMosaicPatternCells(1, 256, 5, 60, 60)) EXPECT_EQ(cell.colorIndex, 8);
  // Nine entries match the nine bits of 0x1FF. The colour index is used directly as a subscript,
  // so a value outside 0 to 8 would write past this array.
  bool seen[9] = {};
  for (const auto& cell : generateMosaicPatternCells(1, 0x1FF, 5, 300, 300)) seen[cell.colorIndex] = true;
  for (bool s : seen) EXPECT_TRUE(s);
  // Shape 4 is wider than tall by the golden ratio, whatever size the random draw gave it.
  for (const auto& cell : generateMosaicPatternCells(4, 511, 9, 60, 60)) {
    EXPECT_NEAR(cell.w / cell.h, 1.618034f, 1e-4);
  }
  // The first cell from a known state: size from the first unit draw.
  MosaicRandom random(1);
  // The generator below starts from the same state, 1, so its first unit draw must equal u1.
  // Drawing anything else before the size, such as a colour, would break this and change existing
  // patterns for the same seed. For draws from 0 to 1 the width runs from 9.9 to 24.2.
  const float u1 = random.unit();
  const auto cells = generateMosaicPatternCells(2, 511, 1, 30, 30);
  EXPECT_FLOAT_EQ(cells[0].w, 11.0f * (0.9f + 1.3f * u1));
}

TEST(MosaicPatternTest, XorshiftAndStrokeSeed) {
  MosaicRandom random(1);
  EXPECT_EQ(random.next(), 270369u);  // 1 ^ 1<<13 = 8193; ^ >>17 = 8193; ^ <<5 = 270369
  // The seed is FNV-1a applied to whole 32-bit words instead of bytes, in the order x, y, then the
  // last two arguments. Unsigned arithmetic wraps, which the hash relies on.
  uint32_t h = 0x811C9DC5u;
  for (uint32_t w : {10u, static_cast<uint32_t>(-3), 5u, 2u}) h = (h ^ w) * 16777619u;
  EXPECT_EQ(mosaicStrokeSeed(10.7, -3.2, 5, 2), h);
  // Coordinates are cut towards zero before hashing: 10.7 and 10.1 both become 10, and -3.2 and
  // -3.9 both become -3. Rounding would separate these two pairs.
  EXPECT_EQ(mosaicStrokeSeed(10.7, -3.2, 5, 2), mosaicStrokeSeed(10.1, -3.9, 5, 2));
}

TEST(MosaicPixelsTest, PreviewCellsAverageAndCutAtEdges) {
  // 25 x 1 pixels, cells of 20: the last cell is 5 pixels wide.
  std::vector<uint8_t> pixels(25 * 4);
  for (int x = 0; x < 25; ++x) pixels[x * 4] = static_cast<uint8_t>(x * 10);
  // The row stride is 25 * 4 = 100 bytes. The single row is shorter than the 20-pixel cell height,
  // so cells are clipped at the bottom as well as at the right.
  pixelateCells(pixels.data(), 25, 1, 100, 20, 20);
  // The values 0 to 190 in steps of 10 sum to 1900, and 1900 / 20 = 95.
  EXPECT_EQ(pixels[0], (0 + 190) * 20 / 2 / 20);  // truncated mean of 0..190
  EXPECT_EQ(pixels[19 * 4], pixels[0]);
  // A clipped cell divides by the pixels it really has: 1100 / 5 = 220. Dividing by the nominal 20
  // would darken the edge to 55.
  EXPECT_EQ(pixels[20 * 4], (200 + 210 + 220 + 230 + 240) / 5);
}

TEST(MosaicPixelsTest, MaskedBlocksAverageWholeBlockAndBlendByCoverage) {
  // One 2 x 1 block: left pixel covered fully, right pixel not covered.
  uint8_t pixels[8] = {100, 0, 0, 255, 200, 0, 0, 255};
  const uint8_t mask[2] = {255, 0};
  // The block mean is (100 + 200) / 2 = 150. Coverage decides how much of that mean a pixel takes
  // on, not which pixels contribute to it, so the mosaic colour doesn't shift with the outline of
  // the brush.
  pixelateMaskedBlocks(pixels, 2, 1, 8, mask, 2, 2, 1);
  EXPECT_EQ(pixels[0], 150);  // average includes the uncovered pixel
  EXPECT_EQ(pixels[4], 200);  // uncovered pixel unchanged
  uint8_t half[4] = {0, 0, 0, 255};
  uint8_t neighbour[8] = {0, 0, 0, 255, 200, 0, 0, 255};
  const uint8_t half_mask[2] = {128, 0};
  pixelateMaskedBlocks(neighbour, 2, 1, 8, half_mask, 2, 2, 1);
  // The mean is 100 and the pixel was 0. Coverage 128 mixes them as 100 * 128 + 0 * 127, and the
  // added 127 rounds the division by 255 to nearest: 12927 / 255 gives 50.
  EXPECT_EQ(neighbour[0], (100 * 128 + 0 * 127 + 127) / 255);
  (void)half;
}

namespace {
// A tightly packed picture of four bytes per pixel, so its row stride is w * 4, the value the
// tests pass to the engine. Alpha is opaque unless given.
struct Image {
  int w, h;
  std::vector<uint8_t> px;
  Image(int w_, int h_, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : w(w_), h(h_), px(w_ * h_ * 4) {
    for (int i = 0; i < w * h; ++i) {
      px[i * 4] = r; px[i * 4 + 1] = g; px[i * 4 + 2] = b; px[i * 4 + 3] = a;
    }
  }
  // No bounds check: loops must clip to the picture themselves. The pointer addresses four
  // consecutive channel bytes inside px.
  uint8_t* at(int x, int y) { return &px[(y * w + x) * 4]; }
};
// The mask's bytes cover its own box, not the picture, with 1 marking the hole. The box isn't
// clipped, which lets ResultCodes hand over one that runs off the picture.
RemovalMask boxMask(int x0, int y0, int w, int h) {
  RemovalMask m{x0, y0, w, h, std::vector<uint8_t>(w * h, 1)};
  return m;
}
}  // namespace

TEST(SmartRemovalEngineTest, FlatBackgroundFillsWithItsColourIncludingAlpha) {
  Image image(60, 60, 10, 200, 30, 200);
  // The mask extends one pixel beyond this 10 x 10 block on each side, so the red 250 never
  // appears in the surroundings and the ring around the hole is one flat colour.
  for (int y = 25; y < 35; ++y) for (int x = 25; x < 35; ++x) image.at(x, y)[0] = 250;  // the thing to remove
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 60, 60, 240, boxMask(24, 24, 12, 12), {}), kSmartRemovalFilled);
  EXPECT_EQ(image.at(30, 30)[0], 10);
  EXPECT_EQ(image.at(30, 30)[1], 200);
  // Alpha is filled from the surroundings like the other channels, so a translucent picture gets
  // no opaque patch.
  EXPECT_EQ(image.at(30, 30)[3], 200);
}

// Dark anti-aliased text on white beside a grey bar: the box over the text
// must come out as the clean page, the bar continued only where it runs
// through the box and never smeared across it.
TEST(SmartRemovalEngineTest, BoxOverTextBesideABarShowsTheCleanBackground) {
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    // Right and bottom edges are exclusive. A default Rect has no size and contains nothing, which
    // is how the "no bar" case works.
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  };
  struct Case {
    const char* what;
    Rect bar;  // image pixels, grey
    Rect box;  // the hole, or the box of a brush stroke along its middle row
    bool brush = false;
  } const cases[] = {
      {"bar ends at the box's left edge", {0, 0, 40, 120}, {40, 30, 50, 40}},
      {"bar runs into the box", {0, 0, 50, 120}, {40, 30, 50, 40}},
      {"bar runs a little into a wide box", {0, 0, 50, 120}, {40, 30, 110, 40}},
      {"bar at the right, box touching it", {90, 0, 70, 120}, {40, 30, 50, 40}},
      {"bar along the top runs into the box", {0, 0, 160, 36}, {40, 30, 50, 40}},
      {"box at the picture's top beside a bar", {0, 0, 40, 120}, {40, 0, 50, 30}},
      {"no bar: plain page", {}, {40, 30, 50, 40}},
      {"brush stroke from the bar's edge over the text", {0, 0, 40, 120}, {40, 30, 50, 40}, true},
  };
  const uint8_t white = 255, grey = 200;
  for (const Case& c : cases) {
    // The page and bar alone are the expected result. The text is added to a copy, so every masked
    // pixel can be compared exactly, including those where the bar crosses the box.
    Image clean(160, 120, white, white, white);
    for (int y = 0; y < clean.h; ++y)
      for (int x = 0; x < clean.w; ++x)
        if (c.bar.contains(x, y)) std::fill_n(clean.at(x, y), 3, grey);
    Image image = clean;
    // Lines of two-pixel dark stems, each with a light anti-aliased edge,
    // across the box and on past its right edge.
    for (int line = 0; line < 4; ++line) {
      // Each text line is seven rows high with three blank rows between lines: for a box at y = 30
      // the first covers rows 33 to 39 and the next starts at 43.
      for (int y = c.box.y + 3 + line * 10; y < c.box.y + 10 + line * 10 && y < 120; ++y) {
        bool after_stem = false;
        // Text runs on to column 149, so beside a box of 50 columns there is ink in the
        // surroundings too. The fill has to see past it to the page colour instead of copying
        // stems into the hole.
        for (int x = c.box.x + 4; x < 150; ++x) {
          // Phases 0 and 1 are the dark stem and phase 2 its light edge, leaving three untouched
          // columns. Adding the line number shifts the stems by a pixel per line. The edge value
          // 190 is only 10 away from the bar's 200.
          const int phase = (x + line) % 6;
          if (c.bar.contains(x, y)) {
            after_stem = false;
          } else if (phase < 2) {
            std::fill_n(image.at(x, y), 3, uint8_t{20});
            after_stem = true;
          } else if (after_stem) {
            std::fill_n(image.at(x, y), 3, uint8_t{190});
            after_stem = false;
          }
        }
      }
    }
    // The stroke's ends are pulled in by the radius so that its round caps touch the box's sides:
    // for x = 40 and width 50 with radius 20 it runs from 60 to 70 and covers 40 to 90.
    const double middle = c.box.y + c.box.h / 2.0, radius = c.box.h / 2.0;
    const RemovalMask mask = c.brush ? rasterizeRemovalMask(160, 120, {{c.box.x + radius, middle}, {c.box.x + c.box.w - radius, middle}}, radius)
                                     : boxMask(c.box.x, c.box.y, c.box.w, c.box.h);
    ASSERT_EQ(inpaintMaskedRegion(image.px.data(), 160, 120, 640, mask, {}), kSmartRemovalFilled) << c.what;
    int wrong = 0;
    for (int y = mask.y0; y < mask.y0 + mask.height; ++y) {
      for (int x = mask.x0; x < mask.x0 + mask.width; ++x) {
        if (!mask.bytes[(y - mask.y0) * mask.width + (x - mask.x0)]) continue;
        // The counter is raised only for differing pixels, because && stops before it otherwise.
        // All of them are counted but just the first three are printed.
        if (!std::equal(image.at(x, y), image.at(x, y) + 4, clean.at(x, y)) && wrong++ < 3)
          ADD_FAILURE() << c.what << ": at " << x << "," << y << " got " << int(image.at(x, y)[0]) << " want "
                        << int(clean.at(x, y)[0]);
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

// A 1 px line is continued across a filled hole only where it meets the hole
// on both opposite sides in the same column and runs straight away from it;
// a glyph's short stroke, or a line on one side only, stays out.
TEST(SmartRemovalEngineTest, OnlyStraightLinesMeetingTheHoleOnBothSidesAreContinued) {
  struct Case {
    const char* what;
    int aboveX, aboveLength;  // the line above the hole: its column and how far up it runs
    int belowX, belowLength;  // the same below
    bool continued;
  } const cases[] = {
      {"a border through the hole", 30, 40, 30, 40, true},
      {"a long line above, a glyph's stroke below", 30, 40, 30, 10, false},
      {"a line above only", 30, 40, 30, 0, false},
      {"lines in two columns", 30, 40, 34, 40, false},
      {"a glyph's strokes on both sides", 30, 10, 30, 10, false},
  };
  const uint8_t line = 90;
  for (const Case& c : cases) {
    Image image(64, 120, 255, 255, 255);
    // The hole: rows 50 .. 69, columns 20 .. 43.
    for (int y = 50 - c.aboveLength; y < 50; ++y) std::fill_n(image.at(c.aboveX, std::max(y, 0)), 3, line);
    for (int y = 70; y < 70 + c.belowLength && y < 120; ++y) std::fill_n(image.at(c.belowX, y), 3, line);
    // Here the hole is a byte per picture pixel, unlike RemovalMask, since continueStraightLines
    // is called directly and not through inpaintMaskedRegion.
    std::vector<uint8_t> hole(64 * 120, 0);
    for (int y = 50; y < 70; ++y)
      for (int x = 20; x < 44; ++x) {
        hole[y * 64 + x] = 1;
        std::fill_n(image.at(x, y), 3, uint8_t{255});  // as a plain fill leaves it
      }
    continueStraightLines(image.px.data(), 64, 120, 256, hole.data(), {});
    for (int y = 50; y < 70; ++y) {
      for (int x = 20; x < 44; ++x) {
        // A continued line is one pixel wide and spans all 20 hole rows. Every other hole pixel
        // must stay white, so a line that is refused may not leave a partial stroke either.
        const int want = c.continued && x == c.aboveX ? line : 255;
        ASSERT_EQ(image.at(x, y)[0], want) << c.what << " at " << x << "," << y;
      }
    }
  }
}

// A ring of one page colour with glyph ink is a page of text; a photo, a
// gradient or a panel beside the hole is not, and is left to the other fills.
TEST(SmartRemovalEngineTest, OnlyAPageWithInkIsFilledAsAPageOfText) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    uint8_t (*colour)(int x, int y);
    bool page;
  } const cases[] = {
      {"dark strokes on white", [](int x, int y) -> uint8_t { return (x % 6 < 2 && y % 12 < 9) ? 20 : 255; }, true},
      {"noise", [](int x, int y) -> uint8_t { return static_cast<uint8_t>((x * 7919 + y * 104729) % 251); }, false},
      {"a gradient", [](int x, int y) -> uint8_t { return static_cast<uint8_t>(x * 2 + y); }, false},
      {"a grey panel beside a white page", [](int x, int) -> uint8_t { return x < 28 ? 200 : 255; }, false},
  };
  for (const Case& c : cases) {
    Image image(96, 96, 0, 0, 0);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) std::fill_n(image.at(x, y), 3, c.colour(x, y));
    std::vector<uint8_t> hole(96 * 96, 0);
    // The hole starts at column 30, two columns right of where the grey panel ends. Its
    // surroundings therefore hold two page colours, which is what makes the last case fail to
    // qualify.
    for (int y = 40; y < 56; ++y)
      for (int x = 30; x < 66; ++x) hole[y * 96 + x] = 1;
    EXPECT_EQ(fillPageUnderText(image.px.data(), 96, 96, 384, hole.data(), {}), c.page) << c.what;
    if (c.page) {
      EXPECT_EQ(image.at(40, 45)[0], 255) << c.what;
    }
  }
}

// A mask over the whole picture leaves nothing to copy from. A stride of 40 is too short for 20
// pixels of 4 bytes, and a box from 15 to 25 leaves the picture. A mask without dimensions is
// invalid input, whereas a proper box whose bytes are all 0 is an empty hole. The last box has 600
// * 500 = 300000 pixels, above the accepted size.
TEST(SmartRemovalEngineTest, ResultCodes) {
  Image image(20, 20, 1, 2, 3);
  SmartRemovalParameters params;
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 20, 20, 80, boxMask(0, 0, 20, 20), params), kSmartRemovalNoSurroundings);
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 20, 20, 40, boxMask(0, 0, 2, 2), params), kSmartRemovalInvalidInput);
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 20, 20, 80, boxMask(15, 15, 10, 10), params), kSmartRemovalInvalidInput);
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 20, 20, 80, RemovalMask{}, params), kSmartRemovalInvalidInput);
  RemovalMask empty = boxMask(2, 2, 3, 3);
  std::fill(empty.bytes.begin(), empty.bytes.end(), 0);
  EXPECT_EQ(inpaintMaskedRegion(image.px.data(), 20, 20, 80, empty, params), kSmartRemovalEmptyHole);
  Image big(700, 600, 5, 5, 5);
  EXPECT_EQ(inpaintMaskedRegion(big.px.data(), 700, 600, 2800, boxMask(50, 50, 600, 500), params), kSmartRemovalTooLarge);
}

TEST(SmartRemovalEngineTest, PatchSearchFillsGradientHoleFromNearbyRows) {
  // A vertical gradient is not one flat colour, so the patch search runs.
  Image image(64, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.at(x, y)[0] = image.at(x, y)[1] = image.at(x, y)[2] = static_cast<uint8_t>(y * 4);
  const std::vector<uint8_t> original = image.px;
  // Green is zeroed as a marker. The surroundings are pure grey, so any fill copied from them has
  // equal channels, and a leftover hole pixel shows as red differing from green.
  for (int y = 28; y < 36; ++y) for (int x = 28; x < 36; ++x) image.at(x, y)[1] = 0;
  ASSERT_EQ(inpaintMaskedRegion(image.px.data(), 64, 64, 256, boxMask(28, 28, 8, 8), {}), kSmartRemovalFilled);
  EXPECT_EQ(image.at(10, 10)[0], original[(10 * 64 + 10) * 4]);  // outside the hole nothing changed
  int top = 0, bottom = 0;
  for (int x = 28; x < 36; ++x) {
    for (int y = 28; y < 36; ++y) {
      EXPECT_EQ(image.at(x, y)[0], image.at(x, y)[1]);  // the marker is gone
      // Values are 4 per row, so 70 allows a source about 17 rows away. The fill needn't be exact,
      // and the comparison of the first and last hole rows below checks that the gradient still
      // gets lighter downwards.
      EXPECT_NEAR(image.at(x, y)[0], y * 4, 70);
    }
    top += image.at(x, 28)[0];
    bottom += image.at(x, 35)[0];
  }
  EXPECT_LT(top, bottom);
}

TEST(SmartRemovalEngineTest, RemovalMaskRadius) {
  const RemovalMask disc = rasterizeRemovalMask(100, 100, {{50, 50}}, 20);
  int count = 0;
  // Mask bytes are 0 or 1, so their sum is the number of covered pixels, close to 400 * pi = 1257
  // for radius 20. The box is fitted to the disc: columns 30 to 69.
  for (uint8_t b : disc.bytes) count += b;
  EXPECT_NEAR(count, M_PI * 400, 40);
  EXPECT_EQ(disc.x0, 30);
  EXPECT_EQ(disc.width, 40);
  // Zero radius, no points, and a stroke wholly outside the picture all give an empty mask.
  EXPECT_TRUE(rasterizeRemovalMask(100, 100, {{50, 50}}, 0).isEmpty());
  EXPECT_TRUE(rasterizeRemovalMask(100, 100, {}, 5).isEmpty());
  EXPECT_TRUE(rasterizeRemovalMask(100, 100, {{-50, -50}}, 5).isEmpty());
}

TEST(SmartRemovalEngineTest, BlueFirstPixelsGiveTheSameFillAsRgba) {
  Image rgba(64, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      rgba.at(x, y)[0] = static_cast<uint8_t>(x * 4);
      rgba.at(x, y)[1] = static_cast<uint8_t>((x * y) & 0xFF);
      rgba.at(x, y)[2] = static_cast<uint8_t>(y * 4);
    }
  // The copy is taken before either fill. Red and blue are swapped, filled with the blue-first
  // flag, then swapped back, so the byte-for-byte match proves that patch choice and rounding
  // don't depend on channel order.
  Image bgra = rgba;
  for (int i = 0; i < 64 * 64; ++i) std::swap(bgra.px[i * 4], bgra.px[i * 4 + 2]);
  ASSERT_EQ(inpaintMaskedRegion(rgba.px.data(), 64, 64, 256, boxMask(20, 20, 12, 12), {}), kSmartRemovalFilled);
  ASSERT_EQ(inpaintMaskedRegion(bgra.px.data(), 64, 64, 256, boxMask(20, 20, 12, 12), {}, true), kSmartRemovalFilled);
  for (int i = 0; i < 64 * 64; ++i) std::swap(bgra.px[i * 4], bgra.px[i * 4 + 2]);
  EXPECT_EQ(rgba.px, bgra.px);
}

TEST(SmartRemovalResultsTest, FillsAreReplayedOnlyForTheSameHoleOverTheSamePixels) {
  // A textured picture, so the patch search (not the flat fill) runs.
  Image textured(160, 160, 0, 0, 0);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      textured.at(x, y)[0] = static_cast<uint8_t>(x * 3 + y);
      textured.at(x, y)[1] = static_cast<uint8_t>((x * y) >> 3);
      textured.at(x, y)[2] = static_cast<uint8_t>(y * 5);
    }
  Image blueFirst = textured;
  for (size_t i = 0; i + 3 < blueFirst.px.size(); i += 4) std::swap(blueFirst.px[i], blueFirst.px[i + 2]);
  Image changedNearby = textured;
  changedNearby.at(20, 20)[1] ^= 0x55;  // inside the working area, far from the hole
  Image changedFarAway(400, 160, 0, 0, 0);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) std::copy_n(textured.at(x, y), 4, changedFarAway.at(x, y));
  changedFarAway.at(399, 100)[0] = 9;  // 300 pixels from the hole: outside its working area

  struct Step {
    const char* what;
    const Image* source;
    bool storedBlueFirst;
    RemovalMask mask;
    // Whether this step should be answered from a stored result. It depends on the steps before
    // it, so reordering or inserting a row changes the values of later ones.
    bool replayed;
  } const steps[] = {
      {"first fill", &textured, false, boxMask(60, 60, 20, 16), false},
      {"the same hole over the same pixels", &textured, false, boxMask(60, 60, 20, 16), true},
      {"the same pixels stored blue first", &blueFirst, true, boxMask(60, 60, 20, 16), true},
      {"a pixel under the working area changed", &changedNearby, false, boxMask(60, 60, 20, 16), false},
      {"the hole moved", &textured, false, boxMask(61, 60, 20, 16), false},
      {"the hole back where it was", &textured, false, boxMask(60, 60, 20, 16), true},
      {"nothing around it to fill from", &textured, false, boxMask(0, 0, 160, 160), false},
      {"the same failure again", &textured, false, boxMask(0, 0, 160, 160), true},
  };
  SmartRemovalResults results;
  uint64_t replays = 0;
  for (const Step& step : steps) {
    // Both calls write into their picture, so each needs its own copy. The direct fill is the
    // reference: a replay must return the same code and leave the same pixels.
    Image cached = *step.source, direct = *step.source;
    const int w = step.source->w, h = step.source->h;
    const int got = results.inpaint(cached.px.data(), w, h, w * 4, step.mask, {}, step.storedBlueFirst);
    const int expected = inpaintMaskedRegion(direct.px.data(), w, h, w * 4, step.mask, {}, step.storedBlueFirst);
    EXPECT_EQ(got, expected) << step.what;
    EXPECT_EQ(cached.px, direct.px) << step.what;
    replays += step.replayed ? 1 : 0;
    // The count is cumulative: 0, 1, 2, 2, 2, 3, 3, 4 over the eight steps. Returning to the first
    // hole is still a replay, so storing other fills in between didn't displace it, and failures
    // are replayed as well.
    EXPECT_EQ(results.replayCount(), replays) << step.what;
  }
  // Four distinct inputs were stored: the first hole, the same hole over the changed pixel, the
  // moved hole, and the failure. The blue-first picture shares the first entry.
  EXPECT_EQ(results.entryCount(), 4u);
  // A far-away change beyond the working area does not matter to the fill.
  Image wide = changedFarAway, wideDirect = changedFarAway;
  // The comparison is with a direct fill of the same wide picture, so it holds whether the result
  // was replayed or computed afresh.
  ASSERT_EQ(results.inpaint(wide.px.data(), 400, 160, 1600, boxMask(60, 60, 20, 16), {}, false), kSmartRemovalFilled);
  ASSERT_EQ(inpaintMaskedRegion(wideDirect.px.data(), 400, 160, 1600, boxMask(60, 60, 20, 16), {}), kSmartRemovalFilled);
  EXPECT_EQ(wide.px, wideDirect.px);
}

}  // namespace geometry_test
