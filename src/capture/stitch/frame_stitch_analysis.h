#pragma once
// The comparisons behind the frame stitcher: pixel tests, fixed bands, side
// columns, the overlap search, the scrollbar strip and floating elements. Every
// comparison samples pixels with small tolerances; the constants are part of how
// the stitcher behaves, so changing one changes the images users get.

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/stitch/long_image_stitcher.h"

namespace vex::capture::stitch {

// A read-only view of a frame (or of a block of stitched rows).
struct FrameView {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t rows = 0;
  int64_t rowBytes = 0;
  const uint8_t* at(int64_t x, int64_t y) const { return pixels + y * rowBytes + x * 4; }
};

// R, G and B only; alpha is ignored.
inline int sumDifference(const uint8_t* a, const uint8_t* b) {
  int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
}
inline bool pixelsNear(const uint8_t* a, const uint8_t* b) {
  int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr <= 6 && dr >= -6 && dg <= 6 && dg >= -6 && db <= 6 && db >= -6;
}
inline bool pixelIsTextured(const uint8_t* pixel, const uint8_t* leftNeighbour,
                            const uint8_t* above) {
  return sumDifference(pixel, leftNeighbour) > 2 || sumDifference(pixel, above) > 2;
}
bool isEdgePixel(const FrameView& frame, int32_t x, int32_t y);

bool rowsMatch(const FrameView& previous, const FrameView& current, int32_t row, int percent);
bool rowHasTexture(const FrameView& frame, int32_t row);

struct SampleCount {
  int64_t near = 0;
  int64_t samples = 0;
};
// Two blocks of `rows` rows of `width` pixels, rows `rowBytes` apart.
SampleCount countMatchingSamples(const uint8_t* a, const uint8_t* b, int64_t rowBytes,
                                 int32_t width, int32_t rows);
// True when there is a sample and near x 100 >= percent x samples.
inline bool mostlyNear(const SampleCount& c, int percent) {
  return c.samples > 0 && c.near * 100 >= int64_t(percent) * c.samples;
}

int columnMismatchPercent(const FrameView& previous, const FrameView& current, int32_t firstRow,
                          int32_t endRow, int32_t shift, int32_t column);

struct ColumnBandStats {
  int64_t samples = 0;
  int64_t inPlaceMatches = 0;
  int64_t texturedSamples = 0;
  int64_t texturedMatches = 0;
};
ColumnBandStats columnBandStats(const FrameView& previous, const FrameView& current,
                                int32_t firstRow, int32_t endRow, int32_t c0, int32_t c1);

struct FixedBands {
  int32_t top = 0;
  int32_t bottom = 0;
};
// percent is 99 for overlapping frames and 92 for pages.
FixedBands detectFixedBands(const FrameView& previous, const FrameView& current, int percent);
// The same without dropping bands that leave 30 rows or fewer between them.
FixedBands inPlaceBands(const FrameView& previous, const FrameView& current, int percent);
// The bands found in place, checked against shifts the content may have
// moved by: rows that also show the content moved by one of them (a stripe a
// period away, a gradient's next turn) may have scrolled, so a band ends
// before the first of them; what is left is taken or dropped by the same rules.
FixedBands confirmFixedBands(const FrameView& previous, const FrameView& current, FixedBands bands,
                             const std::vector<int32_t>& shifts, int percent);

int32_t staticSideBandWidth(const FrameView& previous, const FrameView& current,
                            int32_t firstRow, int32_t endRow, bool fromLeft);

struct SideColumns {
  int32_t left = 0;
  int32_t right = 0;
};
SideColumns detectSideColumns(const FrameView& previous, const FrameView& current, int32_t top,
                              int32_t bodyEnd);

// Side columns that stayed in place may also have scrolled: a list whose rows
// start and end alike, moved by whole rows, shows the same edge columns before
// and after. Where the columns match the content moved up by `shift` as well as
// they match in place, they are content and scroll with it. Columns are given
// back from the inner edge of each band until what is left is static beyond
// doubt; a band left at 11 columns or fewer is none.
SideColumns keepOnlyStaticSideColumns(const FrameView& previous, const FrameView& current,
                                      int32_t top, int32_t bodyEnd, SideColumns columns,
                                      int32_t shift);

// The search area of the overlap search: rows [top, end), columns [left, right).
struct SearchArea {
  int32_t top = 0, end = 0, left = 0, right = 0;
};

// Which code scores candidate shifts. Every choice gives the same shifts; the
// reference works on the frames' pixels exactly as written, the others on
// per-frame sample planes.
enum class ShiftKernel { Reference, Scalar, Sse2, Avx2 };
bool shiftKernelSupported(ShiftKernel kernel);
ShiftKernel activeShiftKernel();
// For tests and benchmarks; false (and no change) when the CPU lacks it.
bool setShiftKernel(ShiftKernel kernel);

// The number of rows the content moved up (current row y shows previous row
// y + shift), or none. With a cache, the sample planes are kept in it. Only a
// sure shift is answered (see stitcherAppendOverlapping): a match that other,
// distinct shifts equal as well is refused unless the scroll in `expected`
// picks one of them; `ambiguous` (when given) then tells such a refusal from
// finding no match at all.
std::optional<int32_t> findScrollOffset(const FrameView& previous, const FrameView& current,
                                        const SearchArea& area, StitchWorkCache* cache,
                                        StitchShiftBounds expected = {}, bool* ambiguous = nullptr);
// Score of one shift (4096 x mean absolute channel difference), or none when too
// few samples count; the plain algorithm, used by the reference search.
std::optional<uint64_t> scoreRowShift(const FrameView& previous, const FrameView& current,
                                      const SearchArea& area, int32_t shift, int32_t rowStep);

int32_t detectScrollbar(const FrameView& previous, const FrameView& current,
                        const SearchArea& area, int32_t shift);

std::vector<StitchFloatingRegion> detectFloatingRegions(const FrameView& previous,
                                                        const FrameView& current,
                                                        const SearchArea& area, int32_t shift);
// `block` holds `rows` rows of stitched pixels that are frame rows origin, origin + 1, ...
void repairFloatingRegions(uint8_t* block, int64_t rowBytes, int32_t width, int32_t rows,
                           int32_t origin, const std::vector<StitchFloatingRegion>& regions);

// One row of rowBytes bytes; the side columns hold the most frequent value of each
// channel over rows [top, bodyEnd) of `image`, the rest is zero.
std::vector<uint8_t> buildSideTemplate(const FrameView& image, int32_t top, int32_t bodyEnd,
                                       int32_t left, int32_t right);

}  // namespace vex::capture::stitch
