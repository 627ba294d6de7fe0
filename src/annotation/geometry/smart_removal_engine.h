#pragma once
// Smart removal: fills a hole in an image from its surroundings. A plain
// engine on byte buffers (four 8-bit channels per pixel, top row first): a
// flat-background fast path, then a fill from the few plain colours around
// the hole (text on a page beside a bar or an edge), else a ring-by-ring
// patch search from the outside in, then a few smoothing passes over the
// filled pixels.

#include <cstdint>
#include <vector>

#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

struct SmartRemovalParameters {
  int searchRadius = 96;
  int patchRadius = 1;
  int smoothingPasses = 3;
  int ringWidth = 16;
  int flatTolerance = 18;
  int dominancePercent = 70;
  int64_t maxWorkPixels = 16777216;
  int64_t maxMaskPixels = 262144;
};

enum SmartRemovalResult : int {
  kSmartRemovalFilled = 0,
  kSmartRemovalInvalidInput = 1,
  kSmartRemovalEmptyHole = 2,
  kSmartRemovalNoSurroundings = 3,
  kSmartRemovalTooLarge = 4,
};

// A box of the image (pixels) and one byte per box pixel, 1 inside the hole.
struct RemovalMask {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<uint8_t> bytes;
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Round brush of radius r (pixels) along the points (bitmap pixels, top row 0).
RemovalMask rasterizeRemovalMask(int imageWidth, int imageHeight, const std::vector<PathPoint>& points, double radius);
void rasterizeCapsule(RemovalMask& mask, PathPoint a, PathPoint b, double radiusSquared);

// The part of the image a removal reads: the hole's box grown by the search
// margin, cut to the image. Nothing outside it changes the fill.
struct RemovalWorkingArea {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};
RemovalWorkingArea removalWorkingArea(int imageWidth, int imageHeight, const RemovalMask& mask,
                                      const SmartRemovalParameters& parameters);

// `swapRedBlue` reads pixels stored B, G, R, A: the working copy is put in R, G, B, A
// order, so comparisons and histogram ties are those of an RGBA image.
int inpaintMaskedRegion(uint8_t* pixels, int width, int height, int bytesPerRow, const RemovalMask& mask,
                        const SmartRemovalParameters& parameters, bool swapRedBlue = false);
int inpaintByPatchSearch(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* hole,
                         const SmartRemovalParameters& parameters);
// One plain background around the hole: the hole takes its colour. False as
// well when a second plain colour of the ring meets the hole (a panel the box
// reaches into), which fillFromSurroundingBackgrounds continues instead.
bool fillFlatBackground(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* hole,
                        const SmartRemovalParameters& parameters);
// For a ring of at most a few plain colours: each hole pixel takes the colour
// that runs through it from the border (seen on both sides of a row or a
// column), so a bar beside the hole never spreads into it. NO when the ring
// is not made of a few plain colours or a pixel sees none of them.
bool fillFromSurroundingBackgrounds(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* hole,
                                    const SmartRemovalParameters& parameters);
// A page of text: one colour holds most of the ring around the hole, and the
// rest is ink within a few pixels of it (glyphs of the rows above and below,
// thin lines), no panel or picture. The hole takes the page's colour. NO
// otherwise.
bool fillPageUnderText(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* hole,
                       const SmartRemovalParameters& parameters);
// After a plain fill: a straight line (a border, a grid line) that meets the
// hole on two opposite sides, in the same column or row and the same colour,
// and runs straight away from it on both, is continued across the hole. Ink
// that meets the hole from one side only stays out of it.
void continueStraightLines(uint8_t* pixels, int width, int height, int bytesPerRow, const uint8_t* hole,
                           const SmartRemovalParameters& parameters);

}  // namespace vex::annotation
