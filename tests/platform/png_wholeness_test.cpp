// The one check of whether a picture file can be whole, read from its first
// and last bytes: files cut short, emptied or overwritten fail; a picture
// damaged inside its data passes. The whole read tells that too: a data
// chunk whose checksum is wrong, a compressed stream that is broken, ends
// early or goes on, rows with an unknown filter.
#include "platform/base/png_wholeness.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zlib.h>

namespace png_wholeness_test {
namespace {

using vex::platform::pngFileLooksWhole;
using vex::platform::pngFileReadsWhole;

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

// A name in `dir` as the checks take it ("" names the folder itself).
std::string pathIn(const QTemporaryDir& dir, const char* name) {
  return QFile::encodeName(*name ? dir.filePath(QString::fromLatin1(name)) : dir.path()).toStdString();
}

// `bytes` written to a file of that name in `dir`: its path.
std::string fileIn(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << name;
  return pathIn(dir, name);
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
    const auto size = pngFileLooksWhole(fileIn(dir, c.name, c.bytes));
    EXPECT_EQ(size.has_value(), c.whole);
    if (size && c.whole) {
      EXPECT_EQ(size->width, 40u);
      EXPECT_EQ(size->height, 30u);
    }
  }
  EXPECT_FALSE(pngFileLooksWhole(pathIn(dir, "missing")));
  EXPECT_FALSE(pngFileLooksWhole(pathIn(dir, ""))) << "a folder";
}

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray bytes(4, '\0');
  qToBigEndian(quint32(data.size()), bytes.data());
  bytes += QByteArray(type, 4) + data;
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 4), uInt(data.size() + 4)));
  QByteArray stored(4, '\0');
  qToBigEndian(crc, stored.data());
  return bytes + stored;
}

QByteArray headerOf(quint32 w, quint32 h, char depth, char colour, char interlace) {
  QByteArray ihdr(13, '\0');
  qToBigEndian(w, ihdr.data());
  qToBigEndian(h, ihdr.data() + 4);
  ihdr[8] = depth;
  ihdr[9] = colour;
  ihdr[12] = interlace;
  return ihdr;
}

QByteArray compressed(const QByteArray& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray out(int(size), '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
  out.resize(int(size));
  return out;
}

// A grey 8-bit picture built chunk by chunk from its filtered rows.
QByteArray greyPng(quint32 w, quint32 h, const QByteArray& rows, char interlace = 0,
                   const QByteArray& between = QByteArray()) {
  const QByteArray data = compressed(rows);
  const qsizetype half = data.size() / 2;
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", headerOf(w, h, 8, 0, interlace)) +
         chunk("IDAT", data.left(half)) + between + chunk("IDAT", data.mid(half)) + chunk("IEND", QByteArray());
}

// Rows of `bytes` pixels each, filter 0 unless given.
QByteArray rowsOf(int rows, int bytes, char filter = 0) {
  QByteArray raw;
  for (int r = 0; r < rows; ++r) raw += filter + QByteArray(bytes, char(r * 7));
  return raw;
}

// The first data chunk with one byte changed: its checksum left as it was,
// or made to match (then only the compressed stream tells).
QByteArray withDataByteChanged(QByteArray png, bool checksumMatches, bool streamHeader) {
  const qsizetype type = png.indexOf("IDAT");
  const quint32 length = qFromBigEndian<quint32>(png.constData() + type - 4);
  const qsizetype at = type + 4 + (streamHeader ? 0 : length / 2);
  png[at] = char(png[at] ^ 0x21);
  if (checksumMatches) {
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + type), length + 4));
    qToBigEndian(crc, png.data() + type + 4 + length);
  }
  return png;
}

TEST(PngWholeness, TheWholeReadTellsAPictureDamagedInsideItsData) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray qt = pngOf(40, 30);
  // The Adam7 passes of a 5 x 3 picture (columns x rows; the third has no row).
  QByteArray interlaced;
  for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}, {3, 1}, {2, 2}, {5, 1}})
    interlaced += rowsOf(rows, columns);
  const QByteArray text = chunk("tEXt", QByteArray("Comment\0x", 9));
  QByteArray textBroken = text;
  textBroken[textBroken.size() - 1] = char(textBroken[textBroken.size() - 1] ^ 0x01);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"written by Qt", qt, true},
      {"built by hand", greyPng(6, 4, rowsOf(4, 6)), true},
      {"interlaced", greyPng(5, 3, interlaced, 1), true},
      {"an ancillary chunk between chunks", greyPng(6, 4, rowsOf(4, 6)).insert(33, text), true},
      {"a data byte changed, its checksum not", withDataByteChanged(qt, false, false), false},
      {"the stream's header changed, the checksum matching", withDataByteChanged(qt, true, true), false},
      {"a byte changed inside the stream, the checksum matching", withDataByteChanged(qt, true, false), false},
      {"a stream short of a row", greyPng(6, 4, rowsOf(3, 6)), false},
      {"a stream with a row too many", greyPng(6, 4, rowsOf(5, 6)), false},
      {"a row with an unknown filter", greyPng(6, 4, rowsOf(4, 6, 5)), false},
      {"interlaced rows read as one pass", greyPng(5, 3, interlaced, 0), false},
      {"an ancillary chunk's checksum wrong", greyPng(6, 4, rowsOf(4, 6)).insert(33, textBroken), false},
      {"data chunks in two runs", greyPng(6, 4, rowsOf(4, 6), 0, text), false},
      {"cut by one byte", qt.left(qt.size() - 1), false},
      {"bytes after the end", qt + QByteArray("junk"), false},
      {"overwritten", QByteArray(qt.size(), '\x5a'), false},
      {"empty", QByteArray(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = pngFileReadsWhole(fileIn(dir, c.name, c.bytes));
    EXPECT_EQ(size.has_value(), c.whole);
  }
  const auto size = pngFileReadsWhole(pathIn(dir, "written by Qt"));
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 40u);
  EXPECT_EQ(size->height, 30u);
  EXPECT_FALSE(pngFileReadsWhole(pathIn(dir, "missing")));
  EXPECT_FALSE(pngFileReadsWhole(pathIn(dir, ""))) << "a folder";
  // A quit stops a read: the whole file is then not found whole.
  std::atomic<bool> stop{false};
  EXPECT_TRUE(pngFileReadsWhole(pathIn(dir, "written by Qt"), &stop));
  stop = true;
  EXPECT_FALSE(pngFileReadsWhole(pathIn(dir, "written by Qt"), &stop));
}

}  // namespace
}  // namespace png_wholeness_test
