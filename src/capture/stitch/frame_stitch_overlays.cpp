// What lies over the scrolled content and must not repeat down the long image:
// the scrollbar strip and elements floating over the page (a chat button, a
// "back to top" arrow).

#include <algorithm>
#include <vector>

#include "capture/stitch/frame_stitch_analysis.h"

namespace vex::capture::stitch {

// Returns the strip's width measured from the frame's right edge, or 0. Content that moved up by
// `shift` matches the previous frame `shift` rows lower; columns near the right edge that fail
// this far more often than the middle of the area are taken as the strip, then its rows are
// checked for a thumb.
int32_t detectScrollbar(const FrameView& previous, const FrameView& current,
                        const SearchArea& area, int32_t shift) {
  const int32_t t = area.top, bodyEnd = area.end, l = area.left, r = area.right;
  if (shift <= 0 || bodyEnd - shift - t < 30 || r - l < 32) return 0;
  const int32_t width = previous.width;
  // A width of 1280 allows 80 columns, 320 allows 24 and 1920 allows 96.
  const int32_t widest = std::clamp(width / 16, 24, 96);
  const int32_t firstAllowed = std::max(width - widest, 0);
  const int32_t compareEnd = bodyEnd - shift;

  // How much the content itself mismatches, measured in the middle of the area.
  const int32_t refStart = l + (r - l) / 4;
  // Capped so that the reference columns never reach into the columns where a strip may lie.
  const int32_t refEnd = std::min(refStart + (r - l) / 2, firstAllowed);
  // Also guarantees at least one reference column, so the division below has a nonzero count.
  if (refEnd - refStart <= 7) return 0;
  int64_t refSum = 0, refCount = 0;
  for (int32_t c = refStart; c < refEnd; c += 8, ++refCount) {
    refSum += columnMismatchPercent(previous, current, t, compareEnd, shift, c);
  }
  // An average content mismatch of 10 percent gives a threshold of 18; anything up to 4 gives 12.
  const double threshold = std::max(12.0, 8.0 + double(refSum) / double(refCount));

  // -1 marks a column not yet measured; percentages are never negative. The cache pays off again
  // when the strip's mismatches are summed at the end.
  std::vector<int> mismatch(size_t(width), -1);
  auto mismatchAt = [&](int32_t c) {
    if (mismatch[size_t(c)] < 0) {
      mismatch[size_t(c)] = columnMismatchPercent(previous, current, t, compareEnd, shift, c);
    }
    return mismatch[size_t(c)];
  };
  // Steps over matching columns to the right of the strip, such as a margin beside the thumb.
  int32_t c = r - 1;
  while (c >= firstAllowed && mismatchAt(c) < threshold) --c;
  if (c < firstAllowed) return 0;
  const int32_t last = c;
  int32_t start = last;
  for (c = last - 1; c >= firstAllowed; --c) {
    const int m = mismatchAt(c);
    if (m >= threshold) {
      start = c;
      continue;
    }
    if (2.0 * m >= threshold) start = c;  // a half-matching edge column of the thumb
    break;
  }
  // Counts from the frame edge, so matching columns right of `last` are included: width 1280 and
  // start 1268 give 12.
  const int32_t result = width - start;
  if (result <= 3 || result > widest) return 0;

  // A thumb is a run of plain rows that moved differently from the content.
  const int32_t stripWidth = last - start + 1;
  // Strips of four or more columns leave out their two border columns here, as blended edges would
  // make a plain row look uneven.
  const int32_t inner0 = stripWidth > 3 ? start + 1 : start;
  const int32_t inner1 = stripWidth > 3 ? last - 1 : last;
  int32_t run = 0, longest = 0;
  for (int32_t y = t; y < bodyEnd; ++y) {
    uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int32_t x = inner0; x <= inner1; ++x) {
      const uint8_t* p = current.at(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        lo[ch] = std::min(lo[ch], p[ch]);
        hi[ch] = std::max(hi[ch], p[ch]);
      }
    }
    const bool uniform = hi[0] - lo[0] < 97 && hi[1] - lo[1] < 97 && hi[2] - lo[2] < 97;
    bool mismatching = false;
    // The last `shift` rows have no partner in the area, so they end a run.
    if (uniform && y + shift < bodyEnd) {
      int32_t differing = 0;
      for (int32_t x = start; x <= last; ++x) {
        if (!pixelsNear(current.at(x, y), previous.at(x, y + shift))) ++differing;
      }
      mismatching = differing * 2 >= stripWidth;
    }
    run = uniform && mismatching ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  int64_t stripSum = 0;
  for (int32_t x = start; x <= last; ++x) stripSum += mismatchAt(x);
  const bool mostlyMoving = stripSum >= 40 * int64_t(stripWidth);
  // In an area 800 rows high the run must be 8 to 600 rows long.
  const bool thumbRun = longest > 7 && int64_t(longest) * 4 <= 3 * int64_t(bodyEnd - t);
  return mostlyMoving || thumbRun ? result : 0;
}

// Sorts 8 x 8 cells by whether their edges stayed in place, joins neighbouring cells into groups
// and returns each group's padded box in frame coordinates, with x1 and y1 exclusive.
std::vector<StitchFloatingRegion> detectFloatingRegions(const FrameView& previous,
                                                        const FrameView& current,
                                                        const SearchArea& area, int32_t shift) {
  const int32_t t = area.top, bodyEnd = area.end, l = area.left, r = area.right;
  std::vector<StitchFloatingRegion> regions;
  if (r - l <= 47 || bodyEnd - t <= 31) return regions;
  const int32_t cellColumns = (r - l) / 8, cellRows = (bodyEnd - t) / 8;
  // 0: moving content, 1: static, 2: static and floating over moved content.
  std::vector<uint8_t> kind(size_t(cellColumns) * size_t(cellRows), 0);
  for (int32_t cy = 0; cy < cellRows; ++cy) {
    for (int32_t cx = 0; cx < cellColumns; ++cx) {
      int stillEdges = 0, overMoved = 0;
      for (int32_t y = t + cy * 8; y < t + cy * 8 + 8; ++y) {
        for (int32_t x = l + cx * 8; x < l + cx * 8 + 8; ++x) {
          const uint8_t* a = previous.at(x, y);
          const uint8_t* b = current.at(x, y);
          if (!pixelsNear(a, b)) continue;
          // Flat pixels match in place even when the content scrolled, so only edges are evidence
          // of standing still.
          if (!isEdgePixel(previous, x, y) && !isEdgePixel(current, x, y)) continue;
          ++stillEdges;
          // Had this pixel scrolled, it would match the previous frame `shift` rows lower; a
          // difference there shows it floats over moved content.
          if (y + shift < bodyEnd && !pixelsNear(b, previous.at(x, y + shift))) ++overMoved;
        }
      }
      // Of 64 pixels, 12 still edges with 5 over moved content give 2; with only 3 they give 1.
      if (stillEdges > 9) kind[size_t(cy) * cellColumns + cx] = overMoved > 3 ? 2 : 1;
    }
  }

  std::vector<uint8_t> visited(kind.size(), 0);
  std::vector<int32_t> stack;
  for (int32_t start = 0; start < int32_t(kind.size()); ++start) {
    // Only a kind 2 cell starts a group, but the fill below also takes in kind 1 cells, so static
    // parts of an element join it while static cells on their own yield nothing.
    if (kind[size_t(start)] != 2 || visited[size_t(start)]) continue;
    int32_t minX = cellColumns, minY = cellRows, maxX = -1, maxY = -1;
    visited[size_t(start)] = 1;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int32_t cell = stack.back();
      stack.pop_back();
      const int32_t cx = cell % cellColumns, cy = cell / cellColumns;
      minX = std::min(minX, cx);
      maxX = std::max(maxX, cx);
      minY = std::min(minY, cy);
      maxY = std::max(maxY, cy);
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= cellColumns || ny >= cellRows) continue;
          const size_t n = size_t(ny) * cellColumns + nx;
          if (kind[n] == 0 || visited[n]) continue;
          // Marked when pushed, not when popped, so no cell is stacked twice.
          visited[n] = 1;
          stack.push_back(int32_t(n));
        }
      }
    }
    // Adds one cell on each side: with l = 0, cells 5 to 7 cover columns 40 to 63 and the box
    // becomes 32 to 72.
    const StitchFloatingRegion region{l + 8 * (minX - 1), t + 8 * (minY - 1), l + 8 * (maxX + 2),
                                      t + 8 * (maxY + 2)};
    const int64_t w = region.x1 - region.x0, h = region.y1 - region.y0;
    // The padded box must lie strictly inside the area and stay within 70 percent of its width and
    // 40 percent of its height, so large static parts are not taken for floating elements.
    if (region.x0 > l && region.y0 > t && region.x1 < r && region.y1 < bodyEnd && w >= 24 &&
        h >= 16 && w * 100 <= 70 * int64_t(r - l) && h * 100 <= 40 * int64_t(bodyEnd - t)) {
      regions.push_back(region);
    }
  }
  return regions;
}

