// The clipboard readers: the size limits by table, and for real under Xvfb
// with another client (xclip) owning the clipboard: images are read and
// counted, file copies are never images, a change of owner moves the count.
#include "history/pasteboard_image_limits.h"
#include "history/pasteboard_readers.h"

#include "support/qt_app_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include "support/slowness.h"

namespace pasteboard_readers_test {

using namespace vex::history;

namespace {

bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

TEST(PasteboardImageLimits, HeadersAndDecodedImagesStayWithinTheCaps) {
  const struct {
    int64_t w, h;
    bool accepted;
  } headers[] = {{1, 1, true},         {32768, 1, true},     {32769, 10, false}, {0, 10, false},
                 {8000, 8000, false},  {5793, 5792, true},   {5793, 5793, false}, {-1, 5, false}};
  for (const auto& c : headers) EXPECT_EQ(pasteboardImageHeaderAccepted(c.w, c.h), c.accepted) << c.w << "x" << c.h;
  const struct {
    int64_t w, h, bpl;
    bool accepted;
  } decoded[] = {{100, 100, 400, true}, {100, 100, 0, false}, {8192, 8192, 32768, true},
                 {8192, 8192, 32772, false}, {32768, 2048, 131072, true}, {32768, 2049, 131072, false}};
  for (const auto& c : decoded)
    EXPECT_EQ(pasteboardDecodedImageAccepted(c.w, c.h, c.bpl), c.accepted) << c.w << "x" << c.h << " " << c.bpl;
  EXPECT_FALSE(pasteboardDataSizeAccepted(0));
  EXPECT_TRUE(pasteboardDataSizeAccepted(kPasteboardDataMaximumBytes));
  EXPECT_FALSE(pasteboardDataSizeAccepted(kPasteboardDataMaximumBytes + 1));
}

class PasteboardReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished(vex::test::scaledDeadline(2000));
    }
  }
  void serve(const QString& type, const QByteArray& bytes) {
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished(vex::test::scaledDeadline(2000));
    }
    const QString file = dir_.filePath(QStringLiteral("served"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-i"),
                                           file});
    ASSERT_TRUE(owner_.waitForStarted(vex::test::scaledDeadline(5000)));
    ASSERT_TRUE(waitFor([&] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data && data->formats().contains(type);
    }));
  }
  QTemporaryDir dir_;
  QProcess owner_;
};

// A write is ours only when the server says we own the clipboard: noting a
// write while another client owns it marks nothing. (First of the fixture: the
// toolkit stamps its write with the last server time it saw, which another
// client's later ownership would outdate.)
TEST_F(PasteboardReadersTest, OwnWritesAreKnownByOwnership) {
  const int64_t before = pasteboardChangeCount();
  QGuiApplication::clipboard()->setText(QStringLiteral("ours"));
  ASSERT_TRUE(waitFor([&] { return pasteboardChangeCount() > before; }));
  noteOwnPasteboardWrite();
  const int64_t ours = lastOwnPasteboardChangeCount();
  EXPECT_EQ(ours, pasteboardChangeCount());
  ASSERT_NO_FATAL_FAILURE(serve(QStringLiteral("text/plain"), QByteArray("theirs")));
  ASSERT_TRUE(waitFor([&] { return pasteboardChangeCount() > ours; }));
  EXPECT_FALSE(noteOwnPasteboardWriteIfSucceeded(false));
  noteOwnPasteboardWrite();
  EXPECT_EQ(lastOwnPasteboardChangeCount(), ours);
}

TEST_F(PasteboardReadersTest, AnImageOfAnotherClientIsReadAtItsChangeCount) {
  QImage image(37, 21, QImage::Format_RGB32);
  image.fill(qRgb(12, 200, 99));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  const int64_t before = pasteboardChangeCount();
  ASSERT_GE(before, 0);
  ASSERT_NO_FATAL_FAILURE(serve(QStringLiteral("image/png"), png));
  int64_t count = -1;
  ASSERT_TRUE(waitFor([&] { return pasteboardImageChangeCount(&count); }));
  EXPECT_GT(count, before);
  EXPECT_EQ(count, pasteboardChangeCount());
  const QImage read = readPasteboardImage();
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image);

  // A new owner moves the count; a file copy is never an image.
  ASSERT_NO_FATAL_FAILURE(serve(QStringLiteral("text/uri-list"), QByteArray("file:///tmp/picture.png\r\n")));
  EXPECT_GT(pasteboardChangeCount(), count);
  EXPECT_TRUE(pasteboardHoldsFileCopy(QGuiApplication::clipboard()->mimeData()));
  EXPECT_FALSE(pasteboardImageChangeCount(&count));
  EXPECT_TRUE(readPasteboardImage().isNull());
}

// A file manager's copy of one picture gives that picture when the caller
// admits it, and nothing otherwise; several files, a file that is no picture,
// a missing file or a folder give nothing either.
TEST_F(PasteboardReadersTest, ASingleCopiedPictureFileIsReadOnlyWhenAdmitted) {
  QImage image(23, 17, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 7));
  const QString picture = dir_.filePath(QStringLiteral("copied picture.png"));
  ASSERT_TRUE(image.save(picture, "PNG"));
  const QString text = dir_.filePath(QStringLiteral("notes.txt"));
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("no picture");
  notes.close();
  const QByteArray pictureUrl = QUrl::fromLocalFile(picture).toEncoded();
  const struct {
    const char* name;
    QString type;
    QByteArray served;
    bool image;
  } cases[] = {
      {"one picture", QStringLiteral("text/uri-list"), pictureUrl + "\r\n", true},
      {"one picture, copied-files form", QStringLiteral("x-special/gnome-copied-files"), "copy\n" + pictureUrl, true},
      {"two files", QStringLiteral("text/uri-list"),
       pictureUrl + "\r\n" + QUrl::fromLocalFile(text).toEncoded() + "\r\n", false},
      {"no picture", QStringLiteral("text/uri-list"), QUrl::fromLocalFile(text).toEncoded() + "\r\n", false},
      {"missing file", QStringLiteral("text/uri-list"),
       QUrl::fromLocalFile(dir_.filePath(QStringLiteral("gone.png"))).toEncoded() + "\r\n", false},
      {"a folder", QStringLiteral("text/uri-list"), QUrl::fromLocalFile(dir_.path()).toEncoded() + "\r\n", false},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(serve(c.type, c.served)) << c.name;
    // The previous owner's data may still be cached for the same type: wait for this one's.
    ASSERT_TRUE(waitFor([&] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data && data->data(c.type) == c.served;
    })) << c.name;
    EXPECT_TRUE(readPasteboardImage().isNull()) << c.name;
    const QImage read = readPasteboardImage(true);
    EXPECT_EQ(!read.isNull(), c.image) << c.name;
    if (c.image && !read.isNull()) {
      EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image) << c.name;
    }
  }
}

TEST_F(PasteboardReadersTest, DataThatIsNoImageWithinTheLimitsGivesNothing) {
  ASSERT_NO_FATAL_FAILURE(serve(QStringLiteral("image/png"), QByteArray("not a png at all")));
  EXPECT_TRUE(readPasteboardImage().isNull());
}

}  // namespace

}  // namespace pasteboard_readers_test
