// The export as the capture runs it: no loop of its own, Esc cancels it and
// the capture may export again at once, while the cancelled worker stops.

#include "annotation/stored_item.h"
#include "annotation/model/annotation_item.h"
#include "capture/live/gif_export.h"
#include "capture/live/gif_file_writer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "support/slowness.h"

namespace vex::capture {

namespace gif_export_session_test {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "gif-export-session-test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Runs the application's loop until the condition holds (generous deadline:
// the machine may be loaded).
bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
  QDeadlineTimer deadline(vex::test::scaledDeadline(milliseconds));
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A recording long enough that an export is still running when it is cancelled.
QString writeRecording(const QString& folder, int frames) {
  const QString path = folder + QStringLiteral("/rec.gif");
  GifFileWriter writer;
  EXPECT_TRUE(writer.create(path.toStdString()));
  QImage frame(320, 200, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < frames; ++i) {
    frame.fill(QColor::fromHsv((i * 7) % 360, 200, 220));
    auto q = quantizeGifFrame(frame.constBits(), frame.width(), frame.height(), int(frame.bytesPerLine()));
    EXPECT_TRUE(writer.addFrame(*q, 10));
  }
  EXPECT_TRUE(writer.finish());
  return path;
}

GifExportSnapshot framedSnapshot() {
  GifExportSnapshot s;
  s.shape.currentMode = 3;
  s.shape.selectedRect = {0, 0, 320, 200};
  s.shape.viewWidth = 800;
  s.shape.viewHeight = 600;
  s.annotations.selectedRect = QRectF(0, 0, 320, 200);
  s.annotations.items.append(vex::annotation::storedItem(QVariantMap{{"tool", "frame"},
                                                        {"start", annotation::pointDictionary({20, 20})},
                                                        {"end", annotation::pointDictionary({300, 180})},
                                                        {"strokeWidth", 4.0}}));
  return s;
}

QStringList annotatedFiles(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, {QStringLiteral("Vexmora_Annotated_*.gif")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

// Whether the application lets an Esc press or release through to an object.
bool escapeGetsThrough(QEvent::Type type) {
  struct Seen : QObject {
    bool seen = false;
    bool event(QEvent* e) override {
      if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) seen = true;
      return QObject::event(e);
    }
  };
  Seen receiver;
  QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&receiver, &key);
  return receiver.seen;
}

class GifExportSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir_.isValid());
    qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
    recording_ = writeRecording(dir_.path(), 240);
  }
  QTemporaryDir dir_;
  QString recording_;
};

TEST_F(GifExportSessionTest, EscCancelsTheExportAloneAndASecondExportStartsAtOnce) {
  std::optional<std::optional<QString>> first;
  ASSERT_TRUE(startRenderedGIF(recording_, framedSnapshot(), nullptr, [&](auto file) { first = file; }));
  // Returned at once: the export runs beside the application's own loop.
  EXPECT_FALSE(first.has_value());
  EXPECT_TRUE(renderedGIFRunning());
  // A second request while it runs is dropped, its callback never called.
  bool droppedCalled = false;
  EXPECT_FALSE(startRenderedGIF(recording_, framedSnapshot(), nullptr, [&](auto) { droppedCalled = true; }));
  ASSERT_TRUE(waitFor([&] { return !annotatedFiles(dir_.path()).isEmpty(); })) << "no export started";

  // Esc's press and its release are taken; the caller hears of the cancel at once.
  EXPECT_FALSE(escapeGetsThrough(QEvent::KeyPress));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_FALSE(renderedGIFRunning());
  EXPECT_FALSE(escapeGetsThrough(QEvent::KeyRelease));
  // The next Esc is the capture's again.
  EXPECT_TRUE(escapeGetsThrough(QEvent::KeyPress));
  EXPECT_TRUE(escapeGetsThrough(QEvent::KeyRelease));

  // Exported again straight away, while the cancelled worker may still stop.
  std::optional<std::optional<QString>> second;
  ASSERT_TRUE(startRenderedGIF(recording_, framedSnapshot(), nullptr, [&](auto file) { second = file; }));
  ASSERT_TRUE(waitFor([&] { return second.has_value(); }, 120000)) << "the second export never finished";
  ASSERT_TRUE(second->has_value());
  const auto gif = decodeGifFile((*second)->toStdString());
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 240u);
  // Only the delivered file is left: the cancelled export removed its own.
  ASSERT_TRUE(waitFor([&] { return annotatedFiles(dir_.path()) == QStringList{**second}; }));
  EXPECT_FALSE(droppedCalled);
  QFile::remove(**second);
}

TEST_F(GifExportSessionTest, NothingToDrawHandsBackTheRecordingAtOnce) {
  GifExportSnapshot plain;
  plain.shape.selectedRect = {0, 0, 320, 200};
  std::optional<std::optional<QString>> result;
  ASSERT_TRUE(startRenderedGIF(recording_, plain, nullptr, [&](auto file) { result = file; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, recording_);
  EXPECT_FALSE(renderedGIFRunning());
}

}  // namespace
}  // namespace gif_export_session_test

}  // namespace vex::capture
