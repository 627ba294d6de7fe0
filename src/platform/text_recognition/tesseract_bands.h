#pragma once
// Splitting a picture of text into horizontal bands at blank rows, so that
// several recognition engines can read it at once. Plain logic on rows.

#include <cstdint>
#include <vector>

class QImage;

namespace vex::platform {

struct RowSpan {
  int top = 0;     // first row
  int bottom = 0;  // one past the last row
  bool operator==(const RowSpan&) const = default;
};

// Rows that hold something other than a flat colour: the luminance of a
// blank row varies by at most `tolerance` across the row.
std::vector<bool> inkRows(const QImage& image, int tolerance = 24);

// At most `maxBands` bands covering rows 0..ink.size() one after another,
// cut only in the middle of a blank gap of at least `minimumGap` rows, with
// about the same amount of ink in each. A picture without such gaps (or with
// a single line of text) stays one band.
std::vector<RowSpan> recognitionBands(const std::vector<bool>& ink, int maxBands, int minimumGap = 3);

}  // namespace vex::platform
