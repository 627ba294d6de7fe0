// The one check of whether a picture file can be whole, read from its first
// and last bytes: files cut short, emptied or overwritten fail; a picture
// damaged inside its data passes (decoding tells that).
#include "platform/base/png_wholeness.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace png_wholeness_test {
namespace {

using vex::platform::pngFileLooksWhole;

QByteArray pngOf(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 6 % 256, y * 8 % 256, (x * 7 + y * 3) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PngWholeness, AFileCutShortEmptiedOrOverwrittenIsToldByItsFirstAndLastBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray whole = pngOf(40, 30);
  QByteArray header = whole;
  header[20] = char(header[20] ^ 0x01);  // the header chunk's height, its checksum unchanged
  QByteArray inside = whole;
  inside[whole.size() / 2] = char(inside[whole.size() / 2] ^ 0x20);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"whole", whole, true},
      {"cut by one byte", whole.left(whole.size() - 1), false},
      {"cut in half", whole.left(whole.size() / 2), false},
      {"cut to its header", whole.left(33), false},
      {"nothing but an end chunk", whole.right(12), false},
      {"bytes after the end", whole + QByteArray("junk"), false},
      {"overwritten", QByteArray(whole.size(), '\x5a'), false},
      {"empty", QByteArray(), false},
      {"a damaged header chunk", header, false},
      // Told only when decoded: the check reads no pixel data.
      {"a byte changed inside its data", inside, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    file.close();
    const auto size = pngFileLooksWhole(QFile::encodeName(path).toStdString());
    EXPECT_EQ(size.has_value(), c.whole);
    if (size && c.whole) {
      EXPECT_EQ(size->width, 40u);
      EXPECT_EQ(size->height, 30u);
    }
  }
  EXPECT_FALSE(pngFileLooksWhole(QFile::encodeName(dir.filePath(QStringLiteral("missing"))).toStdString()));
  EXPECT_FALSE(pngFileLooksWhole(QFile::encodeName(dir.path()).toStdString())) << "a folder";
}

}  // namespace
}  // namespace png_wholeness_test
