/*
 * Turns a file path into a decoded picture or the reason it was refused. The header's dimensions
 * are checked first, then the decoder is asked for a reduced size where its format allows, and an
 * image still too large is shrunk in memory. The image stays null on each failure, so callers test
 * the failure field first.
 */
#include "toolbar/stickers/sticker_image_reading.h"

#include "platform/data/image_decoding.h"

#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace vex::toolbar {

namespace {

// The largest allowed picture at 4 bytes a pixel.
constexpr uint64_t kDecodeBudgetBytes = uint64_t(kStickerMaxPixels) * 4;

// 4000 x 3000 within 1024 gives the factor 0.256 and so 1024 x 768. A 5000 x 2 strip would round
// to height 0, hence the floor of 1.
QSize fitted(QSize size, int side) {
  if (size.width() <= side && size.height() <= side) return size;
  const double s = std::min(double(side) / size.width(), double(side) / size.height());
  return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}

}  // namespace

// Both caps matter: 16384 x 16384 passes the side test but has 268,435,456 pixels and is refused.
// Qt's invalid size, -1 x -1, fails here as well.
bool stickerSizeAllowed(QSize size, int maxSide, long long maxPixels) {
  if (size.width() < 1 || size.height() < 1 || size.width() > maxSide || size.height() > maxSide) return false;
  return static_cast<long long>(size.width()) * size.height() <= maxPixels;
}

StickerRead readStickerPicture(const QString& path, int fitWithin, int maxSide) {
  StickerRead result;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    result.failure = StickerReadFailure::Unreadable;
    return result;
  }
  const QSize size = reader.size();
  if (!stickerSizeAllowed(size, maxSide)) {
    result.failure = StickerReadFailure::BadSize;
    return result;
  }
  // Decoding scaled keeps large JPEGs small in memory; the size applies
  // before the orientation turn, which keeps the aspect either way.
  const bool scaledDecode = fitWithin > 0 && reader.supportsOption(QImageIOHandler::ScaledSize);
  if (scaledDecode) reader.setScaledSize(fitted(size, fitWithin));
  QImage image = platform::readImageWithinBudget(reader, kDecodeBudgetBytes);
  if (image.isNull()) {
    result.failure = StickerReadFailure::DecodeFailed;
    return result;
  }
  if (fitWithin > 0 && (image.width() > fitWithin || image.height() > fitWithin))
    image = image.scaled(fitted(image.size(), fitWithin), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  result.image = std::move(image);
  return result;
}

}  // namespace vex::toolbar
