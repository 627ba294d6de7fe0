#pragma once
// Reading sticker pictures safely: the size comes from the file's header
// before anything is decoded, and large pictures are decoded scaled or under
// an allocation limit derived from the size caps, never Qt's default one.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vex::toolbar {

// The largest picture any sticker read accepts: each side 1..16384, at most
// 100,000,000 pixels.
inline constexpr int kStickerMaxSide = 16384;
inline constexpr long long kStickerMaxPixels = 100'000'000;

bool stickerSizeAllowed(QSize size, int maxSide = kStickerMaxSide, long long maxPixels = kStickerMaxPixels);

enum class StickerReadFailure { None, Unreadable, BadSize, DecodeFailed };

struct StickerRead {
  QImage image;  // upright (EXIF orientation applied), first frame
  StickerReadFailure failure = StickerReadFailure::None;
};

// Reads a picture whose header size passes the caps. With `fitWithin` > 0
// the result is scaled down to fit that many pixels a side (formats that can
// decode scaled do so). `maxSide` tightens the side cap.
StickerRead readStickerPicture(const QString& path, int fitWithin = 0, int maxSide = kStickerMaxSide);

}  // namespace vex::toolbar
