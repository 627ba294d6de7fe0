/*
 * Marks the rows of an image that hold ink, then divides its height into bands between lines of
 * text. Marked rows are joined into runs, and one pass over the runs cuts whenever the ink so far
 * reaches the share due.
 */
#include "platform/text_recognition/tesseract_bands.h"

#include <QImage>

#include <algorithm>

namespace vex::platform {

std::vector<bool> inkRows(const QImage& image, int tolerance) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<bool> ink(static_cast<size_t>(std::max(gray.height(), 0)), false);
  for (int y = 0; y < gray.height(); ++y) {
    const uchar* row = gray.constScanLine(y);
    // These starting values make a row without pixels blank, since 0 - 255 is below any tolerance
    // from 0 up.
    uchar low = 255, high = 0;
    for (int x = 0; x < gray.width(); ++x) {
      low = std::min(low, row[x]);
      high = std::max(high, row[x]);
    }
    ink[static_cast<size_t>(y)] = high - low > tolerance;
  }
  return ink;
}

std::vector<RowSpan> recognitionBands(const std::vector<bool>& ink, int maxBands, int minimumGap) {
  const int height = static_cast<int>(ink.size());
  if (height == 0) return {};
  // Runs of ink, joined across gaps too small to cut in.
  std::vector<RowSpan> runs;
  for (int y = 0; y < height;) {
    if (!ink[static_cast<size_t>(y)]) {
      ++y;
      continue;
    }
    int end = y;
    while (end < height && ink[static_cast<size_t>(end)]) ++end;
    // With a minimum of 3, runs ending at 10 and starting at 12 become one.
    if (!runs.empty() && y - runs.back().bottom < minimumGap)
      runs.back().bottom = end;
    else
      runs.push_back({y, end});
    y = end;
  }
  // No more bands than runs; without ink this gives 1.
  const int bands = std::clamp(maxBands, 1, std::max(1, static_cast<int>(runs.size())));
  if (bands == 1) return {{0, height}};

  int total = 0;
  for (const RowSpan& r : runs) total += r.bottom - r.top;
  std::vector<RowSpan> result;
  int top = 0, filled = 0, made = 0;
  for (size_t i = 0; i + 1 < runs.size() && made + 1 < bands; ++i) {
    // Compared by cross-multiplying to stay in integers. Three runs of 10 rows in 2 bands: 20 >=
    // 30 fails after the first, 40 >= 30 cuts after the second.
    filled += runs[i].bottom - runs[i].top;
    // Cut once this band holds its share of the ink.
    if (filled * bands >= total * (made + 1)) {
      const int cut = (runs[i].bottom + runs[i + 1].top) / 2;
      result.push_back({top, cut});
      top = cut;
      ++made;
    }
  }
  result.push_back({top, height});
  return result;
}

}  // namespace vex::platform
