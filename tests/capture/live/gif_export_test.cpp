#include "annotation/stored_item.h"
#include "annotation/model/annotation_item.h"
#include "capture/live/gif_export.h"
#include "capture/live/gif_file_writer.h"
#include "annotation/render/vector_path_painter.h"
#include "capture/output/capture_output_gif.h"
#include "capture/selection/selection_shape.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace vex::capture {

namespace gif_export_test {
namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "gif-export-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* a = new QGuiApplication(argc, argv);
  return *a;
}

// A recording of solid frames; a delay of 0 is written as the file says.
std::string writeRecording(const QString& folder, std::vector<int> delays, QColor colour = Qt::red) {
  const std::string path = (folder + QStringLiteral("/rec.gif")).toStdString();
  GifFileWriter writer;
  EXPECT_TRUE(writer.create(path));
  QImage frame(60, 40, QImage::Format_ARGB32_Premultiplied);
  frame.fill(colour);
  for (int d : delays) {
    auto q = quantizeGifFrame(frame.constBits(), 60, 40, int(frame.bytesPerLine()));
    EXPECT_TRUE(writer.addFrame(*q, d > 0 ? d : 1));
  }
  EXPECT_TRUE(writer.finish());
  return path;
}

GifExportSnapshot roundedSnapshot() {
  GifExportSnapshot s;
  s.shape.currentMode = 3;
  s.shape.selectedRect = {100, 100, 60, 40};
  s.shape.cornerRadii = {12, 12, 12, 12};
  s.shape.viewWidth = 800;
  s.shape.viewHeight = 600;
  s.annotations.selectedRect = QRectF(100, 100, 60, 40);
  return s;
}

TEST(GifExport, RenderingIsNeededOnlyForItemsWatermarkOrCorners) {
  GifExportSnapshot s;
  s.shape.cornerRadii = {0, 0, 0, 0};
  EXPECT_FALSE(gifExportNeedsRendering(s));
  s.shape.cornerRadii = {0, 3, 0, 0};
  EXPECT_TRUE(gifExportNeedsRendering(s));
  s.shape.cornerRadii.clear();
  s.annotations.watermark.enabled = true;
  EXPECT_FALSE(gifExportNeedsRendering(s));  // no preset
  s.annotations.items.append(annotation::AnnotationItem());
  EXPECT_TRUE(gifExportNeedsRendering(s));
}

TEST(GifExport, RoundedCornersBecomeTransparentInEveryFrame) {
  app();
  QTemporaryDir dir;
  const std::string recording = writeRecording(dir.path(), {10, 20, 30});
  const std::string output = (dir.path() + QStringLiteral("/out.gif")).toStdString();
  std::atomic<bool> cancel{false};
  std::vector<int> progress;
  ASSERT_TRUE(writeAnnotatedGif(recording, output, roundedSnapshot(), cancel, 3,
                                [&](int written, int total) { progress.push_back(written * 10 + total); }));
  EXPECT_EQ(progress, (std::vector<int>{13, 23, 33}));  // counted from 1, the last reads n/n
  const auto gif = decodeGifFile(output);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& px = gif->frames[i].bgra;
    EXPECT_EQ(px[3], 0) << "corner not transparent";
    const size_t centre = (size_t(20) * 60 + 30) * 4;
    EXPECT_EQ(px[centre + 2], 255);
    EXPECT_EQ(px[centre + 3], 255);
    EXPECT_EQ(gif->frames[i].delayCentiseconds, int(i + 1) * 10);
  }
}

TEST(GifExport, TheShapeCutsAFrameAsAPaintersClipWould) {
  app();
  const GifExportSnapshot s = roundedSnapshot();
  QImage frame(60, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) frame.setPixel(x, y, qRgb(x * 4, y * 6, 255 - x * 2));
  const QImage cut = renderGifExportFrame(frame, s).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(cut.size(), frame.size());
  // The same frame painted through the shape as a clip path (y up from the bottom).
  const auto path = createOutputSelectionPath(s.shape, 60, 40);
  ASSERT_TRUE(path);
  QPainterPath clip = QTransform(1, 0, 0, -1, 0, 40).map(annotation::toPainterPath(*path, Qt::WindingFill));
  clip.setFillRule(Qt::WindingFill);
  QImage painted(60, 40, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  QPainter p(&painted);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipPath(clip);
  p.drawImage(0, 0, frame);
  p.end();
  int edge = 0, worst = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const QRgb a = cut.pixel(x, y), b = painted.pixel(x, y);
      worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                        std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (qAlpha(a) > 0 && qAlpha(a) < 255) ++edge;
    }
  EXPECT_GT(edge, 8);     // the rounded corners are antialiased
  EXPECT_LE(worst, 1);    // at most a rounding step from the painter's clip
  EXPECT_EQ(qAlpha(cut.pixel(0, 0)), 0);
  EXPECT_EQ(cut.pixel(30, 20), frame.pixel(30, 20));
}

