/*
 * Synthetic images are reduced to a palette, written to a GIF in a temporary folder, then decoded
 * again and compared with the pixels, delays and frame counts that went in. Some checks stop
 * earlier: the colour error is measured straight on the quantised frame, and refused input never
 * reaches a file. A writer goes through create, addFrame and finish, and the file is decoded only
 * after finish. The encoding queue follows the same path from start to finish, but there timing
 * decides which frames are merged, so its checks rest on sums and order.
 */
#include "capture/live/gif_encoding_queue.h"
#include "capture/live/gif_file_writer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <future>
#include <numeric>
#include <thread>

namespace vex::capture {

namespace gif_writer_test {
namespace {

// The default 40 x 30 is the size the tests below expect back from the decoder; passing another
// width makes a frame that does not match the file.
QImage solid(QColor colour, int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// The decoded bytes lie in the order blue, green, red, alpha, in rows without padding, so width
// must be the frame's own. Pixel (2, 1) of a 40 wide frame starts at byte (1 * 40 + 2) * 4 = 168.
QRgb pixelOf(const DecodedGifFrame& f, int width, int x, int y) {
  const uint8_t* p = f.bgra.data() + (size_t(y) * width + x) * 4;
  return qRgba(p[2], p[1], p[0], p[3]);
}

// The row stride goes along with the size because QImage decides the length of its rows itself.
// The result points at nothing in the image's interface here: it is an optional, so callers assert
// it before use.
std::optional<QuantizedGifFrame> quantize(const QImage& image) {
  return quantizeGifFrame(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
}

TEST(GifFileWriter, WritesLoopingFramesWithTheirDelaysAndColours) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/a.gif").toStdString();
  GifFileWriter writer;
  ASSERT_TRUE(writer.create(path));
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  const int delays[] = {10, 7, 13};
  for (int i = 0; i < 3; ++i) {
    QImage frame = solid(colours[i]);
    {
      // The block ends the painter before the frame's bits are read.
      QPainter p(&frame);
      p.fillRect(0, 0, 10, 10, Qt::white);
    }
    auto q = quantize(frame);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->transparentIndex, -1);
    ASSERT_TRUE(writer.addFrame(*q, delays[i]));
  }
  // Both refusals come after three good frames, so the successful finish and the count of 3 below
  // also show that a refused frame leaves no trace in the file.
  EXPECT_FALSE(writer.addFrame(*quantize(solid(Qt::red)), 0));        // no delay: dropped
  EXPECT_FALSE(writer.addFrame(*quantize(solid(Qt::red, 41)), 10));   // other size: dropped
  ASSERT_TRUE(writer.finish());

  const auto gif = decodeGifFile(path);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->width, 40);
  EXPECT_EQ(gif->height, 30);
  // In GIF's looping extension a count of 0 means repeat without end.
  EXPECT_EQ(gif->loopCount, 0);
  ASSERT_EQ(gif->frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif->frames[i].delayCentiseconds, delays[i]);
    // (30, 20) lies outside the 10 x 10 white square and (2, 2) inside it, so each frame is
    // checked for its own colour and for the shared one.
    EXPECT_EQ(pixelOf(gif->frames[i], 40, 30, 20), colours[i].rgba());
    EXPECT_EQ(pixelOf(gif->frames[i], 40, 2, 2), qRgba(255, 255, 255, 255));
  }
}

// How far a quantised frame lies from its source, channel by channel:
// the largest difference, the mean one, and that of the most common colour.
struct QuantisingError {
  int worst = 0;
  double mean = 0;
  int commonest = 0;
};

// The source must be opaque and not empty: only red, green and blue are compared, and the most
// common colour is read from the map without a check for an empty one.
QuantisingError quantisingError(const QImage& source, const QuantizedGifFrame& q) {
  QuantisingError e;
  std::map<QRgb, int> counts;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) ++counts[source.pixel(x, y)];
  // On a tie max_element keeps the first entry, and the map is sorted by QRgb, so the lowest
  // colour value wins and the result is the same on each run.
  const QRgb common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int64_t sum = 0;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      // Indices are stored row by row without padding, one per pixel; each palette entry takes
      // three values, so index 5 starts at 15.
      const int k = q.indices[size_t(y) * size_t(source.width()) + size_t(x)];
      const QRgb want = source.pixel(x, y);
      const int d[3] = {std::abs(q.palette[k * 3] - qRed(want)), std::abs(q.palette[k * 3 + 1] - qGreen(want)),
                        std::abs(q.palette[k * 3 + 2] - qBlue(want))};
      for (int c : d) {
        e.worst = std::max(e.worst, c);
        sum += c;
        if (want == common) e.commonest = std::max(e.commonest, c);
      }
    }
  // The sum holds three differences per pixel. Starting the product with 3.0 keeps it in floating
  // point.
  e.mean = double(sum) / (3.0 * source.width() * source.height());
  return e;
}

