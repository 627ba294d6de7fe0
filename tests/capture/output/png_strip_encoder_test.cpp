// The strip encoder's PNGs decode, with Qt's own reader, to exactly the
// pixels they were made from: opaque and translucent, one strip and many,
// more threads than rows, odd sizes.
#include "capture/output/png_strip_encoder.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace png_strip_encoder_test {

namespace {

using vex::capture::encodePngInStrips;

// Every pixel different from its neighbours, in every channel.
QImage pattern(QSize size, bool translucent) {
  QImage image(size, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = translucent ? (x * 7 + y * 3) % 256 : 255;
      image.setPixel(x, y, qRgba((x * 13 + y) % 256, (y * 11 + x * 3) % 256, (x * y + 17) % 256, alpha));
    }
  }
  return image;
}

QImage decode(const QByteArray& png) {
  QBuffer buffer;
  buffer.setData(png);
  QImageReader reader(&buffer, "png");
  return reader.read();
}

TEST(PngStripEncoder, DecodesToTheSamePixels) {
  struct Case {
    QSize size;
    bool translucent;
    int level;
    int threads;
  } cases[] = {
      {{1, 1}, false, 1, 0},      {{1, 1}, true, 1, 8},      {{7, 3}, true, 1, 8},  // more threads than rows
      {{801, 601}, false, 1, 4},  {{801, 601}, true, 1, 3},  {{640, 513}, false, 0, 2},
      {{640, 513}, true, 9, 0},   {{2000, 20}, false, 6, 4},
  };
  for (const Case& c : cases) {
    const QImage source = pattern(c.size, c.translucent);
    const QByteArray png = encodePngInStrips(source, c.level, c.threads);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage back = decode(png);
    ASSERT_EQ(back.size(), c.size) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(back.hasAlphaChannel(), c.translucent);
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32))
        << c.size.width() << "x" << c.size.height() << " threads " << c.threads << " level " << c.level;
  }
}

TEST(PngStripEncoder, PremultipliedPixelsAreStoredStraight) {
  QImage source(600, 600, QImage::Format_ARGB32_Premultiplied);
  source.fill(QColor(200, 100, 50, 128));
  const QImage back = decode(encodePngInStrips(source, 1, 4));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
}

TEST(PngStripEncoder, NullImageGivesNothing) { EXPECT_TRUE(encodePngInStrips(QImage(), 1).isEmpty()); }

}  // namespace

}  // namespace png_strip_encoder_test
