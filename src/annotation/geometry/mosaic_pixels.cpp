/*
 * Turns a seed, a pattern number and a colour mask into a list of cells, and averages blocks of
 * pixels in place. The grid fixes how many cells there are, and they all draw from one random
 * stream, so equal inputs give equal cells. The two pixelations share no state with that path;
 * both finish a block's sums before writing to it.
 */
#include "annotation/geometry/mosaic_pixels.h"

#include <algorithm>
#include <cmath>

namespace vex::annotation {

MosaicRgb mosaicPaletteColor(int index) {
  static constexpr MosaicRgb kPalette[9] = {{0, 0, 0},      {255, 46, 31},  {255, 133, 27},
                                            {255, 204, 0},  {52, 199, 89},  {30, 122, 255},
                                            {88, 86, 214},  {175, 82, 222}, {255, 255, 255}};
  // Out-of-range indices take the nearest end: -1 gives black, 12 gives white.
  return kPalette[std::clamp(index, 0, 8)];
}

uint32_t MosaicRandom::next() {
  // Zero is a fixed point of the shifts and xors below, so the stream would stay at 0 forever.
  if (state_ == 0) state_ = 0x6D2B79F5u;
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

MosaicGrid mosaicPatternGrid(float width, float height) {
  MosaicGrid grid;
  // Each call overwrites grid, so the last size tried is the one returned. The product is taken in
  // double because it could overflow an int.
  auto count = [&](float c) {
    grid.cell = c;
    grid.cols = static_cast<int>(width / c) + 2;
    grid.rows = static_cast<int>(height / c) + 2;
    return static_cast<double>(grid.cols) * grid.rows;
  };
  double n = count(11.0f);
  if (n > kMaxMosaicPatternCells) {
    // Cell count falls roughly with the square of the cell size, but the two extra columns and
    // rows do not shrink, so the estimate can miss. For 3300 x 2200, 302 * 202 = 61004 cells scale
    // the size to about 17.54, which still gives 190 * 127 = 24130; one 1% step brings 188 * 126 =
    // 23688.
    n = count(11.0f * std::sqrt(static_cast<float>(n / kMaxMosaicPatternCells)));
    while (n > kMaxMosaicPatternCells) n = count(grid.cell * 1.01f);
  }
  return grid;
}

std::vector<MosaicPatternCell> generateMosaicPatternCells(int pattern, uint32_t colorMask, uint32_t seed, float width,
                                                          float height) {
  std::vector<MosaicPatternCell> cells;
  // The negated comparisons also turn away NaN sizes.
  if (pattern < 1 || pattern > 5 || !(width > 0) || !(height > 0)) return cells;
  MosaicRandom random(seed);
  const MosaicGrid grid = mosaicPatternGrid(width, height);
  const float c = grid.cell;
  std::vector<int> allowed;
  for (int i = 0; i <= 8; ++i) {
    if (colorMask & (1u << i)) allowed.push_back(i);
  }
  cells.reserve(static_cast<size_t>(grid.rows) * grid.cols);
  for (int r = 0; r < grid.rows; ++r) {
    for (int k = 0; k < grid.cols; ++k) {
      MosaicPatternCell cell;
      // The order of the draws is part of the result: size, x shift, y shift, the extra factor of
      // pattern 5, rotation, colour. Moving, adding or dropping one changes the later cells of the
      // same seed.
      const float u1 = random.unit();
      const float size = c * (0.9f + 1.3f * u1);
      cell.w = cell.h = size;
      const float u2 = random.unit();
      const float u3 = random.unit();
      // Centres start half a cell outside the area and shift by up to 0.225 of a cell either way.
      cell.x = c * (static_cast<float>(k) - 0.5f) + (u2 - 0.5f) * c * 0.45f;
      cell.y = c * (static_cast<float>(r) - 0.5f) + (u3 - 0.5f) * c * 0.45f;
      if (pattern == 5) {
        const float u4 = random.unit();
        cell.w = cell.h = size * (0.72f + 0.62f * u4);
      } else if (pattern == 4) {
        // The sides keep the ratio 1.618 while the area stays about size * size, since 1.272
        // squared is 1.618.
        cell.w = size * 1.2720196f;
        cell.h = cell.w / 1.618034f;
      }
      cell.rotation = random.unit() * 6.2831855f;
      // With no usable bit in the mask the colour is 0 and no number is drawn.
      cell.colorIndex = allowed.empty() ? 0 : allowed[random.next() % allowed.size()];
      cells.push_back(cell);
    }
  }
  return cells;
}

uint32_t mosaicStrokeSeed(double startX, double startY, uint64_t itemCount, int64_t pattern) {
  auto truncate_word = [](double v) -> uint32_t {
    if (!std::isfinite(v)) return 0;
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined.
    v = std::clamp(std::trunc(v), -2147483648.0, 2147483647.0);
    return static_cast<uint32_t>(static_cast<int32_t>(v));
  };
  const uint32_t words[4] = {truncate_word(startX), truncate_word(startY), static_cast<uint32_t>(itemCount),
                             static_cast<uint32_t>(pattern)};
  uint32_t h = 0x811C9DC5u;
  for (uint32_t word : words) h = (h ^ word) * 16777619u;
  return h <= 1 ? 1u : h;
}

void pixelateCells(uint8_t* pixels, int width, int height, int bytesPerRow, int cellWidth, int cellHeight) {
  if (!pixels || width < 1 || height < 1) return;
  cellWidth = std::max(cellWidth, 1);
  cellHeight = std::max(cellHeight, 1);
  for (int y0 = 0; y0 < height; y0 += cellHeight) {
    const int y1 = std::min(y0 + cellHeight, height);
    for (int x0 = 0; x0 < width; x0 += cellWidth) {
      const int x1 = std::min(x0 + cellWidth, width);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * bytesPerRow;
        for (int x = x0; x < x1; ++x) {
          for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
        }
      }
      // Cells at the right and bottom edges are cut, so the divisor is their real pixel count:
      // width 10 with cells of 4 ends in a column 2 wide.
      const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
      uint8_t avg[4];
      for (int c = 0; c < 4; ++c) avg[c] = static_cast<uint8_t>(sum[c] / n);
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * bytesPerRow;
        for (int x = x0; x < x1; ++x) std::copy(avg, avg + 4, row + x * 4);
      }
    }
  }
}