// Without antialiasing there are at most 122 colours: the background, 60 pens, 60 brushes and
// black. That is below 256, which is why the flat case may demand an exact result. Antialiasing
// blends the edges into many more.
QImage screenWithEdges(int w, int h, bool antialiased) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(240, 240, 240));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, antialiased);
  for (int i = 0; i < 60; ++i) {
    p.setPen(QPen(QColor::fromHsv(i * 6, 200, 60 + i * 3), 1.5));
    p.setBrush(QColor::fromHsv((i * 37) % 360, 120, 250 - i));
    // The remainders keep the ellipses inside the image, and need w above 40 and h above 30. At
    // 320 x 180 the furthest left edge is 279, so the shape ends at 309.5 plus half the pen.
    p.drawEllipse(QRectF((i * 53) % (w - 40), (i * 29) % (h - 30), 30.5, 20.5));
  }
  // Thin strokes, as text has.
  p.setPen(QPen(Qt::black, 0.8));
  // The step of 7.3 puts the strokes at differing offsets within a pixel, which gives varied
  // shades when antialiased.
  for (int i = 0; i < 20; ++i) p.drawLine(QPointF(10 + i * 7.3, 10), QPointF(14 + i * 7.3, 24));
  return image;
}

// Both sides must be at least 2, as the code divides by w - 1 and h - 1. At 320 x 180 red takes
// all 256 levels and green 180, so there are 46080 colours, far more than a palette holds.
QImage gradient(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 255 - x * 255 / (w - 1)));
  return image;
}

// The fixed starting state makes the same image on each run, so the error bounds stay comparable.
// The shift drops the lowest 8 bits, which repeat soonest in such a generator, and alpha is forced
// to opaque.
QImage noise(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, 0xff000000u | (state >> 8));
    }
  return image;
}

TEST(GifColourQuantiser, ErrorStaysWithinBoundsForEveryKindOfContent) {
  // Bounds per channel (0..255): a frame of at most 256 colours is kept
  // exactly; beyond that the most common (flat) colour stays exact, and the
  // rest lies within the reach of a 5-5-5 median cut.
  struct Case {
    const char* name;
    QImage image;
    int worst;
    double mean;
    int commonest;
  };
  // The gradient and the noise have no flat area whose colour stands out, so their bound for the
  // most common colour is simply the bound for the worst one.
  const Case cases[] = {
      {"flat screen, few colours", screenWithEdges(320, 180, false), 0, 0.0, 0},
      {"antialiased shapes and strokes", screenWithEdges(320, 180, true), 56, 1.0, 0},
      {"smooth gradient", gradient(320, 180), 10, 4.5, 10},
      {"noise", noise(160, 90), 48, 12.0, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto q = quantize(c.image);
    ASSERT_TRUE(q);
    EXPECT_LE(q->colorCount, 256);
    EXPECT_EQ(q->transparentIndex, -1);
    const QuantisingError e = quantisingError(c.image, *q);
    EXPECT_LE(e.worst, c.worst);
    EXPECT_LE(e.mean, c.mean);
    EXPECT_LE(e.commonest, c.commonest);
    // The measured values are printed on passing runs too, showing how much room each bound
    // leaves.
    std::printf("%s: worst %d, mean %.2f, commonest %d, colours %d\n", c.name, e.worst, e.mean, e.commonest, q->colorCount);
  }
}

TEST(GifFileWriter, TransparentCornersGetTheReservedIndex) {
  QImage frame(20, 20, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  {
    QPainter p(&frame);
    p.fillRect(5, 5, 10, 10, Qt::black);  // black content must stay black, not transparent
  }
  auto q = quantize(frame);
  ASSERT_TRUE(q);
  ASSERT_GE(q->transparentIndex, 0);
  EXPECT_LE(q->colorCount, 256);
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/t.gif").toStdString();
  GifFileWriter writer;
  ASSERT_TRUE(writer.create(path));
  ASSERT_TRUE(writer.addFrame(*q, 10));
  ASSERT_TRUE(writer.finish());
  const auto gif = decodeGifFile(path);
  ASSERT_TRUE(gif);
  // The corner (0, 0) was left clear, while (10, 10) lies in the black square, which covers 5 to
  // 14 both ways.
  EXPECT_EQ(qAlpha(pixelOf(gif->frames[0], 20, 0, 0)), 0);
  EXPECT_EQ(pixelOf(gif->frames[0], 20, 10, 10), qRgba(0, 0, 0, 255));
}

// Red alone gives x and green alone gives y, so all 4096 pixels differ in colour and the palette
// cannot be exact.
TEST(GifFileWriter, ManyColoursAreReducedToOneMapOfAtMost256) {
  QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) frame.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
  auto q = quantize(frame);
  ASSERT_TRUE(q);
  EXPECT_LE(q->colorCount, 256);
  // The lower limit catches a reduction that merges far more than it has to.
  EXPECT_GT(q->colorCount, 64);
  // Every pixel lands on a close colour of the map.
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int k = q->indices[size_t(y) * 64 + x];
      const QRgb want = frame.pixel(x, y);
      worst = std::max({worst, std::abs(q->palette[k * 3] - qRed(want)), std::abs(q->palette[k * 3 + 1] - qGreen(want)),
                        std::abs(q->palette[k * 3 + 2] - qBlue(want))});
    }
  EXPECT_LE(worst, 64);  // median cut: boxes, not nearest colours
}

