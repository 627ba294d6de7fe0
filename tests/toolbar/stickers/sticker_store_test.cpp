/*
 * Exercises the sticker store end to end: importing pictures, listing, deleting and choosing the
 * folder, plus the file name comparison. The fixture gives each test a temporary home and counts
 * change notifications, so tests check both what lands on disk and whether listeners were told.
 * Pictures are written outside the sticker folder, passed to the store as file URLs, and read back
 * from the URL it returns. Hand-built PNG and JPEG bytes cover headers that ordinary saving would
 * not produce. The name comparison tests need neither the fixture nor the disk.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/temporary_home.h"
#include "support/qt_app_fixture.h"
#include "toolbar/stickers/sticker_store.h"

namespace vex::toolbar {

namespace sticker_store_test {
namespace {

// Computes the CRC-32 that PNG chunks carry, bit by bit with the reflected polynomial. It starts
// from all ones and inverts the result, as PNG requires.
uint32_t crc32(const QByteArray& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : data) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and disturb the upper 24 bits.
    crc ^= uint8_t(ch);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four existing bytes, highest first, as PNG stores its integers. 10000 is 0x2710 and
// becomes 00 00 27 10. The array must already reach at + 4.
void putBigEndian(QByteArray& bytes, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A PNG whose header claims a size its data does not have: enough to learn
// whether a reader looks at the header before it decodes.
QByteArray pngClaimingSize(int width, int height) {
  QImage tiny(1, 1, QImage::Format_RGB32);
  tiny.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tiny.save(&buffer, "PNG");
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC at 29.
  putBigEndian(bytes, 16, uint32_t(width));
  putBigEndian(bytes, 20, uint32_t(height));
  // The CRC covers the chunk type and its 13 data bytes, 17 in all from offset 12, but not the
  // length. It has to come after both size writes; with a stale CRC the PNG reader would reject
  // the header before its size could be judged.
  putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));
  return bytes;
}

// Holds what the store tests share. home_ is constructed before SetUp runs, so its root is
// available for building paths there.
class StickerStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    // Values inherited from the shell or an earlier test could redirect the store away from
    // folder().
    unsetenv("VEXMORA_SELF_TEST");
    unsetenv("VEXMORA_STICKER_STORE_DIRECTORY");
    pictures_ = QString::fromStdString(home_.root()) + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(pictures_));
    // counter_ is the connection's context object: when the fixture is destroyed the connection
    // goes with it, so the notifier cannot call a lambda whose this is gone.
    QObject::connect(&stickerStoreNotifier(), &StickerStoreNotifier::didChange, &counter_, [this] { ++changes_; });
  }
  void TearDown() override {
    unsetenv("VEXMORA_SELF_TEST");
    unsetenv("VEXMORA_STICKER_STORE_DIRECTORY");
  }

  QString folder() const { return QString::fromStdString(home_.root()) + QStringLiteral("/data/Vexmora/Stickers"); }

  QUrl writePicture(const QString& name, const QImage& image, const char* format = "PNG") {
    const QString path = pictures_ + QLatin1Char('/') + name;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a URL.
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return QUrl::fromLocalFile(path);
  }
  QUrl writeBytes(const QString& name, const QByteArray& bytes) {
    const QString path = pictures_ + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed when it goes out of scope on return, so the bytes are flushed before the
    // caller hands the URL to the store.
    file.write(bytes);
    return QUrl::fromLocalFile(path);
  }
  // RGB32 has no alpha channel, so transparency found in a stored sticker was added by the import.
  static QImage solid(int w, int h, QColor color = Qt::red) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
  }
  // First and last rows and columns with a visible pixel.
  static QRect opaqueBounds(const QImage& image) {
    // Uniting a null rectangle with another yields the other, so the first visible pixel sets the
    // bounds. An image with no visible pixel gives a null rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 128) bounds |= QRect(x, y, 1, 1);
    return bounds;
  }

  test::TemporaryHome home_;
  QString pictures_;
  QObject counter_;
  int changes_ = 0;
};

TEST_F(StickerStoreTest, ImportFitsThePictureIntoA256SquarePng) {
  // drawn is where the picture must land in the 256 square: scaled by its longer side, then
  // centred. 1000 x 500 becomes 256 x 128 with (256 - 128) / 2 = 64 rows free above; 16 x 64
  // becomes 64 x 256 with 96 columns free at the left; 10 x 10 is enlarged to fill it.
  struct Case { const char* name; QSize size; QRect drawn; };
  const Case cases[] = {
      {"wide.png", {1000, 500}, {0, 64, 256, 128}},
      {"small.png", {10, 10}, {0, 0, 256, 256}},
      {"tall.png", {16, 64}, {96, 0, 64, 256}},
  };
  for (const Case& c : cases) {
    StickerStoreError error;
    const auto url = VexmoraStickerStore::importImageAtURL(writePicture(c.name, solid(c.size.width(), c.size.height())), &error);
    ASSERT_TRUE(url) << c.name << " " << error.message.toStdString();
    QImageReader reader(url->toLocalFile());
    EXPECT_EQ(reader.format(), QByteArray("png")) << c.name;
    const QImage stored = reader.read();
    ASSERT_EQ(stored.size(), QSize(256, 256)) << c.name;
    EXPECT_TRUE(stored.hasAlphaChannel()) << c.name;
    EXPECT_EQ(opaqueBounds(stored), c.drawn) << c.name;
    // The corner must be fully transparent exactly when there is a margin. opaqueBounds alone
    // would let a faint margin through, since it ignores alpha up to 128.
    EXPECT_EQ(qAlpha(stored.pixel(0, 0)) == 0, c.drawn.top() > 0 || c.drawn.left() > 0) << c.name;
  }
  EXPECT_EQ(changes_, 3);
  EXPECT_EQ(VexmoraStickerStore::userStickerPaths().size(), 3);
  // QFile::permissions also reports flags for the current user, which would spoil an exact
  // comparison; the mask keeps the owner, group and other bits.
  const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(folder()) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) << "mode 0700";
}

TEST_F(StickerStoreTest, SizesAreCheckedFromTheHeaderBeforeDecoding) {
  struct Case { const char* name; QByteArray bytes; int code; };
  // The limits are tried on both sides: 10000 x 10000 is exactly 100,000,000 pixels and gets as
  // far as decoding (5), while one more row makes 100,010,000 and is refused for its size (4).
  // 16385 x 1 has few pixels, so it is the side length that refuses it.
  const Case cases[] = {
      // The header passes; only the missing data stops it, at decoding.
      {"exactly 100 million pixels", pngClaimingSize(10000, 10000), 5},
      {"one row too many", pngClaimingSize(10000, 10001), 4},
      {"one column over 16384", pngClaimingSize(16385, 1), 4},
      {"not a picture", QByteArray("plain text, not an image"), 3},
  };
  for (const Case& c : cases) {
    StickerStoreError error;
    EXPECT_FALSE(VexmoraStickerStore::importImageAtURL(writeBytes(QStringLiteral("claim.png"), c.bytes), &error)) << c.name;
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_EQ(error.domain, QStringLiteral("com.vexmora.Vexmora.stickers")) << c.name;
  }
  StickerStoreError error;
  EXPECT_FALSE(VexmoraStickerStore::importImageAtURL(QUrl(QStringLiteral("https://example.com/a.png")), &error));
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.message, QStringLiteral("请选择本地图片"));
  EXPECT_EQ(changes_, 0);
  EXPECT_FALSE(QFileInfo::exists(folder())) << "a failed import makes no folder";
}

TEST_F(StickerStoreTest, LargestPicturesImport) {
  // 16384 x 1 decodes whole; 10000 x 10000 is far over Qt's default decode limit.
  ASSERT_TRUE(VexmoraStickerStore::importImageAtURL(writePicture("line.png", solid(16384, 1))));
  QImage huge(10000, 10000, QImage::Format_Grayscale8);
  huge.fill(200);
  QImageWriter writer(pictures_ + QStringLiteral("/huge.jpg"), "jpeg");
  ASSERT_TRUE(writer.write(huge));
  // Releases about 100 MB of pixels before the import decodes the same picture again.
  huge = QImage();
  StickerStoreError error;
  const auto url = VexmoraStickerStore::importImageAtURL(QUrl::fromLocalFile(pictures_ + QStringLiteral("/huge.jpg")), &error);
  ASSERT_TRUE(url) << error.code << " " << error.message.toStdString();
  const QImage stored(url->toLocalFile());
  EXPECT_EQ(opaqueBounds(stored), QRect(0, 0, 256, 256));
  // JPEG compression is lossy, so the grey may come back slightly off 200.
  EXPECT_NEAR(qGray(stored.pixel(128, 128)), 200, 3);
}

TEST_F(StickerStoreTest, ExifOrientationIsApplied) {
  // Stored as 40 x 20 with an EXIF orientation of 6 (turn a quarter
  // clockwise): upright it is 20 x 40.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(solid(40, 20, Qt::blue).save(&buffer, "JPEG"));
  // An APP1 segment: marker, length 0x22 = 34 (2 for itself, 6 for the Exif tag, 26 of TIFF data),
  // then a big-endian TIFF block with one entry, tag 0x0112 set to 6. The literal is split after
  // \x22 because the E of Exif would otherwise be read as another hex digit.
  const char exif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08" "\x00\x01"
                      "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00";
  // Offset 2 is just past the start-of-image marker. sizeof counts the literal's closing NUL,
  // which must not enter the file.
  jpeg.insert(2, QByteArray(exif, sizeof exif - 1));
  writeBytes(QStringLiteral("turned.jpg"), jpeg);
  QImageReader check(pictures_ + QStringLiteral("/turned.jpg"));
  // Checks the hand-made bytes first, so a mistake in them is not taken for an import that ignores
  // orientation.
  ASSERT_EQ(check.transformation(), QImageIOHandler::TransformationRotate90) << "the writer stored the orientation";
  const auto url = VexmoraStickerStore::importImageAtURL(QUrl::fromLocalFile(pictures_ + QStringLiteral("/turned.jpg")));
  ASSERT_TRUE(url);
  // Upright, 20 x 40 scales to 128 x 256 with 64 columns free on each side. Without the turn the
  // bounds would be (0, 64, 256, 128).
  EXPECT_EQ(opaqueBounds(QImage(url->toLocalFile())), QRect(64, 0, 128, 256));
}

TEST_F(StickerStoreTest, ListingKeepsRegularPngFilesInImportOrder) {
  const auto first = VexmoraStickerStore::importImageAtURL(writePicture("a.png", solid(4, 4)));
  const auto second = VexmoraStickerStore::importImageAtURL(writePicture("b.png", solid(4, 4)));
  ASSERT_TRUE(first && second);
  const QRegularExpression name(QStringLiteral("^[0-9]{13}-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$"));
  EXPECT_TRUE(name.match(first->fileName()).hasMatch()) << first->fileName().toStdString();
  EXPECT_NE(first->fileName(), second->fileName());

  // Beside them: other files a user may have put there.
  const QString dir = folder();
  for (const char* extra : {"UPPER.PNG", ".hidden.png", "photo.jpg", "10.png", "9.png"}) {
    QFile file(dir + QLatin1Char('/') + QLatin1String(extra));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The directory and the link both end in .png, so a filter on the name alone would list them.
  // The link even leads to a valid sticker.
  ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("inner.png")));
  ASSERT_TRUE(QFile::link(first->toLocalFile(), dir + QStringLiteral("/link.png")));

  QStringList names;
  for (const QString& path : VexmoraStickerStore::userStickerPaths()) names << QFileInfo(path).fileName();
  // 9 comes before 10 because digits compare by value; as plain text 10.png would lead. The
  // 13-digit names follow as larger numbers, and UPPER.PNG shows that the extension matches in
  // either case.
  EXPECT_EQ(names, QStringList({QStringLiteral("9.png"), QStringLiteral("10.png"), first->fileName(),
                                second->fileName(), QStringLiteral("UPPER.PNG")}));
}

TEST_F(StickerStoreTest, OnlyListedStickersAreDeleted) {
  const auto sticker = VexmoraStickerStore::importImageAtURL(writePicture("a.png", solid(4, 4)));
  ASSERT_TRUE(sticker);
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("sub")));
  const QString nested = folder() + QStringLiteral("/sub/x.png");
  const QString photo = folder() + QStringLiteral("/photo.jpg");
  for (const QString& path : {nested, photo}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Drops the notification from the import above, so the count below belongs to the deletions
  // alone.
  changes_ = 0;
  struct Case { const char* name; QUrl url; };
  const Case refused[] = {
      {"built-in sticker", QUrl(QStringLiteral("qrc:/stickers/sticker-01.png"))},
      {"file in a subfolder", QUrl::fromLocalFile(nested)},
      {"not a sticker", QUrl::fromLocalFile(photo)},
      {"outside the folder", QUrl::fromLocalFile(pictures_ + QStringLiteral("/a.png"))},
      {"back out of the folder", QUrl::fromLocalFile(folder() + QStringLiteral("/../Stickers/sub/x.png"))},
  };
  for (const Case& c : refused) {
    StickerStoreError error;
    EXPECT_FALSE(VexmoraStickerStore::deleteStickerAtURL(c.url, &error)) << c.name;
    EXPECT_EQ(error.code, 9) << c.name;
  }
  EXPECT_TRUE(QFile::exists(nested));
  EXPECT_TRUE(QFile::exists(photo));
  EXPECT_TRUE(QFile::exists(pictures_ + QStringLiteral("/a.png")));
  EXPECT_EQ(changes_, 0);

  EXPECT_TRUE(VexmoraStickerStore::deleteStickerAtURL(*sticker));
  EXPECT_FALSE(QFile::exists(sticker->toLocalFile()));
  EXPECT_EQ(changes_, 1);
  EXPECT_TRUE(VexmoraStickerStore::userStickerPaths().isEmpty());
}

TEST_F(StickerStoreTest, TheSelfTestFolderOnlyCountsDuringASelfTest) {
  const QString other = QString::fromStdString(home_.root()) + QStringLiteral("/self-test-stickers");
  setenv("VEXMORA_STICKER_STORE_DIRECTORY", other.toLocal8Bit().constData(), 1);
  // The directory variable alone has no effect; VEXMORA_SELF_TEST must be set as well.
  EXPECT_EQ(VexmoraStickerStore::stickerStoreDirectory(false), folder());
  setenv("VEXMORA_SELF_TEST", "stickers", 1);
  EXPECT_EQ(VexmoraStickerStore::stickerStoreDirectory(false), other);
  const auto url = VexmoraStickerStore::importImageAtURL(writePicture("a.png", solid(4, 4)));
  ASSERT_TRUE(url);
  EXPECT_EQ(QFileInfo(url->toLocalFile()).path(), other);
  // The import went wholly to the other folder and did not create the usual one on the side.
  EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST(StickerFileNames, CompareCaseInsensitivelyWithNumbersByValue) {
  struct Case { const char* a; const char* b; int order; };
  // 0001 and 1 are equal in value, so x against y decides that pair. A.png and a.png tie at 0, and
  // a name that merely continues another sorts after it.
  const Case cases[] = {{"9.png", "10.png", -1}, {"a.png", "B.png", -1}, {"A.png", "a.png", 0},
                        {"0001-x", "1-y", -1},   {"x2y", "x10y", -1},     {"abc", "ab", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(compareFileNamesNumerically(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order) << c.a << " " << c.b;
}

// The folder lists whatever PNG a user puts there and std::sort needs a strict
// weak order: no name is before itself, the order is transitive, and names
// that tie tie with the same others (checked over every pair and triple).
TEST(StickerFileNames, TheOrderIsAStrictWeakOrderWithAnyDigits) {
  // Chosen to sit on the edges of digit handling: leading zeros that tie (im5, im05), the
  // characters next to 0 and 9 in ASCII (/ and :), digits of other scripts, a superscript, and a
  // digit that takes two UTF-16 units.
  const QStringList names = {
      QStringLiteral("im\u0665.png"),  QStringLiteral("im35.PNG"),      QStringLiteral("img7.png"),
      QStringLiteral("im5.png"),       QStringLiteral("im05.png"),      QStringLiteral("im\uff15.png"),
      QStringLiteral("im\u0967x.png"), QStringLiteral("im\u00b2.png"), QStringLiteral("IM9.png"),
      QStringLiteral("im10.png"),      QStringLiteral("im:.png"),       QStringLiteral("im/.png"),
      QStringLiteral("im.png"),        QStringLiteral("im\u0665\u0666.png"), QStringLiteral("1"),
      QStringLiteral("01"),            QStringLiteral("a"),             QStringLiteral("\u0661"),
      QString::fromUcs4(U"im\U0001D7D3.png"),  // a mathematical digit, outside the basic plane
  };
  auto less = [](const QString& a, const QString& b) { return compareFileNamesNumerically(a, b) < 0; };
  for (const QString& a : names) {
    EXPECT_FALSE(less(a, a)) << a.toStdString();
    for (const QString& b : names) {
      // Swapping the arguments must flip the sign; for a name against itself this also demands 0.
      EXPECT_EQ(compareFileNamesNumerically(a, b), -compareFileNamesNumerically(b, a))
          << a.toStdString() << " " << b.toStdString();
      for (const QString& c : names) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c)) << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
        }
        // Two names tie when neither is before the other. Ties must carry over too, or std::sort
        // could not treat tied names as one group.
        const bool tieAB = !less(a, b) && !less(b, a), tieBC = !less(b, c) && !less(c, b);
        if (tieAB && tieBC) {
          EXPECT_TRUE(!less(a, c) && !less(c, a)) << a.toStdString() << " ~ " << c.toStdString();
        }
      }
    }
  }
  // ASCII runs still compare by value; other scripts' digits are characters.
  EXPECT_LT(compareFileNamesNumerically(QStringLiteral("im5.png"), QStringLiteral("im35.PNG")), 0);
  EXPECT_LT(compareFileNamesNumerically(QStringLiteral("img7.png"), QStringLiteral("im\u0665.png")), 0);
  EXPECT_LT(compareFileNamesNumerically(QStringLiteral("im35.PNG"), QStringLiteral("im\u0665.png")), 0);
}

}  // namespace
}  // namespace sticker_store_test

}  // namespace vex::toolbar
