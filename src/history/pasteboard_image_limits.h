#pragma once
// The size limits of a clipboard image, checked before decoding (from the
// image's header) and after. Plain integers, no Qt.

#include <cstdint>

namespace vex::history {

inline constexpr int64_t kPasteboardDataMaximumBytes = 134217728;  // 128 MiB of one type
inline constexpr int64_t kPasteboardImageMaximumSide = 32768;
inline constexpr int64_t kPasteboardImageMaximumPixels = 67108864;
inline constexpr int64_t kPasteboardImageMaximumBytes = 268435456;  // 256 MiB

bool pasteboardDataSizeAccepted(int64_t bytes);
// Width and height from the header: each 1..32768, at most 2^26 pixels and
// 256 MiB at 8 bytes per pixel.
bool pasteboardImageHeaderAccepted(int64_t width, int64_t height);
// The decoded image: sides 1..32768, at most 2^26 pixels, rows not empty,
// rows times height at most 256 MiB.
bool pasteboardDecodedImageAccepted(int64_t width, int64_t height, int64_t bytesPerLine);

}  // namespace vex::history
