// Where a picture of text is cut into bands for several recognisers: only in
// blank gaps wide enough, about the same ink per band, never more bands than
// lines of text.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "platform/text_recognition/tesseract_bands.h"

namespace tesseract_bands_test {

namespace {

using vex::platform::RowSpan;

// '#' an ink row, '.' a blank one.
std::vector<bool> rows(const std::string& pattern) {
  std::vector<bool> ink;
  for (char c : pattern) ink.push_back(c == '#');
  return ink;
}

TEST(TesseractBands, CutsInTheMiddleOfWideGapsWithBalancedInk) {
  struct Case {
    const char* name;
    std::string pattern;
    int maxBands;
    std::vector<RowSpan> bands;
  };
  const Case cases[] = {
      {"empty picture", "", 4, {}},
      {"blank picture", "......", 4, {{0, 6}}},
      {"one line", "..####..", 4, {{0, 8}}},
      {"one band asked", "##....##....##", 1, {{0, 14}}},
      {"two lines, gap 4", "##....##", 4, {{0, 4}, {4, 8}}},
      {"gap too small to cut", "##..##..##", 4, {{0, 10}}},
      {"four lines in two bands", "##....##....##....##", 2, {{0, 10}, {10, 20}}},
      {"four lines in four bands", "##....##....##....##", 4, {{0, 4}, {4, 10}, {10, 16}, {16, 20}}},
      {"a tall line keeps its own band", "########....##....##", 2, {{0, 10}, {10, 20}}},
  };
  for (const Case& c : cases) {
    const std::vector<RowSpan> bands = vex::platform::recognitionBands(rows(c.pattern), c.maxBands);
    EXPECT_EQ(bands, c.bands) << c.name;
    // Bands follow one another and cover every row.
    int next = 0;
    for (const RowSpan& b : bands) {
      EXPECT_EQ(b.top, next) << c.name;
      next = b.bottom;
    }
    if (!bands.empty()) {
      EXPECT_EQ(next, static_cast<int>(c.pattern.size())) << c.name;
    }
  }
}

TEST(TesseractBands, FlatColouredRowsAreBlankAndTextRowsAreInk) {
  QImage image(120, 60, QImage::Format_RGB32);
  image.fill(QColor(30, 90, 200));
  QPainter painter(&image);
  painter.fillRect(QRect(10, 20, 40, 10), Qt::white);  // "text" on rows 20..29
  painter.fillRect(QRect(0, 45, 120, 5), QColor(35, 95, 205));  // a barely different flat stripe
  painter.end();
  const std::vector<bool> ink = vex::platform::inkRows(image);
  ASSERT_EQ(ink.size(), 60u);
  for (int y = 0; y < 60; ++y) EXPECT_EQ(ink[y], y >= 20 && y < 30) << y;
}

}  // namespace

}  // namespace tesseract_bands_test