void pixelateMaskedBlocks(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* mask,
                          int maskBytesPerRow, int bx, int by, const uint8_t* source, int sourceBytesPerRow) {
  if (!pixels || !mask || width < 1 || height < 1) return;
  // Reading from the buffer being written works because blocks do not overlap and each is summed
  // before it changes.
  if (!source) {
    source = pixels;
    sourceBytesPerRow = bytesPerRow;
  }
  bx = std::max(bx, 1);
  by = std::max(by, 1);
  for (int y0 = 0; y0 < height; y0 += by) {
    const int y1 = std::min(y0 + by, height);
    for (int x0 = 0; x0 < width; x0 += bx) {
      const int x1 = std::min(x0 + bx, width);
      bool covered = false;
      for (int y = y0; y < y1 && !covered; ++y) {
        const uint8_t* mrow = mask + static_cast<size_t>(y) * maskBytesPerRow;
        for (int x = x0; x < x1; ++x) {
          if (mrow[x]) {
            covered = true;
            break;
          }
        }
      }
      // One nonzero mask byte is enough to have the block averaged; untouched blocks skip that
      // work.
      if (!covered) continue;
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * sourceBytesPerRow;
        for (int x = x0; x < x1; ++x) {
          for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
        }
      }
      const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
      uint32_t avg[4];
      for (int c = 0; c < 4; ++c) avg[c] = static_cast<uint32_t>(sum[c] / n);
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * bytesPerRow;
        const uint8_t* mrow = mask + static_cast<size_t>(y) * maskBytesPerRow;
        for (int x = x0; x < x1; ++x) {
          const uint32_t m = mrow[x];
          if (!m) continue;
          for (int c = 0; c < 4; ++c) {
            // Adding 127 rounds to nearest: average 200 over 100 at mask 128 gives 38427 / 255 =
            // 150. Mask 255 gives the average exactly.
            row[x * 4 + c] = static_cast<uint8_t>((avg[c] * m + row[x * 4 + c] * (255 - m) + 127) / 255);
          }
        }
      }
    }
  }
}

}  // namespace vex::annotation
