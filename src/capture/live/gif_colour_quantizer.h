#pragma once
// Reduces an RGB frame to a colour map of at most `maxColours` entries: a
// median cut over a 5-5-5 histogram of the frame's pixels (each entry the
// mean of the pixels it stands for, so flat colours keep their exact value),
// then a lookup table from every used histogram cell to its nearest entry.
// A few milliseconds for a 1280 x 720 frame; plain C++.

#include <cstdint>
#include <vector>

namespace vex::capture {

struct ColourReduction {
  std::vector<uint8_t> palette;  // rgb triples
  int colourCount = 0;
};

// rgb: one packed 0x00RRGGBB per pixel; skip: pixels to leave out (may be
// empty). indices receives one palette index per pixel (skipped pixels get
// 0). maxColours is clamped to 1..256.
ColourReduction reduceColours(const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& skip, int maxColours,
                              std::vector<uint8_t>& indices);

}  // namespace vex::capture