TEST(GifExport, DrawnItemsKeepTheirColoursInEveryFrame) {
  app();
  QTemporaryDir dir;
  const std::string recording = writeRecording(dir.path(), {10, 10}, Qt::green);
  const std::string output = (dir.path() + QStringLiteral("/out.gif")).toStdString();
  GifExportSnapshot s = roundedSnapshot();
  s.shape.cornerRadii = {0, 0, 0, 0};
  // A thick red frame over the whole selection (view points, y up).
  s.annotations.items.append(vex::annotation::storedItem(QVariantMap{{"tool", "frame"},
                                                        {"start", annotation::pointDictionary({104, 104})},
                                                        {"end", annotation::pointDictionary({156, 136})},
                                                        {"strokeWidth", 4.0}}));
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(writeAnnotatedGif(recording, output, s, cancel, 2, {}));
  const auto gif = decodeGifFile(output);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  for (const auto& f : gif->frames) {
    // The frame's left edge, 4 points in, at mid-height: the default red.
    const uint8_t* p = f.bgra.data() + (size_t(20) * 60 + 4) * 4;
    EXPECT_GT(p[2], 200) << "red " << int(p[2]) << " green " << int(p[1]) << " blue " << int(p[0]);
    EXPECT_LT(p[0], 100);
    const uint8_t* centre = f.bgra.data() + (size_t(20) * 60 + 30) * 4;
    EXPECT_EQ(centre[1], 255);
  }
}

TEST(GifExport, CancelAndUnreadableRecordingsLeaveNoOutput) {
  app();
  QTemporaryDir dir;
  const std::string recording = writeRecording(dir.path(), {10, 10});
  const std::string output = (dir.path() + QStringLiteral("/out.gif")).toStdString();
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(writeAnnotatedGif(recording, output, roundedSnapshot(), cancel, 2, {}));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(output)));
  cancel = false;
  EXPECT_FALSE(writeAnnotatedGif((dir.path() + QStringLiteral("/none.gif")).toStdString(), output, roundedSnapshot(),
                                 cancel, 2, {}));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(output)));
}

// What a GIF output reported to its caller; none while it has not reported.
template <typename Output>
std::optional<bool> outcomeOf(Output output, const QString& recording, const CaptureOutputHooks& hooks) {
  std::optional<bool> outcome;
  output(recording, hooks, [&outcome](bool delivered) { outcome = delivered; });
  return outcome;
}
std::optional<bool> copyOutcome(const QString& recording, const CaptureOutputHooks& hooks) {
  return outcomeOf(copyGifToClipboard, recording, hooks);
}
std::optional<bool> saveOutcome(const QString& recording, const CaptureOutputHooks& hooks) {
  return outcomeOf(saveGifToFile, recording, hooks);
}

TEST(GifOutput, CopyPutsTheBytesAndATemporaryFileAndReplacesTheLastOne) {
  app();
  QTemporaryDir dir;
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  const QString recording = QString::fromStdString(writeRecording(dir.path(), {10}));
  QByteArray offered;
  QString offeredFile;
  CaptureOutputHooks hooks;
  hooks.writeClipboardGif = [&](const QByteArray& bytes, const QString& file) {
    offered = bytes;
    offeredFile = file;
    return true;
  };
  int ownWrites = 0;
  hooks.noteOwnClipboardWrite = [&] { ++ownWrites; };
  ASSERT_EQ(copyOutcome(recording, hooks), true);
  QFile in(recording);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(offered, in.readAll());
  EXPECT_TRUE(QFileInfo(offeredFile).fileName().startsWith(QStringLiteral("Vexmora_Clipboard_")));
  EXPECT_TRUE(QFile::exists(offeredFile));
  EXPECT_TRUE(QFile::exists(recording));  // the recording stays
  const QString first = offeredFile;
  ASSERT_EQ(copyOutcome(recording, hooks), true);
  EXPECT_NE(offeredFile, first);
  EXPECT_FALSE(QFile::exists(first));  // the second copy deletes the first file
  EXPECT_EQ(ownWrites, 2);

  // A failed render, or a clipboard that cannot be written, is no success.
  hooks.renderGIF = [](auto then) {
    then(std::nullopt);
    return true;
  };
  EXPECT_EQ(copyOutcome(recording, hooks), false);
  hooks.renderGIF = {};
  hooks.writeClipboardGif = [](const QByteArray&, const QString&) { return false; };
  EXPECT_EQ(copyOutcome(recording, hooks), false);
}

