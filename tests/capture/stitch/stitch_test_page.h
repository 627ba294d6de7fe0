#pragma once
// Synthetic scrolling captures: a tall page of seeded random "text" lines and
// picture blocks on a grainy background (never repeating, never a bare
// gradient), seen through a window with a fixed header and footer, a static side
// column, a scrollbar and an element floating over the content.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vex::capture::testing {

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

inline void putPixel(uint8_t* p, uint32_t r, uint32_t g, uint32_t b) {
  p[0] = uint8_t(r);
  p[1] = uint8_t(g);
  p[2] = uint8_t(b);
  p[3] = 255;
}

// Grain of +-32 per channel: two unrelated pixels are almost never "near".
inline void grainy(uint8_t* p, uint32_t seed, uint32_t x, uint32_t y, int base) {
  const uint32_t h = mix(seed, x, y);
  auto ch = [&](int shift) { return uint32_t(std::clamp(base + int((h >> shift) & 63) - 32, 0, 255)); };
  putPixel(p, ch(0), ch(8), ch(16));
}

// One row of the page: lines of 18 rows, 13 of them glyph rows with words of
// dark glyph cells; every 7th line is a picture block of random colour tiles.
inline void pageRow(uint8_t* out, int32_t width, uint32_t seed, int32_t y) {
  const int32_t line = y / 18, inLine = y % 18;
  const bool picture = mix(seed, 7, uint32_t(line)) % 7 == 0;
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* p = out + size_t(x) * 4;
    if (picture) {
      const uint32_t tile = mix(seed + 1, uint32_t(x / 12), uint32_t(line * 3 + inLine / 6));
      const uint32_t n = mix(seed + 2, uint32_t(x), uint32_t(y));
      putPixel(p, (tile & 255) ^ (n & 15), ((tile >> 8) & 255) ^ ((n >> 4) & 15),
               ((tile >> 16) & 255) ^ ((n >> 8) & 15));
      continue;
    }
    const uint32_t word = mix(seed + 3, uint32_t(line), uint32_t(x / 40));
    const bool inWord = inLine < 13 && (x % 40) < int32_t(12 + word % 26);
    const bool glyph = inWord && mix(seed + 4, uint32_t(x / 3), uint32_t(y / 3)) % 3 != 0;
    grainy(p, seed + 5, uint32_t(x), uint32_t(y), glyph ? 60 + int(word % 40) : 200);
  }
}

struct WindowLayout {
  int32_t width = 320;
  int32_t rows = 240;
  int32_t header = 20;
  int32_t footer = 16;
  int32_t sideColumn = 24;  // static column at the left of the body
  int32_t scrollbar = 12;   // track and thumb at the right of the body
  int32_t rightColumn = 0;  // static column at the right of the body (no scrollbar then)
  int32_t floatX = 150, floatY = 80, floatW = 40, floatH = 24;  // in body coordinates
  bool floating = true;
  int32_t body() const { return rows - header - footer; }
};

struct TestPage {
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(width) * 4; }
};

inline TestPage makePage(int32_t width, int32_t rows, uint32_t seed) {
  TestPage page{width, rows, std::vector<uint8_t>(size_t(width) * size_t(rows) * 4)};
  for (int32_t y = 0; y < rows; ++y) {
    pageRow(page.pixels.data() + size_t(y) * size_t(width) * 4, width, seed, y);
  }
  return page;
}

// The window scrolled so that its body shows page rows [offset, offset + body).
inline std::vector<uint8_t> makeFrame(const TestPage& page, const WindowLayout& w, int32_t offset) {
  std::vector<uint8_t> frame(size_t(w.width) * size_t(w.rows) * 4);
  const int32_t body = w.body();
  for (int32_t y = 0; y < w.rows; ++y) {
    uint8_t* row = frame.data() + size_t(y) * size_t(w.width) * 4;
    if (y < w.header || y >= w.header + body) {
      for (int32_t x = 0; x < w.width; ++x) {
        grainy(row + size_t(x) * 4, 900, uint32_t(x), uint32_t(y), y < w.header ? 90 : 150);
      }
      continue;
    }
    const int32_t by = y - w.header;
    std::copy(page.row(offset + by), page.row(offset + by) + size_t(w.width) * 4, row);
    for (int32_t x = 0; x < w.sideColumn; ++x) grainy(row + size_t(x) * 4, 901, uint32_t(x), uint32_t(by), 120);
    for (int32_t x = w.width - w.rightColumn; x < w.width; ++x) {
      grainy(row + size_t(x) * 4, 903, uint32_t(x), uint32_t(by), 170);
    }
    if (w.scrollbar > 0) {
      const int32_t thumbRows = std::max(20, body * body / page.rows);
      const int32_t thumbTop = int32_t(int64_t(offset) * (body - thumbRows) / std::max(1, page.rows - body));
      const bool thumb = by >= thumbTop && by < thumbTop + thumbRows;
      for (int32_t x = w.width - w.scrollbar; x < w.width; ++x) {
        const uint32_t v = thumb ? 110 : 225;
        putPixel(row + size_t(x) * 4, v, v, v + 4);
      }
    }
    if (w.floating && by >= w.floatY && by < w.floatY + w.floatH) {
      for (int32_t x = w.floatX; x < w.floatX + w.floatW; ++x) {
        const uint32_t h = mix(902, uint32_t(x), uint32_t(by));
        putPixel(row + size_t(x) * 4, h & 255, (h >> 8) & 255, (h >> 16) & 255);
      }
    }
  }
  return frame;
}

}  // namespace vex::capture::testing