TEST(GifFileWriter, FramesCompressedBeforehandDecodeToTheSameIndices) {
  // Colour counts around the code-size steps; noise long enough to fill the
  // code table several times, and long runs of one index.
  struct Case {
    int colours, width, height;
    bool noise;
  } cases[] = {{1, 7, 5, false}, {2, 64, 64, true}, {3, 33, 17, true}, {4, 300, 200, false},
               {5, 300, 200, true}, {17, 120, 90, true}, {128, 200, 150, true}, {256, 640, 360, true}};
  QTemporaryDir dir;
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.width << "x" << c.height);
    // The frame is filled in by hand so that the number of colours is exact and each index is
    // known. Red counts up and green counts down, so no two palette entries are equal and a wrong
    // index shows as a wrong colour.
    QuantizedGifFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.colorCount = c.colours;
    for (int i = 0; i < c.colours; ++i)
      frame.palette.insert(frame.palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    uint32_t seed = 12345;
    for (int i = 0; i < c.width * c.height; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Without noise the index changes every 97 pixels. With 4 colours, pixels 0 to 96 are 0, 97
      // to 193 are 1, and the cycle restarts at 388, out of step with the 300 wide rows.
      frame.indices.push_back(uint8_t(c.noise ? (seed >> 16) % uint32_t(c.colours) : (i / 97) % c.colours));
    }
    // Compression has to leave the indices as they are, since the decoded pixels are compared with
    // them below.
    gifCompressFrame(frame);
    ASSERT_FALSE(frame.compressed.empty());
    const std::string path = (dir.path() + QStringLiteral("/lzw%1.gif").arg(file++)).toStdString();
    GifFileWriter writer;
    ASSERT_TRUE(writer.create(path));
    ASSERT_TRUE(writer.addFrame(frame, 5));
    ASSERT_TRUE(writer.addFrame(frame, 5));  // a second image after the first one's data
    ASSERT_TRUE(writer.finish());
    const auto gif = decodeGifFile(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames.size(), 2u);
    // Mismatches are counted rather than reported one by one, as the largest case has 230400
    // pixels.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int k = frame.indices[size_t(y) * c.width + x];
        const QRgb want = qRgba(frame.palette[k * 3], frame.palette[k * 3 + 1], frame.palette[k * 3 + 2], 255);
        if (pixelOf(gif->frames[1], c.width, x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GifFileWriter, RefusesExistingFilesAndEmptyRecordings) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/x.gif").toStdString();
  GifFileWriter first;
  ASSERT_TRUE(first.create(path));
  GifFileWriter second;
  std::string error;
  // The first writer has not finished yet, so this also shows that create puts the file in place
  // at once.
  EXPECT_FALSE(second.create(path, &error));  // never over an existing file
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(first.finish());  // no frame: no valid file
  EXPECT_FALSE(decodeGifFile(path));
  EXPECT_FALSE(decodeGifFile((dir.path() + "/missing.gif").toStdString()));
  EXPECT_FALSE(quantizeGifFrame(nullptr, 10, 10, 40));
}

TEST(GifEncodingQueue, WritesEveryAcceptedFrameInOrderWithTheFullDuration) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/q.gif").toStdString();
  GifEncodingQueue queue;
  // Memory for one frame only: frames handed over quickly are merged.
  ASSERT_TRUE(queue.start(path, 1, 1));
  const int n = 40;
  // Results are ignored because timing decides which frames are merged. Red rises by 6 from 0 to
  // 234, so the colour of a decoded frame tells which one it was.
  for (int i = 0; i < n; ++i) queue.addFrame(solid(QColor(i * 6, 0, 255 - i * 6)), 5);
  EXPECT_FALSE(queue.addFrame(solid(Qt::red), 0));
  EXPECT_FALSE(queue.addFrame(QImage(), 5));
  ASSERT_TRUE(queue.finish());
  // How the 40 frames split between accepted and merged varies from run to run; only their sum is
  // fixed.
  EXPECT_EQ(queue.acceptedFrames() + queue.mergedFrames(), n);
  EXPECT_EQ(queue.writtenFrames(), queue.acceptedFrames());
  EXPECT_EQ(queue.totalDelayCentiseconds(), n * 5);
  const auto gif = decodeGifFile(path);
  ASSERT_TRUE(gif);
  ASSERT_EQ(int(gif->frames.size()), queue.acceptedFrames());
  int sum = 0;
  // Starting at -1 lets the first frame pass with red 0. Later ones must rise strictly, so gaps
  // from merging are fine but a repeated or swapped frame fails.
  int lastRed = -1;
  for (const auto& f : gif->frames) {
    sum += f.delayCentiseconds;
    const int red = qRed(pixelOf(f, 40, 5, 5));
    EXPECT_GT(red, lastRed);  // frames stay in order
    lastRed = red;
  }
  EXPECT_EQ(sum, n * 5);  // merged frames' time went to the frames before them
  // Half the available memory, at most 4 GiB, at least two frames.
  EXPECT_EQ(GifEncodingQueue::memoryBudget(1920 * 1080 * 4, uint64_t(8) << 30), int64_t(4) << 30);
  // Half of 3 GiB is 1.5 GiB, below the cap, so the half itself is the result.
  EXPECT_EQ(GifEncodingQueue::memoryBudget(1920 * 1080 * 4, uint64_t(3) << 30), int64_t(3) << 29);
  // Half of 100 MiB is only 50 MiB, so the minimum of two 128 MiB frames wins, even though it
  // exceeds the available memory.
  EXPECT_EQ(GifEncodingQueue::memoryBudget(int64_t(128) << 20, uint64_t(100) << 20), int64_t(256) << 20);
  // With the available memory unknown, the budget is 1 GiB.
  EXPECT_EQ(GifEncodingQueue::memoryBudget(1920 * 1080 * 4, std::nullopt), int64_t(1) << 30);
}

