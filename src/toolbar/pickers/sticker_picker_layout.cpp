/*
 * Computes the sticker grid's geometry and the screen frames of both pickers without keeping any
 * state. Hit testing undoes the arithmetic that places the cells, so the two must change together.
 * The grid works with y down, the screen frames with y up.
 */
#include "toolbar/pickers/sticker_picker_layout.h"

#include <algorithm>
#include <cmath>

#include "toolbar/pickers/color_palette_layout.h"
#include "toolbar/pickers/font_picker_list.h"

namespace vex::toolbar {

// Rounds up, so 11 stickers take 3 rows.
int64_t stickerRowCount(int64_t count) { return count <= 0 ? 0 : (count + kStickerColumns - 1) / kStickerColumns; }

int64_t stickerLargestOffset(int64_t count) { return std::max<int64_t>(32 * stickerRowCount(count) - 96, 0); }

QRectF stickerCellRect(int64_t index, int64_t scrollOffset) {
  const int64_t row = index / kStickerColumns, column = index % kStickerColumns;
  return {kStickerGridLeft + kStickerPitch * double(column), kStickerGridTop + kStickerPitch * double(row) - double(scrollOffset),
          kStickerCell, kStickerCell};
}

int64_t stickerItemAtPoint(int64_t count, int64_t scrollOffset, double x, double y) {
  if (y <= kStickerGridTop) return -1;
  const int64_t dx = int64_t(std::floor(x)) - int64_t(kStickerGridLeft);
  const int64_t dy = int64_t(std::floor(y - kStickerGridTop));
  if (dx < 0 || dy < 0) return -1;
  // Each 32-point pitch holds a 24-point cell and an 8-point gap. At offset 0, the point (50, 80)
  // gives dx 38 and dy 40, so column 1, row 1 and index 6.
  if (dx > 159 || dx % 32 >= 24) return -1;
  const int64_t v = scrollOffset + dy;
  if (v % 32 > 23) return -1;
  const int64_t index = 5 * (v / 32) + dx / 32;
  return index >= 0 && index < count ? index : -1;
}

QRectF stickerScrollIndicatorRect(int64_t count, int64_t offset, double width, double height) {
  const int64_t largest = stickerLargestOffset(count);
  if (largest < 1) return {};
  const double rows = double(stickerRowCount(count));
  // With 4 rows in a 136-point view the bar is 84 * 3 / 4 = 63 points long; its top moves from 46
  // at offset 0 to 67 at the largest offset.
  const double k = std::max(24.0, (height - 52) * 3 / rows);
  const double bottomAbove = 6 + (height - 52 - k) * (1 - double(offset) / double(largest));
  return {width - 4, height - bottomAbove - k, 2, k};
}

int64_t stickerOffsetAfterWheel(int64_t count, int64_t offset, double deltaY, bool precise) {
  const int64_t delta = int64_t(std::llround(deltaY * (precise ? 1 : 16)));
  return std::clamp<int64_t>(offset - delta, 0, stickerLargestOffset(count));
}

QRectF stickerPickerScreenFrame(const QRectF& tb, const QRectF& vis, double activeButtonLeft) {
  const double x = clampWithWinner(activeButtonLeft, vis.x(), vis.x() + vis.width() - kStickerPickerWidth, true);
  const double y = panelYBesideToolbar(tb.y(), tb.y() + tb.height(), kStickerPickerHeight, kPaletteGap, vis.y(),
                                       vis.y() + vis.height());
  return {x, y, kStickerPickerWidth, kStickerPickerHeight};
}

QRectF fontPickerScreenFrame(const QRectF& anchor, const QRectF& vis) {
  double x = anchor.x() + 72;
  double y = anchor.y() - kFontPickerHeight - 4;
  if (!vis.isEmpty()) {
    // With y up, the first choice lies below the anchor. If that would pass the bottom of the
    // visible frame, the panel goes above the anchor, and the clamps then apply to either
    // position.
    if (y < vis.y()) y = anchor.y() + anchor.height() + 4;
    x = clampWithWinner(x, vis.x(), vis.x() + vis.width() - kFontPickerWidth, true);
    y = clampWithWinner(y, vis.y(), vis.y() + vis.height() - kFontPickerHeight, true);
  }
  return {x, y, kFontPickerWidth, kFontPickerHeight};
}

}  // namespace vex::toolbar
