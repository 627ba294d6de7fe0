#pragma once
// The sticker picker's grid: five 24-pt cells a row under the title, the
// scroll range and indicator, the wheel step, and where the panel goes below
// the toolbar. Also the font picker's placement under the palette.
//
// Grid points: x to the right, y down from the view's top edge. Placement
// works in global screen points (y up; QRectF's y is the bottom edge).

#include <QRectF>

#include <cstdint>

namespace vex::toolbar {

inline constexpr double kStickerPickerWidth = 176;
inline constexpr double kStickerPickerHeight = 136;
inline constexpr int kStickerColumns = 5;
inline constexpr double kStickerPitch = 32;
inline constexpr double kStickerCell = 24;
inline constexpr double kStickerGridTop = 40;
inline constexpr double kStickerGridLeft = 12;

int64_t stickerRowCount(int64_t count);
// max(32 * rows - 96, 0): three rows fit under the title.
int64_t stickerLargestOffset(int64_t count);
// The cell of sticker `index` for a scroll offset (it may lie partly outside).
QRectF stickerCellRect(int64_t index, int64_t scrollOffset);
// The sticker under a point, -1 for gaps, the title area and past the list.
int64_t stickerItemAtPoint(int64_t count, int64_t scrollOffset, double x, double yBelowTop);
// The scroll indicator (empty when the grid does not scroll).
QRectF stickerScrollIndicatorRect(int64_t count, int64_t scrollOffset, double viewWidth, double viewHeight);
// The offset after one wheel event: a trackpad's deltas point for point, a
// wheel's 16 pt per unit; turning the wheel down (negative delta) moves down
// the list.
int64_t stickerOffsetAfterWheel(int64_t count, int64_t scrollOffset, double deltaY, bool precise);

QRectF stickerPickerScreenFrame(const QRectF& toolbarFrame, const QRectF& visibleFrame, double activeButtonLeft);
// The font picker under the palette (or the toolbar) it is anchored to.
QRectF fontPickerScreenFrame(const QRectF& anchorFrame, const QRectF& visibleFrame);

}  // namespace vex::toolbar