TEST(GifEncodingQueue, FinishingInTheBackgroundReturnsBeforeTheFileIsClosed) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/bg.gif").toStdString();
  GifEncodingQueue queue;
  ASSERT_TRUE(queue.start(path, int64_t(256) << 20, 2));
  // Six frames of 320 x 200 x 4 bytes come to about 1.5 MB, far below the 256 MiB given, so the
  // test can count on six separate frames at the end.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(queue.addFrame(solid(QColor(i * 40, 90, 200), 320, 200), 10));
  // The completion waits for the caller to have got its thread back: a
  // finish that waited for the worker would keep it from ever getting it.
  std::promise<void> callerFree;
  std::shared_future<void> callerFreed = callerFree.get_future().share();
  std::promise<std::pair<bool, bool>> completion;  // result, caller was free first
  const std::thread::id caller = std::this_thread::get_id();
  // The callback uses the local promise by reference, so the test must wait for the completion
  // before it returns.
  queue.finishInBackground([&, callerFreed](bool ok) {
    // The time limit turns a finish that blocks its caller into a failed check instead of a test
    // that hangs.
    const bool free = callerFreed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_NE(std::this_thread::get_id(), caller);
    completion.set_value({ok, free});
  });
  // This is reached only once finishInBackground has returned, which is what the callback waits to
  // learn.
  callerFree.set_value();
  const auto [ok, free] = completion.get_future().get();
  EXPECT_TRUE(free) << "finishInBackground waited for the encoder";
  EXPECT_TRUE(ok);
  // Finishing again reports the same; the file is complete.
  EXPECT_TRUE(queue.finish());
  EXPECT_FALSE(queue.addFrame(solid(Qt::red), 5));
  const auto gif = decodeGifFile(path);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 6u);
}

// After a failed start, adding and finishing must report failure rather than wait for work that
// never began.
TEST(GifEncodingQueue, AFileThatCannotBeMadeTakesNoFrames) {
  GifEncodingQueue queue;
  EXPECT_FALSE(queue.start("/nonexistent-folder/x.gif", int64_t(1) << 20, 2));
  EXPECT_FALSE(queue.addFrame(solid(Qt::red), 5));
  EXPECT_FALSE(queue.finish());
}

}  // namespace
}  // namespace gif_writer_test

}  // namespace vex::capture
