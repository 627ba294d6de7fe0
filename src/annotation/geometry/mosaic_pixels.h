#pragma once
// Pixel maths of mosaics (standard C++ only): the seeded pattern-cell
// generator and the two pixelations (the preview's cells and the output's
// masked blocks). Buffers are four 8-bit channels per pixel, top row first.

#include <cstdint>
#include <vector>

namespace vex::annotation {

struct MosaicPatternCell {
  float x = 0, y = 0;  // centre relative to the pattern area's minimum corner (points)
  float w = 0, h = 0;
  float rotation = 0;
  int colorIndex = 0;
};

inline constexpr int kMaxMosaicPatternCells = 24000;

struct MosaicRgb {
  uint8_t r, g, b;
};
// Colour index 0..8 (black, red, orange, yellow, green, blue, indigo, purple, white).
MosaicRgb mosaicPaletteColor(int index);
inline constexpr MosaicRgb kMosaicGroundColor{30, 122, 255};

// The 32-bit xorshift generator of pattern mosaics.
class MosaicRandom {
 public:
  explicit MosaicRandom(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  uint32_t next();
  float unit() { return static_cast<float>(next() & 0xFFFFFF) / 16777216.0f; }

 private:
  uint32_t state_;
};

struct MosaicGrid {
  float cell = 11.0f;
  int cols = 0, rows = 0;
};
MosaicGrid mosaicPatternGrid(float width, float height);

std::vector<MosaicPatternCell> generateMosaicPatternCells(int pattern, uint32_t colorMask, uint32_t seed, float width,
                                                          float height);

// The editor's seed of a mosaic stroke: FNV-1a over four 32-bit words; 0 and 1 become 1.
uint32_t mosaicStrokeSeed(double startX, double startY, uint64_t itemCount, int64_t pattern);

// Preview: every cell of cw x ch pixels (from the top-left, cut at the edges)
// becomes the truncated average of each channel.
void pixelateCells(uint8_t* pixels, int width, int height, int bytesPerRow, int cellWidth, int cellHeight);

// Output: blocks of bx x by pixels that the coverage mask reaches are averaged
// over all their pixels, then blended into covered pixels by the mask value.
// The averages come from `source` (same size and layout, `sourceBytesPerRow`)
// when given, else from `pixels` themselves.
void pixelateMaskedBlocks(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* mask,
                          int maskBytesPerRow, int blockWidth, int blockHeight, const uint8_t* source = nullptr,
                          int sourceBytesPerRow = 0);

}  // namespace vex::annotation
