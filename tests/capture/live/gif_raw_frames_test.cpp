// Frames decoded on their own (as the export decodes them in parallel) equal
// the frames composed in order by the reader, for files from giflib's encoder
// and from our own LZW; frames that need the one before them are told apart.

#include "capture/live/gif_file_writer.h"
#include "capture/live/gif_readers_side_by_side.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

namespace vex::capture {

namespace gif_raw_frames_test {
namespace {

QImage noise(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QRandomGenerator random{uint32_t(seed)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
  return image;
}

QImage panels(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(240, 240, 240));
  QPainter p(&image);
  p.fillRect(QRect(seed % 20, 5, w / 2, h / 3), QColor(30, 90, 200));
  p.setPen(Qt::black);
  p.drawLine(0, h - 1 - seed % 5, w, seed % 7);
  return image;
}

// Rounded corners: transparent outside, as an export with a rounded selection writes.
QImage rounded(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor::fromHsv((seed * 40) % 360, 200, 230));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0, 0, w, h), 12, 12);
  return image;
}

struct Case {
  const char* name;
  std::function<QImage(int w, int h, int seed)> frame;
  bool compressBeforehand;  // our LZW; else giflib's encoder
};

// A recording of `count` frames of `size` as the recorder writes it, each
// shown a centisecond longer than the one before.
void writeRecording(const std::string& path, const std::function<QImage(int w, int h, int seed)>& frame,
                    bool compressBeforehand, QSize size = QSize(11, 7), int count = 3) {
  GifFileWriter writer;
  ASSERT_TRUE(writer.create(path));
  for (int i = 0; i < count; ++i) {
    const QImage image = frame(size.width(), size.height(), i);
    auto q = quantizeGifFrame(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    ASSERT_TRUE(q);
    if (compressBeforehand) gifCompressFrame(*q);
    ASSERT_TRUE(writer.addFrame(*q, 4 + i));
  }
  ASSERT_TRUE(writer.finish());
}

TEST(GifRawFrames, FramesDecodedAloneEqualTheFramesComposedInOrder) {
  const Case cases[] = {
      {"few colours, giflib's encoder", panels, false},
      {"few colours, own LZW", panels, true},
      {"many colours, own LZW", noise, true},
      {"many colours, giflib's encoder", noise, false},
      {"transparent corners, own LZW", rounded, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/f.gif").toStdString();
    ASSERT_NO_FATAL_FAILURE(writeRecording(path, c.frame, c.compressBeforehand, QSize(97, 61), 4));
    const GifFrameSurvey survey = surveyGifFrames(path);
    EXPECT_EQ(survey.frames, 4);
    EXPECT_TRUE(survey.allStandAlone);

    GifReadSideBySide read = readSideBySide(path, 97, 61);
    EXPECT_EQ(read.frames, 4);
    EXPECT_EQ(read.standsAlone, std::vector<bool>(4, true));
    EXPECT_FALSE(read.composedFailed);
    EXPECT_FALSE(read.storedReadOn);
    EXPECT_FALSE(read.storedFailed);

    // Damaged data is refused, never read past its end.
    std::vector<uint8_t> decoded;
    read.last.data.resize(read.last.data.size() / 2);
    EXPECT_FALSE(decodeStandAloneGifFrame(read.last, 97, 61, decoded));
  }
}

// A file of giflib's own: a full opaque frame, an interlaced one, then a
// small one drawn over what the frames before left.
constexpr int kGiflibFileWidth = 23, kGiflibFileHeight = 19;
void writeGiflibFile(const std::string& path) {
  const int W = kGiflibFileWidth, H = kGiflibFileHeight;
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), true, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  ASSERT_EQ(EGifPutScreenDesc(gif, W, H, 2, 0, map), GIF_OK);
  std::vector<GifPixelType> row(W);
  auto put = [&](int left, int top, int w, int h, bool interlaced, const std::function<int(int, int)>& index) {
    ASSERT_EQ(EGifPutImageDesc(gif, left, top, w, h, interlaced, nullptr), GIF_OK);
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
      for (int y = interlaced ? kStart[pass] : 0; y < h; y += interlaced ? kStep[pass] : 1) {
        for (int x = 0; x < w; ++x) row[size_t(x)] = GifPixelType(index(x, y));
        ASSERT_EQ(EGifPutLine(gif, row.data(), w), GIF_OK);
      }
  };
  put(0, 0, W, H, false, [](int x, int y) { return (x + y) % 4; });
  put(0, 0, W, H, true, [](int, int y) { return y % 4; });
  put(3, 2, 5, 4, false, [](int x, int) { return 1 + x % 3; });
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

TEST(GifRawFrames, InterlacedFramesDecodeAndFramesOverEarlierOnesAreToldApart) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/g.gif").toStdString();
  const int W = kGiflibFileWidth, H = kGiflibFileHeight;
  ASSERT_NO_FATAL_FAILURE(writeGiflibFile(path));
  const GifFrameSurvey survey = surveyGifFrames(path);
  EXPECT_EQ(survey.frames, 3);
  EXPECT_FALSE(survey.allStandAlone);

  const GifReadSideBySide read = readSideBySide(path, W, H);
  EXPECT_EQ(read.frames, 3);
  EXPECT_EQ(read.standsAlone, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(read.composedFailed);
}

// A file cut short (a full disk, a crash while recording) is damaged for
// every reader, wherever the cut falls: in the header, an extension, an image
// descriptor, the image data or before the trailer. Both readers give the
// same frames before they stop, and the survey refuses the file.
TEST(GifRawFrames, AFileCutShortIsDamagedForEveryReaderAtTheSameFrame) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
    QSize size;
    int frames;
  } cases[] = {
      {"recording, own LZW, transparent corners",
       [](const std::string& p) { writeRecording(p, rounded, true); }, QSize(11, 7), 3},
      {"recording, giflib's encoder", [](const std::string& p) { writeRecording(p, noise, false); }, QSize(11, 7), 3},
      {"giflib's own file, interlaced", writeGiflibFile, QSize(kGiflibFileWidth, kGiflibFileHeight), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string whole = (dir.path() + "/whole.gif").toStdString();
    const std::string cut = (dir.path() + "/cut.gif").toStdString();
    ASSERT_NO_FATAL_FAILURE(c.write(whole));
    QFile file(QString::fromStdString(whole));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 100);
    int framesBefore = 0, opened = 0;
    for (qsizetype length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      QFile::remove(QString::fromStdString(cut));
      QFile out(QString::fromStdString(cut));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      ASSERT_EQ(out.write(bytes.constData(), length), length);
      out.close();
      EXPECT_EQ(surveyGifFrames(cut).frames, -1);
      const GifReadSideBySide read = readSideBySide(cut, c.size.width(), c.size.height());
      if (!read.opened) continue;
      ++opened;
      EXPECT_TRUE(read.composedFailed);
      EXPECT_FALSE(read.storedReadOn);
      EXPECT_TRUE(read.storedFailed);
      // A longer piece of the file never gives fewer frames.
      EXPECT_GE(read.frames, framesBefore);
      framesBefore = read.frames;
    }
    EXPECT_GT(opened, 0);
    // With all but its trailer, every frame is there before the damage shows.
    EXPECT_EQ(framesBefore, c.frames);
  }
}

}  // namespace
}  // namespace gif_raw_frames_test

}  // namespace vex::capture