TEST(GifOutput, ARenderReadyLaterIsCopiedThenAndADroppedRequestReportsNothing) {
  app();
  QTemporaryDir dir;
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  const QString recording = QString::fromStdString(writeRecording(dir.path(), {10}));
  const QString render = dir.path() + QStringLiteral("/render.gif");
  ASSERT_TRUE(QFile::copy(recording, render));
  std::function<void(std::optional<QString>)> pending;
  int offers = 0, hidden = 0, shown = 0;
  CaptureOutputHooks hooks;
  hooks.renderGIF = [&](std::function<void(std::optional<QString>)> then) {
    pending = std::move(then);
    return true;
  };
  hooks.writeClipboardGif = [&](const QByteArray&, const QString&) {
    ++offers;
    return true;
  };
  hooks.hideOverlayWindows = [&] { ++hidden; };
  hooks.reshowOverlayWindows = [&] { ++shown; };

  std::optional<bool> outcome;
  copyGifToClipboard(recording, hooks, [&](bool delivered) { outcome = delivered; });
  EXPECT_FALSE(outcome.has_value());  // nothing copied before the render is ready
  EXPECT_EQ(offers, 0);
  ASSERT_TRUE(pending);
  pending(render);
  EXPECT_EQ(outcome, true);
  EXPECT_EQ(offers, 1);
  EXPECT_FALSE(QFile::exists(render));  // the render is the caller's and goes after the copy

  // While another export runs the request is dropped: no outcome, no copy, and
  // a save gives the capture back at once.
  hooks.renderGIF = [](auto) { return false; };
  EXPECT_EQ(copyOutcome(recording, hooks), std::nullopt);
  EXPECT_EQ(saveOutcome(recording, hooks), std::nullopt);
  EXPECT_EQ(offers, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shown, 1);
}

TEST(GifOutput, SaveReplacesAnExistingFileAndCancelDeletesOnlyARender) {
  app();
  QTemporaryDir dir;
  const QString recording = QString::fromStdString(writeRecording(dir.path(), {10}));
  const QString target = dir.path() + QStringLiteral("/saved.gif");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  int hidden = 0, shown = 0;
  CaptureOutputHooks hooks;
  hooks.hideOverlayWindows = [&] { ++hidden; };
  hooks.reshowOverlayWindows = [&] { ++shown; };
  hooks.chooseGifSavePath = [&](const QString& proposed) {
    EXPECT_EQ(proposed, QStringLiteral("Vexmora_Recording.gif"));
    return std::optional<QString>(target);
  };
  ASSERT_EQ(saveOutcome(recording, hooks), true);
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("GIF89a"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("vexmora-tmp")).size(), 0);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shown, 1);  // back also after success

  // Cancelled: an annotated render is deleted, the recording never.
  const QString render = dir.path() + QStringLiteral("/render.gif");
  ASSERT_TRUE(QFile::copy(recording, render));
  hooks.renderGIF = [&](auto then) {
    then(render);
    return true;
  };
  hooks.chooseGifSavePath = [](const QString&) { return std::optional<QString>(); };
  EXPECT_EQ(saveOutcome(recording, hooks), false);
  EXPECT_FALSE(QFile::exists(render));
  EXPECT_TRUE(QFile::exists(recording));
  EXPECT_EQ(shown, 2);
}

TEST(GifOutput, ASavedGifFollowsTheUmaskLikeASavedPng) {
  app();
  // The recording is a private temporary file (0600); the saved copy is the user's.
  for (const mode_t umask : {mode_t(022), mode_t(027)}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << umask);
    const mode_t previous = ::umask(umask);
    QTemporaryDir dir;
    const QString recording = QString::fromStdString(writeRecording(dir.path(), {10}));
    ASSERT_TRUE(QFile::setPermissions(recording, QFile::ReadOwner | QFile::WriteOwner));
    const QString target = dir.path() + QStringLiteral("/saved.gif");
    CaptureOutputHooks hooks;
    hooks.chooseGifSavePath = [&](const QString&) { return std::optional<QString>(target); };
    EXPECT_EQ(saveOutcome(recording, hooks), true);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~umask);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("GIF89a"));
    ::umask(previous);
  }
}

TEST(GifOutput, ARecordingIsNeverPinned) {
  CaptureOutputState state;
  state.recordedGIFPath = QStringLiteral("/x/rec.gif");
  int artifacts = 0;
  CaptureOutputHooks hooks;
  hooks.createFinalArtifact = [&] {
    ++artifacts;
    return ArtifactPointer();
  };
  EXPECT_FALSE(generatePinAndClose(state, hooks));
  EXPECT_EQ(artifacts, 0);
}

}  // namespace
}  // namespace gif_export_test

}  // namespace vex::capture
