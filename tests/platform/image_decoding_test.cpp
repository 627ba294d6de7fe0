// Decodes bounded by each caller's budget, read from the picture's header
// before any pixel is decoded, whatever Qt's process-wide limit was before.
#include "platform/data/image_decoding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace image_decoding_test {

using namespace vex::platform;

namespace {

// Gives an empty array when the writer fails, so callers assert on isEmpty() before they trust the
// bytes.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  return writer.write(image) ? bytes : QByteArray();
}

// With `header` set, only the size check runs: its answer goes to `*header` and the returned image
// is null. Without it the picture is decoded. Each call builds its own reader, so both checks
// start at the first byte.
QImage readFrom(const QByteArray& bytes, uint64_t budget, QSize* header = nullptr) {
  // QBuffer takes a pointer to a non-const array, hence the copy.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (header) {
    *header = headerSizeWithinBudget(reader, budget);
    return {};
  }
  return readImageWithinBudget(reader, budget);
}

TEST(ImageDecoding, EachDecodeKeepsToItsOwnBudget) {
  QImage picture(100, 50, QImage::Format_ARGB32);
  picture.fill(qRgb(20, 120, 220));
  const QByteArray png = encoded(picture, "png");
  ASSERT_FALSE(png.isEmpty());
  // At 4 bytes a pixel the picture needs 100 * 50 * 4 = 20,000 bytes: a budget of 20,000 is
  // accepted, 19,999 is refused.
  const struct {
    const char* name;
    QByteArray bytes;
    uint64_t budget;
    bool read;
  } cases[] = {
      {"exactly the budget", png, 100 * 50 * 4, true},
      {"one byte short", png, 100 * 50 * 4 - 1, false},
      {"no budget", png, 0, false},
      {"not a picture", QByteArray("no picture here"), uint64_t(1) << 30, false},
      {"a header cut short", png.left(12), uint64_t(1) << 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = readFrom(c.bytes, c.budget);
    EXPECT_EQ(!image.isNull(), c.read);
    if (c.read) { EXPECT_EQ(image.size(), QSize(100, 50)); }
    QSize header;
    // The header check alone must reach the same verdict as the full decode.
    readFrom(c.bytes, c.budget, &header);
    EXPECT_EQ(header.isValid(), c.read);
  }
  EXPECT_EQ(decodedImageBytes(QSize(1920, 17500)), uint64_t(134400000));
  EXPECT_EQ(decodedImageBytes(QSize()), 0u);
}

// A long capture past Qt's default limit of 128 MiB but inside a 256 MiB
// budget decodes once the launch has set the process-wide limit.
TEST(ImageDecoding, APictureAboveQtsDefaultLimitDecodesWithinItsBudget) {
  // The limit is static to the process, so it is set here whatever ran earlier.
  QImageReader::setAllocationLimit(128);  // Qt's own default
  installImageAllocationLimit();
  EXPECT_EQ(QImageReader::allocationLimit(), kImageAllocationLimitMiB);
  QImage picture(1920, 17500, QImage::Format_ARGB32);
  picture.fill(qRgb(240, 240, 240));
  // The marks sit at x = y % 1920, so row 1000 has its red pixel at x = 1000, the one read back
  // below.
  for (int y = 0; y < picture.height(); y += 500) picture.setPixel(y % 1920, y, qRgb(200, 0, 0));
  const QByteArray png = encoded(picture, "png");
  ASSERT_FALSE(png.isEmpty());
  const QImage image = readFrom(png, uint64_t(256) << 20);
  ASSERT_EQ(image.size(), QSize(1920, 17500));
  EXPECT_EQ(image.pixel(1000, 1000), qRgb(200, 0, 0));
  // The picture takes 134,400,000 bytes and 128 MiB is 134,217,728. The same bytes just decoded
  // under 256 MiB, so the refusal comes from the budget passed in.
  EXPECT_TRUE(readFrom(png, uint64_t(128) << 20).isNull());
}

}  // namespace

}  // namespace image_decoding_test
