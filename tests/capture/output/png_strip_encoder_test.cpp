// The strip encoder's PNGs decode, with Qt's own reader, to exactly the
// pixels they were made from: opaque and translucent, one strip and many,
// more threads than rows, odd sizes; with the image's colour space and
// resolution. A stop ends an encode under way at once, with nothing made.
#include "capture/output/png_strip_encoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace png_strip_encoder_test {

namespace {

using vex::capture::encodePngInStrips;
using vex::capture::PngMetadata;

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

TEST(PngStripEncoder, ColourSpaceAndResolutionComeBack) {
  struct Case {
    const char* what;
    QColorSpace space;
    int dotsPerMeter;
  } cases[] = {
      {"sRGB at 96 dpi", QColorSpace(QColorSpace::SRgb), 3780},
      {"Display P3 at 144 dpi", QColorSpace(QColorSpace::DisplayP3), 5669},
      {"Adobe RGB at 72 dpi", QColorSpace(QColorSpace::AdobeRgb), 2835},
      {"no colour space", QColorSpace(), 3780},
  };
  for (const Case& c : cases) {
    QImage source = pattern({33, 17}, false);
    source.setColorSpace(c.space);
    source.setDotsPerMeterX(c.dotsPerMeter);
    source.setDotsPerMeterY(c.dotsPerMeter);
    const QImage back = decode(encodePngInStrips(source, 1, 2, nullptr, PngMetadata::kColourSpaceAndResolution));
    ASSERT_FALSE(back.isNull()) << c.what;
    EXPECT_EQ(back.colorSpace(), c.space) << c.what;
    EXPECT_EQ(back.dotsPerMeterX(), c.dotsPerMeter) << c.what;
    EXPECT_EQ(back.dotsPerMeterY(), c.dotsPerMeter) << c.what;
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), source.convertToFormat(QImage::Format_RGB32)) << c.what;
    // The clipboard's copy: the pixels alone, which a reader compares as they
    // are.
    const QImage plain = decode(encodePngInStrips(source, 1, 2));
    ASSERT_FALSE(plain.isNull()) << c.what;
    EXPECT_FALSE(plain.colorSpace().isValid()) << c.what;
    QImage bare = source;
    bare.setColorSpace(QColorSpace());
    EXPECT_EQ(plain.convertToFormat(QImage::Format_RGB32), bare.convertToFormat(QImage::Format_RGB32)) << c.what;
  }
}

// A stop set before the encode, or a tenth of the way into it, ends it with
// nothing made; under way, it ends well before a whole encode would have.
TEST(PngStripEncoder, AStopEndsTheEncodeWithNothingMade) {
  using Clock = std::chrono::steady_clock;
  QImage large(4096, 4096, QImage::Format_RGB32);
  uint32_t state = 12345;
  for (int y = 0; y < large.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(large.scanLine(y));
    for (int x = 0; x < large.width(); ++x) row[x] = (state = state * 1664525u + 1013904223u);
  }
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<bool> stop{true};
    EXPECT_TRUE(encodePngInStrips(large, 1, threads, &stop).isEmpty()) << "stopped before it began";

    stop.store(false);
    const Clock::time_point wholeStart = Clock::now();
    ASSERT_FALSE(encodePngInStrips(large, 1, threads, &stop).isEmpty());
    const Clock::duration whole = Clock::now() - wholeStart;

    auto encode = std::async(std::launch::async, [&] { return encodePngInStrips(large, 1, threads, &stop); });
    const Clock::time_point started = Clock::now();
    while (Clock::now() - started < whole / 10) std::this_thread::yield();
    stop.store(true);
    const Clock::time_point stoppedAt = Clock::now();
    EXPECT_TRUE(encode.get().isEmpty());
    EXPECT_LT(Clock::now() - stoppedAt, whole / 2) << "the encode went on after its stop";
  }
}

TEST(PngStripEncoder, NullImageGivesNothing) { EXPECT_TRUE(encodePngInStrips(QImage(), 1).isEmpty()); }

}  // namespace

}  // namespace png_strip_encoder_test
