// Pixel tests, fixed bands and static side columns of the frame stitcher.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "capture/stitch/frame_stitch_analysis.h"

namespace vex::capture::stitch {

bool isEdgePixel(const FrameView& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.at(x, y);
  // A neighbour outside the image is the pixel itself, which never differs.
  if (x > 0 && sumDifference(p, p - 4) > 23) return true;
  if (x + 1 < frame.width && sumDifference(p, p + 4) > 23) return true;
  if (y > 0 && sumDifference(p, p - frame.rowBytes) > 23) return true;
  if (y + 1 < frame.rows && sumDifference(p, p + frame.rowBytes) > 23) return true;
  return false;
}

bool rowHasTexture(const FrameView& frame, int32_t row) {
  const int32_t aboveRow = row > 0 ? row - 1 : (frame.rows >= 2 ? 1 : 0);
  const uint8_t* line = frame.at(0, row);
  const uint8_t* above = frame.at(0, aboveRow);
  int textured = 0;
  for (int64_t x = 0; x < frame.width; x += 8) {
    const int64_t leftX = x > 0 ? x - 1 : (frame.width > 1 ? 1 : 0);
    if (pixelIsTextured(line + x * 4, line + leftX * 4, above + x * 4) && ++textured >= 3) {
      return true;
    }
  }
  return false;
}

SampleCount countMatchingSamples(const uint8_t* a, const uint8_t* b, int64_t rowBytes,
                                 int32_t width, int32_t rows) {
  SampleCount count;
  for (int64_t y = 0; y < rows; y += 4) {
    const uint8_t* ra = a + y * rowBytes;
    const uint8_t* rb = b + y * rowBytes;
    for (int64_t x = 0; x < width; x += 16) {
      ++count.samples;
      if (pixelsNear(ra + x * 4, rb + x * 4)) ++count.near;
    }
  }
  return count;
}

int columnMismatchPercent(const FrameView& previous, const FrameView& current, int32_t firstRow,
                          int32_t endRow, int32_t shift, int32_t column) {
  int64_t rows = 0, mismatches = 0;
  for (int32_t r = firstRow; r < endRow; r += 4, ++rows) {
    if (!pixelsNear(current.at(column, r), previous.at(column, r + shift))) ++mismatches;
  }
  return rows > 0 ? int(mismatches * 100 / rows) : 0;
}

namespace {

bool texturedAt(const FrameView& frame, int32_t x, int32_t y) {
  const int32_t leftX = x > 0 ? x - 1 : (frame.width > 1 ? 1 : 0);
  const int32_t aboveY = y > 0 ? y - 1 : y;
  return pixelIsTextured(frame.at(x, y), frame.at(leftX, y), frame.at(x, aboveY));
}

bool bandBlockIsStatic(const ColumnBandStats& s) {
  return s.samples > 0 && s.inPlaceMatches * 100 >= 96 * s.samples &&
         (s.texturedSamples <= 3 || s.texturedMatches * 100 >= 90 * s.texturedSamples);
}

}  // namespace

ColumnBandStats columnBandStats(const FrameView& previous, const FrameView& current,
                                int32_t firstRow, int32_t endRow, int32_t c0, int32_t c1) {
  ColumnBandStats stats;
  for (int32_t y = firstRow; y < endRow; y += 4) {
    for (int32_t x = c0; x < c1; x += 2) {
      ++stats.samples;
      const bool match = pixelsNear(previous.at(x, y), current.at(x, y));
      if (match) ++stats.inPlaceMatches;
      if (texturedAt(previous, x, y) || texturedAt(current, x, y)) {
        ++stats.texturedSamples;
        if (match) ++stats.texturedMatches;
      }
    }
  }
  return stats;
}

namespace {

// Previous row `previousRow` against current row `currentRow`, every 8th
// pixel; it gives up once too many samples differed.
bool rowPairMatches(const FrameView& previous, int32_t previousRow, const FrameView& current,
                    int32_t currentRow, int percent) {
  const uint8_t* a = previous.at(0, previousRow);
  const uint8_t* b = current.at(0, currentRow);
  const int64_t samples = (int64_t(previous.width) + 7) / 8;
  // near x 100 >= percent x samples, so at most this many may differ.
  const int64_t allowed = samples - (int64_t(percent) * samples + 99) / 100;
  int64_t differ = 0;
  for (int64_t x = 0; x < previous.width; x += 8) {
    if (!pixelsNear(a + x * 4, b + x * 4) && ++differ > allowed) return false;
  }
  return true;
}

// A header or footer of `count` rows counts with at least 8 rows; between
// overlapping frames a little texture too, as blank rows could equally be
// content that did not scroll.
int32_t acceptedBand(int32_t count, int32_t texturedRows, int percent) {
  return count >= 8 && (percent < 99 || texturedRows >= 2) ? count : 0;
}

}  // namespace

bool rowsMatch(const FrameView& previous, const FrameView& current, int32_t row, int percent) {
  return rowPairMatches(previous, row, current, row, percent);
}

FixedBands detectFixedBands(const FrameView& previous, const FrameView& current, int percent) {
  FixedBands bands = inPlaceBands(previous, current, percent);
  if (previous.rows - bands.top - bands.bottom <= 30) bands = {};
  return bands;
}

FixedBands inPlaceBands(const FrameView& previous, const FrameView& current, int percent) {
  const int32_t rows = previous.rows;
  int32_t count = 0, textured = 0;
  while (count < rows && rowsMatch(previous, current, count, percent)) {
    if (rowHasTexture(previous, count)) ++textured;
    ++count;
  }
  FixedBands bands;
  bands.top = acceptedBand(count, textured, percent);
  count = 0;
  textured = 0;
  while (count < rows - bands.top && rowsMatch(previous, current, rows - 1 - count, percent)) {
    if (rowHasTexture(previous, rows - 1 - count)) ++textured;
    ++count;
  }
  bands.bottom = acceptedBand(count, textured, percent);
  return bands;
}

FixedBands confirmFixedBands(const FrameView& previous, const FrameView& current, FixedBands bands,
                             const std::vector<int32_t>& shifts, int percent) {
  const int32_t rows = previous.rows;
  // Header row y moved with the content when it shows the previous frame's
  // row y + s for one of the shifts; footer row y when the previous frame's
  // row y is current row y - s (a partner in the other band or outside the
  // frame tells nothing). A band ends before its first row, from the edge,
  // that moved.
  const int32_t contentEnd = rows - bands.bottom;
  const auto trim = [&](int32_t count, auto partnerOf) {
    for (int32_t i = 0; i < count; ++i) {
      for (const int32_t s : shifts) {
        const auto pair = partnerOf(i, s);
        if (pair && rowPairMatches(previous, pair->first, current, pair->second, percent)) return i;
      }
    }
    return count;
  };
  using Pair = std::optional<std::pair<int32_t, int32_t>>;  // previous row, current row
  const int32_t top = trim(bands.top, [&](int32_t y, int32_t s) -> Pair {
    if (s < 1 || y + s >= contentEnd) return std::nullopt;
    return std::pair{y + s, y};
  });
  const int32_t bottom = trim(bands.bottom, [&](int32_t i, int32_t s) -> Pair {
    const int32_t y = rows - 1 - i;
    if (s < 1 || y - s < bands.top) return std::nullopt;
    return std::pair{y, y - s};
  });
  int32_t textured = 0;
  for (int32_t y = 0; y < top; ++y) textured += rowHasTexture(previous, y) ? 1 : 0;
  FixedBands confirmed;
  confirmed.top = acceptedBand(top, textured, percent);
  textured = 0;
  for (int32_t i = 0; i < bottom; ++i) textured += rowHasTexture(previous, rows - 1 - i) ? 1 : 0;
  confirmed.bottom = acceptedBand(bottom, textured, percent);
  if (rows - confirmed.top - confirmed.bottom <= 30) confirmed = {};
  return confirmed;
}

int32_t staticSideBandWidth(const FrameView& previous, const FrameView& current,
                            int32_t firstRow, int32_t endRow, bool fromLeft) {
  const int32_t width = previous.width;
  const int32_t limit = 2 * width / 5;
  int32_t accepted = 0;
  int64_t textured = 0, texturedMatches = 0;
  auto take = [&](int32_t columns) {
    const int32_t c0 = fromLeft ? accepted : width - accepted - columns;
    const ColumnBandStats s =
        columnBandStats(previous, current, firstRow, endRow, c0, c0 + columns);
    if (!bandBlockIsStatic(s)) return false;
    textured += s.texturedSamples;
    texturedMatches += s.texturedMatches;
    accepted += columns;
    return true;
  };
  // Past the limit the band can only be rejected, so the search stops there.
  while (accepted + 4 <= width && accepted < limit && take(4)) {
  }
  if (accepted >= limit) return 0;
  for (int i = 0; i < 3 && accepted < width && take(1); ++i) {
  }
  if (texturedMatches * 100 >= 95 * textured && accepted < limit && accepted > 11 &&
      textured > 11) {
    return accepted;
  }
  return 0;
}

namespace {

int colourBin(const uint8_t* p) { return (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4); }

// Strips of one colour at the right edge (a scrollbar track, a plain margin) that
// scroll with tiny differences still count as a band.
bool colourStripIsStatic(const FrameView& previous, const FrameView& current, int32_t top,
                         int32_t bodyEnd, int32_t c0, int32_t c1) {
  std::array<uint32_t, 4096> histA{}, histB{};
  int64_t samples = 0, matches = 0;
  for (int32_t y = top; y < bodyEnd; y += 4) {
    for (int32_t x = c0; x < c1; x += 2) {
      const uint8_t* a = previous.at(x, y);
      const uint8_t* b = current.at(x, y);
      ++samples;
      if (pixelsNear(a, b)) ++matches;
      ++histA[colourBin(a)];
      ++histB[colourBin(b)];
    }
  }
  if (samples == 0) return false;
  if (matches * 100 >= 90 * samples) return true;
  // The most frequent bin, ties to the lowest.
  auto mode = [](const std::array<uint32_t, 4096>& h) {
    return int(std::max_element(h.begin(), h.end()) - h.begin());
  };
  const int binA = mode(histA), binB = mode(histB);
  if (histA[binA] * int64_t(100) < 52 * samples || histB[binB] * int64_t(100) < 52 * samples) {
    return false;
  }
  int channelsDiffering = 0, largestStep = 0;
  for (int shift : {8, 4, 0}) {
    const int d = std::abs(((binA >> shift) & 15) - ((binB >> shift) & 15));
    if (d > 0) ++channelsDiffering;
    largestStep = std::max(largestStep, d);
  }
  return channelsDiffering <= 1 && largestStep <= 1;
}

}  // namespace

SideColumns detectSideColumns(const FrameView& previous, const FrameView& current, int32_t top,
                              int32_t bodyEnd) {
  if (bodyEnd - top < 30) return {};
  const int32_t width = previous.width;
  SideColumns columns;
  columns.left = staticSideBandWidth(previous, current, top, bodyEnd, true);
  const int32_t staticRight = staticSideBandWidth(previous, current, top, bodyEnd, false);

  const int32_t maxColumns = std::clamp(width / 64, 8, 24);
  int32_t consumed = 0, accepted = 0, skipped = 0;
  while (consumed + 4 <= maxColumns && consumed + 4 <= width) {
    const int32_t c1 = width - consumed;
    if (colourStripIsStatic(previous, current, top, bodyEnd, c1 - 4, c1)) {
      accepted += 4;
    } else if (consumed == 0) {
      skipped = 4;  // a one-strip border at the very edge is stepped over once
    } else {
      break;
    }
    consumed += 4;
  }
  const int32_t stripRight = accepted < 4 ? 0 : accepted + skipped;
  columns.right = std::max(staticRight, stripRight);
  if (width - columns.left - columns.right <= 31) return {};
  return columns;
}

namespace {

// Columns [c0, c1) of the current frame against the previous frame's pixels
// `shift` rows lower (what the content shows once it moved up by `shift`), over
// every 4th row and every 2nd column, with the thresholds of a static band.
bool columnsMatchScrolled(const FrameView& previous, const FrameView& current, int32_t top,
                          int32_t bodyEnd, int32_t c0, int32_t c1, int32_t shift) {
  ColumnBandStats s;
  for (int32_t y = top; y + shift < bodyEnd; y += 4) {
    for (int32_t x = c0; x < c1; x += 2) {
      ++s.samples;
      const bool match = pixelsNear(previous.at(x, y + shift), current.at(x, y));
      if (match) ++s.inPlaceMatches;
      if (texturedAt(previous, x, y + shift) || texturedAt(current, x, y)) {
        ++s.texturedSamples;
        if (match) ++s.texturedMatches;
      }
    }
  }
  return s.samples > 0 && s.inPlaceMatches * 100 >= 96 * s.samples &&
         (s.texturedSamples <= 3 || s.texturedMatches * 100 >= 95 * s.texturedSamples);
}

// The band's width once the columns at its inner edge that read as scrolled
// content are given back, 4 at a time.
int32_t staticPartOfBand(const FrameView& previous, const FrameView& current, int32_t top,
                         int32_t bodyEnd, int32_t band, bool fromLeft, int32_t shift) {
  const int32_t width = previous.width;
  while (band > 0) {
    const int32_t columns = band % 4 ? band % 4 : 4;
    const int32_t c0 = fromLeft ? band - columns : width - band;
    if (!columnsMatchScrolled(previous, current, top, bodyEnd, c0, c0 + columns, shift)) break;
    band -= columns;
  }
  return band > 11 ? band : 0;
}

}  // namespace

SideColumns keepOnlyStaticSideColumns(const FrameView& previous, const FrameView& current,
                                      int32_t top, int32_t bodyEnd, SideColumns columns,
                                      int32_t shift) {
  if (shift < 1) return columns;
  columns.left = staticPartOfBand(previous, current, top, bodyEnd, columns.left, true, shift);
  columns.right = staticPartOfBand(previous, current, top, bodyEnd, columns.right, false, shift);
  return columns;
}

std::vector<uint8_t> buildSideTemplate(const FrameView& image, int32_t top, int32_t bodyEnd,
                                       int32_t left, int32_t right) {
  std::vector<uint8_t> row(size_t(image.rowBytes), 0);
  auto fill = [&](int32_t x) {
    std::array<uint32_t, 256> hist[4]{};
    for (int32_t y = top; y < bodyEnd; ++y) {
      const uint8_t* p = image.at(x, y);
      for (int c = 0; c < 4; ++c) ++hist[c][p[c]];
    }
    for (int c = 0; c < 4; ++c) {
      row[size_t(x) * 4 + c] = uint8_t(std::max_element(hist[c].begin(), hist[c].end()) -
                                       hist[c].begin());
    }
  };
  for (int32_t x = 0; x < std::min(left, image.width); ++x) fill(x);
  for (int32_t x = std::max(image.width - right, 0); x < image.width; ++x) fill(x);
  return row;
}

}  // namespace vex::capture::stitch
