/*
 * Range checks for clipboard data, image headers and decoded images, ordered so that no product
 * can overflow.
 */
#include "history/pasteboard_image_limits.h"

namespace vex::history {

namespace {

bool sideAccepted(int64_t side) { return side >= 1 && side <= kPasteboardImageMaximumSide; }

}  // namespace

bool pasteboardDataSizeAccepted(int64_t bytes) { return bytes >= 1 && bytes <= kPasteboardDataMaximumBytes; }

bool pasteboardImageHeaderAccepted(int64_t width, int64_t height) {
  if (!sideAccepted(width) || !sideAccepted(height)) return false;
  const int64_t pixels = width * height;  // at most 2^30: no overflow
  // At 8 bytes a pixel the byte limit is the tighter one: 8192 x 4096 just passes, 8192 x 8192
  // meets only the pixel limit.
  return pixels <= kPasteboardImageMaximumPixels && pixels * 8 <= kPasteboardImageMaximumBytes;
}

bool pasteboardDecodedImageAccepted(int64_t width, int64_t height, int64_t bytesPerLine) {
  if (!sideAccepted(width) || !sideAccepted(height)) return false;
  if (width * height > kPasteboardImageMaximumPixels || bytesPerLine <= 0) return false;
  // Dividing first keeps the product below from overflowing on a huge stride.
  if (bytesPerLine > kPasteboardImageMaximumBytes / height) return false;
  return bytesPerLine * height <= kPasteboardImageMaximumBytes;
}

}  // namespace vex::history
