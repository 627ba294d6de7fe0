/*
 * Checks a picture's size against a byte budget twice: from the header before decoding, and from
 * the decoded image afterwards.
 */
#include "platform/data/image_decoding.h"

#include <QImageReader>

namespace vex::platform {

void installImageAllocationLimit() { QImageReader::setAllocationLimit(kImageAllocationLimitMiB); }

uint64_t decodedImageBytes(QSize size) {
  if (!size.isValid() || size.width() < 1 || size.height() < 1) return 0;
  // Widened before multiplying: 50000 by 50000 pixels take 10,000,000,000 bytes, more than 32 bits
  // hold.
  return uint64_t(size.width()) * uint64_t(size.height()) * 4;
}

QSize headerSizeWithinBudget(QImageReader& reader, uint64_t maxBytes) {
  const QSize size = reader.size();
  const uint64_t bytes = decodedImageBytes(size);
  // Zero stands for an unknown or empty size, which is refused like one that is too large.
  if (bytes == 0 || bytes > maxBytes) return {};
  return size;
}

QImage readImageWithinBudget(QImageReader& reader, uint64_t maxBytes) {
  const QSize size = headerSizeWithinBudget(reader, maxBytes);
  if (!size.isValid()) return {};
  QImage image = reader.read();
  // A header that understated the picture is refused too.
  if (image.isNull() || decodedImageBytes(image.size()) > maxBytes) return {};
  return image;
}

}  // namespace vex::platform
