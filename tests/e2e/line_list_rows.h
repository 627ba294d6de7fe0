#pragma once
// The rows of a list whose entries start and end alike, the usual shape of
// logs, tables and numbered code: "Line 101 item 48213907 of the long list",
// one entry a row, "Line" at the left and "of the long list" at the right edge
// the same in every row. Text is drawn with a small bitmap font, so the pixels
// are plain numbers that the unit tests and the test's own window share. When
// a scroll moves it by whole rows, its edge columns look the same before and
// after; only the middle (the numbers) shows that it moved.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vex::test {

struct LineListDocument {
  static constexpr int kRowHeight = 24;
  static constexpr int kFirstLine = 101;
  static constexpr int kScale = 2;    // each font pixel is 2 x 2
  static constexpr int kLeftMargin = 8;
  static constexpr int kRightMargin = 20;
  static constexpr uint32_t kBackground = 0xfcfcfc;
  // Ink is lighter in the lower half of each font pixel, as smoothed text is
  // uneven: no two neighbouring rows of a glyph are alike.
  static constexpr uint32_t kInk = 0x282828, kLowerInk = 0x646464;

  // What tells the entries apart: a random item number (Distinct), or, in
  // lists whose rows look alike, only a line number (Numbered), a time of
  // day a second apart (Timestamped) or one word (OneWord); Identical rows
  // are a pure pattern that nothing but the scroll can place.
  enum class Texts { Distinct, Numbered, Timestamped, OneWord, Identical };

  int width = 0;  // columns of the view the list fills
  int lines = 0;  // entries in the list
  int scale = kScale;          // each font pixel is scale x scale
  int rowHeight = kRowHeight;  // rows of one entry
  std::vector<std::string> texts;  // leftText of each entry, made once: a redraw is as quick as a list box's

  LineListDocument(int viewWidth, int entries, Texts kind = Texts::Distinct, int fontScale = kScale,
                   int entryRows = kRowHeight)
      : width(viewWidth), lines(entries), scale(fontScale), rowHeight(entryRows) {
    for (int line = 0; line < entries; ++line) texts.push_back(leftText(line, kind));
  }

  int rows() const { return lines * rowHeight; }
  int advance() const { return 6 * scale; }  // a glyph cell, 5 font pixels and a gap
  int glyphTop() const { return (rowHeight - 7 * scale) / 2; }

  // The text of an entry left of its fixed end.
  static std::string leftText(int line, Texts kind = Texts::Distinct) {
    const auto twoDigits = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    switch (kind) {
      case Texts::Numbered: return "Line " + std::to_string(kFirstLine + line) + " item";
      case Texts::Timestamped:
        return "10:" + twoDigits(line / 60 % 60) + ":" + twoDigits(line % 60) + " item set";
      case Texts::OneWord: {
        static const char* const syllables[] = {"ti", "me", "no", "li", "so", "fe", "ho", "gi"};
        return std::string("Line item ") + syllables[line / 64 % 8] + syllables[line / 8 % 8] + syllables[line % 8];
      }
      case Texts::Identical: return "Line item";
      case Texts::Distinct: break;
    }
    uint32_t h = uint32_t(line) * 2654435761u;
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    return "Line " + std::to_string(kFirstLine + line) + " item " + std::to_string(10000000 + h % 90000000);
  }
  static constexpr const char* kRightText = "of the long list";

  // 0xRRGGBB of the pixel at column x of list row `row`.
  uint32_t pixel(int x, int row) const {
    const int line = row / rowHeight, inRow = row % rowHeight - glyphTop();
    if (line < 0 || line >= lines || inRow < 0 || inRow >= 7 * scale) return kBackground;
    static const std::string right = kRightText;
    const int cell = advance();
    const int rightStart = width - kRightMargin - int(right.size()) * cell;
    char c = ' ';
    int cellX = 0;
    if (x >= rightStart && x < width - kRightMargin) {
      c = right[size_t((x - rightStart) / cell)];
      cellX = (x - rightStart) % cell;
    } else if (x >= kLeftMargin) {
      const std::string& left = texts[size_t(line)];
      const int index = (x - kLeftMargin) / cell;
      if (index < int(left.size()) && kLeftMargin + (index + 1) * cell <= rightStart) c = left[size_t(index)];
      cellX = (x - kLeftMargin) % cell;
    }
    if (!glyphBit(c, cellX / scale, inRow / scale)) return kBackground;
    return scale > 1 && inRow % scale ? kLowerInk : kInk;
  }

  // Font pixel (column 0..4, row 0..6) of a character; a sixth column is the gap.
  static bool glyphBit(char c, int column, int row) {
    if (column < 0 || column > 4) return false;
    const std::array<uint8_t, 7>* g = glyph(c);
    return g && ((*g)[size_t(row)] >> (4 - column)) & 1;
  }

 private:
  static const std::array<uint8_t, 7>* glyph(char c) {
    static const std::array<uint8_t, 7> digits[10] = {
        {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},
        {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},
        {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},
        {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}};
    struct Letter {
      char c;
      std::array<uint8_t, 7> bits;
    };
    static const Letter letters[] = {
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}}, {'i', {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e}},
        {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}},
        {'t', {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}}, {'m', {0x00, 0x00, 0x1a, 0x15, 0x15, 0x11, 0x11}},
        {'o', {0x00, 0x00, 0x0e, 0x11, 0x11, 0x11, 0x0e}}, {'f', {0x06, 0x09, 0x08, 0x1c, 0x08, 0x08, 0x08}},
        {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
        {'g', {0x00, 0x0f, 0x11, 0x11, 0x0f, 0x01, 0x0e}}, {'s', {0x00, 0x00, 0x0e, 0x10, 0x0e, 0x01, 0x1e}},
        {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    };
    if (c >= '0' && c <= '9') return &digits[c - '0'];
    for (const Letter& l : letters)
      if (l.c == c) return &l.bits;
    return nullptr;
  }
};

}  // namespace vex::test