// Paints over each region in place, row by row, with one colour taken from the pixels beside it.
// Regions are handled in order, so a later one may sample pixels an earlier one has painted.
void repairFloatingRegions(uint8_t* block, int64_t rowBytes, int32_t width, int32_t rows,
                           int32_t origin, const std::vector<StitchFloatingRegion>& regions) {
  std::vector<uint8_t> values[4];
  for (const StitchFloatingRegion& region : regions) {
    const int32_t x0 = std::clamp(region.x0, 0, width), x1 = std::clamp(region.x1, x0, width);
    // Turns frame rows into block rows and clips them: y0 = 100 with origin 90 starts at row 10. A
    // region outside the block leaves an empty loop.
    const int32_t first = std::max(region.y0 - origin, 0);
    const int32_t end = std::min(region.y1 - origin, rows);
    for (int32_t j = first; j < end; ++j) {
      uint8_t* row = block + j * rowBytes;
      for (auto& v : values) v.clear();
      auto gather = [&](int32_t from, int32_t to) {
        for (int32_t x = from; x < to; ++x) {
          for (int c = 0; c < 4; ++c) values[c].push_back(row[size_t(x) * 4 + c]);
        }
      };
      // Up to 12 pixels from each side; the max keeps the start at 0 when x0 is below 12.
      gather(std::max(x0, 12) - 12, x0);
      gather(x1, std::min(x1 + 12, width));
      // A region as wide as the block has no neighbours, so its row stays as it is.
      if (values[0].empty()) continue;
      uint8_t median[4];
      for (int c = 0; c < 4; ++c) {
        // With 24 samples this is the 13th smallest. Channels are taken separately, so the colour
        // may match no single neighbour.
        auto mid = values[c].begin() + values[c].size() / 2;
        std::nth_element(values[c].begin(), mid, values[c].end());
        median[c] = *mid;
      }
      for (int32_t x = x0; x < x1; ++x) std::copy(median, median + 4, row + size_t(x) * 4);
    }
  }
}

}  // namespace vex::capture::stitch
