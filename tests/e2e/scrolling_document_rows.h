#pragma once
// The rows of a long document that is hard to stitch, as plain numbers: a
// header of noise (every row different), then, over and over, a colour
// gradient that repeats every 256 rows, a blank stretch, thin stripes every 48
// rows and a shorter blank stretch, and a closing stretch of noise. Frames
// inside the gradient or the stripes match at several shifts; only the scroll
// that was made tells which one is true. The header and the close are at least
// as long as a region and a step, so the first and the last steps have a
// single true match.

#include <cstdint>

namespace vex::test {

struct HardDocument {
  static constexpr int kHeaderRows = 400;
  static constexpr int kClosingRows = 800;
  static constexpr int kGradientRows = 900;
  // Shorter than the least overlap of two frames (64 rows): a stretch with
  // nothing on it cannot be placed by its pixels.
  static constexpr int kBlankRows = 60;
  static constexpr int kStripeRows = 700;
  static constexpr int kShortBlankRows = 40;
  static constexpr int kStripePeriod = 48;
  static constexpr int kStripeHeight = 4;
  static constexpr uint32_t kBlank = 0xf4f4f4;

  int rows = 0;

  static uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

  static uint32_t noise(int x, int row) {
    // Blocks of 6 columns: texture for the overlap search, and no two rows alike.
    uint32_t h = uint32_t(row) * 2654435761u ^ uint32_t(x / 6) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h & 0xffffff;
  }

  // 0xRRGGBB of the pixel at column x of document row `row`.
  uint32_t pixel(int x, int row) const {
    if (row < kHeaderRows || row >= rows - kClosingRows) return noise(x, row);
    constexpr int cycle = kGradientRows + kBlankRows + kStripeRows + kShortBlankRows;
    int local = (row - kHeaderRows) % cycle;
    if (local < kGradientRows) return rgb(row % 256, (row * 2) % 256, (x * 3) % 256);
    local -= kGradientRows;
    if (local < kBlankRows) return kBlank;
    local -= kBlankRows;
    if (local < kStripeRows) return local % kStripePeriod < kStripeHeight ? rgb(40, 60, 120 + x % 64) : kBlank;
    return kBlank;
  }
};

}  // namespace vex::test
