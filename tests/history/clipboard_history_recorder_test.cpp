// The clipboard history on a real X server (private Xvfb): this process owns
// the clipboard through the toolkit, and the recorder reads it on its own
// connection, large images by incremental transfer included.

#include "history/capture_history.h"
#include "history/clipboard_history_recorder.h"
#include "history/history_test_support.h"
#include "history/pasteboard_readers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

using namespace vex::history;
using namespace vex::history::testing;

// Each test gets a new store and a new recorder built on it. Tests drive the recorder by calling
// pollPasteboard() themselves, and reads_ counts the reads it reports as finished, so a test can
// tell a poll that led to a read from one that did not.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<VexmoraCaptureHistory>();
    store_->setClipboardHistoryEnabled(true);
    store_->setEnabled(false);  // clipboard entries do not need the capture history
    recorder_ = std::make_unique<VexmoraClipboardHistory>(*store_);
    recorder_->setReadFinished([this] { ++reads_; });
  }
  void TearDown() override {
    // The recorder was built on the store, so it is shut down first, while the store is still
    // running.
    recorder_->shutdown();
    store_->shutdown();
  }

  // Copies and waits until the server has seen the new owner.
  void copy(QMimeData* data) {
    // Taken before the new data is set: a count taken afterwards could already include this copy,
    // and the wait for a higher one would then run out.
    const int64_t before = pasteboardChangeCount();
    // The clipboard takes ownership of the data, so callers hand over a fresh heap object and
    // never delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(spinUntil([&] { return pasteboardChangeCount() > before; }));
  }
  void copyText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    copy(data);
  }
  void copyImage(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    copy(data);
  }

  // Polls (as the timer would) until one more read has finished.
  bool pollUntilRead() {
    // A read ends some time after the poll that began it, so polling repeats until the count
    // passes this value. Reads that record nothing count too, which lets the skipping test wait
    // for them.
    const int before = reads_;
    return spinUntil(
        [&] {
          recorder_->pollPasteboard();
          return reads_ > before;
        },
        20000);
  }
  QList<VexmoraCaptureHistoryEntry> entries() {
    // Entries still being saved would be missing from the list without this wait.
    store_->waitUntilIdle();
    return store_->entriesWithLimit(100);
  }

  // Members are destroyed in reverse order, so the temporary home outlives the store and the
  // recorder.
  TemporaryHome home_;
  std::unique_ptr<VexmoraCaptureHistory> store_;
  std::unique_ptr<VexmoraClipboardHistory> recorder_;
  int reads_ = 0;
};

TEST_F(RecorderTest, RecordsNewTextsAndImagesButNotRepeatsOrWhatWasThereBefore) {
  copyText(QStringLiteral("there before"));
  recorder_->start();
  recorder_->pollPasteboard();
  EXPECT_EQ(reads_, 0);

  copyText(QStringLiteral("  alpha words \n"));
  ASSERT_TRUE(pollUntilRead());
  // The fingerprint is made from the trimmed text, so the next copy, without the spaces and
  // newline, counts as a repeat.
  EXPECT_EQ(recorder_->lastFingerprint(), QStringLiteral("t:alpha words"));
  copyText(QStringLiteral("alpha words"));  // the same text again
  ASSERT_TRUE(pollUntilRead());
  copyImage(noiseImage(900, 700, 3));  // well beyond one request: an incremental transfer
  ASSERT_TRUE(pollUntilRead());
  EXPECT_TRUE(recorder_->lastFingerprint().startsWith(QStringLiteral("i:900:700:")));
  // Repeats are judged against the last fingerprint only. The image came in between, so four reads
  // leave three entries: text, image, text.
  copyText(QStringLiteral("alpha words"));  // A, B, A: recorded again
  ASSERT_TRUE(pollUntilRead());

  const auto recorded = entries();
  ASSERT_EQ(recorded.size(), 3);
  EXPECT_EQ(recorded[0].typeLabel, QStringLiteral("文本"));
  EXPECT_EQ(recorded[1].typeLabel, QStringLiteral("图片"));
  EXPECT_EQ(recorded[2].typeLabel, QStringLiteral("文本"));
  EXPECT_EQ(store_->searchTextForEntry(recorded[0]), std::optional<QString>(QStringLiteral("alpha words")));
  const auto image = store_->loadArtifactWithIdentifier(recorded[1].identifier);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->image().size(), QSize(900, 700));
  EXPECT_EQ(store_->loadArtifactWithIdentifier(recorded[0].identifier)->image().size(), QSize(480, 280));
}

TEST_F(RecorderTest, SkipsPasswordsFileCopiesBlankTextAndOwnWrites) {
  recorder_->start();
  const QString picture = home_.path() + QStringLiteral("/picture.png");
  // The file really exists, so the copy below is skipped for being a file copy and not because the
  // picture could not be loaded.
  ASSERT_TRUE(flatImage(30, 30).save(picture));
  struct Copy {
    const char* what;
    // A function, not a ready object, because the clipboard takes over what it is given; each one
    // is made just before its own copy.
    std::function<QMimeData*()> make;
  };
  const Copy skipped[] = {
      {"password",
       [] {
         auto* d = new QMimeData;
         d->setText(QStringLiteral("hunter2"));
         d->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
         return d;
       }},
      {"picture file",
       [&] {
         auto* d = new QMimeData;
         d->setUrls({QUrl::fromLocalFile(picture)});
         return d;
       }},
      {"blank text",
       [] {
         auto* d = new QMimeData;
         d->setText(QStringLiteral(" \n \t"));
         return d;
       }},
  };
  for (const Copy& c : skipped) {
    copy(c.make());
    EXPECT_TRUE(pollUntilRead()) << c.what;
  }
  // Our own write is not even read.
  copyText(QStringLiteral("our own"));
  // Called once copyText() has seen the server's change count rise, so the mark covers this very
  // copy. The next copy is recorded as usual.
  noteOwnPasteboardWrite();
  const int before = reads_;
  recorder_->pollPasteboard();
  EXPECT_EQ(reads_, before);
  copyText(QStringLiteral("recorded"));
  ASSERT_TRUE(pollUntilRead());
  const auto recorded = entries();
  ASSERT_EQ(recorded.size(), 1);
  EXPECT_EQ(store_->searchTextForEntry(recorded[0]), std::optional<QString>(QStringLiteral("recorded")));
}

TEST_F(RecorderTest, NothingWhileOffOrPaused) {
  recorder_->start();
  store_->setPaused(true);
  copyText(QStringLiteral("while paused"));
  for (int i = 0; i < 5; ++i) recorder_->pollPasteboard();
  EXPECT_EQ(reads_, 0);
  // Resumed: the content copied meanwhile is looked at by the next poll.
  store_->setPaused(false);
  ASSERT_TRUE(pollUntilRead());
  EXPECT_EQ(entries().size(), 1);
  store_->setClipboardHistoryEnabled(false);
  recorder_->syncEnabled();
  EXPECT_FALSE(recorder_->isRunning());
}

}  // namespace

int main(int argc, char** argv) {
  // The clipboard needs a living application object, so it is created before the tests run and
  // outlasts them all.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
