/*
 * Exercises the ways a finished capture leaves the program: clipboard, file, pin and history.
 * Tests pass the output functions a set of hooks that stand in for the surrounding windows and
 * record the calls, then read the Recorder to see what was asked. Clipboard contents are mostly
 * read through a separate xclip process, since a read inside this one would not prove what other
 * clients receive. A failed composition, save or new pin brings the overlay windows back, while a
 * refused edit of an existing pin leaves them alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QMimeData>

#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/output/capture_output.h"
#include "capture/output/capture_output_clipboard.h"
#include "platform/base/system_log.h"
#include "platform/temporary_home.h"
#include "support/slowness.h"

using namespace vex::capture;

namespace {

// A picture with four coloured quadrants: pixel probes tell any flip or offset.
QImage quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  // The left and top parts take the halves rounded down and the others take the rest, so odd sizes
  // leave no gap: a width of 321 splits into 160 and 161, a height of 207 into 103 and 104.
  p.fillRect(0, 0, w / 2, h / 2, Qt::red);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
  p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(255, 255, 0));
  return image;
}

ArtifactPointer artifactOf(const QImage& image) {
  return VexmoraCaptureArtifact::initWithImage(image, 1, 0, QRectF(10, 20, image.width(), image.height()), 1);
}

// Runs another X client while this process keeps serving the clipboard.
QByteArray runClient(const QString& program, const QStringList& arguments) {
  QProcess process;
  // An event loop instead of a blocking wait: this process owns the clipboard, so it has to handle
  // events to answer the client's request, and blocking here would leave both sides waiting.
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // A program that cannot be started emits no finished(), so without this connection the loop
  // would run until the timeout.
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  // The loop is the timer's receiver, so a shot still pending when the function returns is dropped
  // with it.
  QTimer::singleShot(15000, &loop, &QEventLoop::quit);
  process.start(program, arguments);
  loop.exec();
  // Still running means that the 15 seconds ran out. The client is killed and the empty result
  // makes the caller's check fail instead of hanging the run.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(vex::test::scaledDeadline(2000));
    return {};
  }
  return process.readAllStandardOutput();
}

// xclip prints the selection converted to the given target; the target name TARGETS gives the list
// of formats on offer instead.
QByteArray clipboardFromAnotherClient(const QString& type) {
  return runClient(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
}

// Records what the hooks were asked to do.
struct Recorder {
  int reshows = 0;
  int closes = 0;
  int ownWrites = 0;
  QStringList messages;
  QStringList feedback;
  QStringList submittedLabels;
  // Kept instead of called, so a test decides when a history write ends and whether it succeeded.
  std::vector<std::function<void(bool)>> completions;
  QStringList searchTexts;
  // The immediate answer to a submission, separate from the success reported later through a
  // completion.
  bool historyAccepts = true;
};

// The hooks hold the Recorder by reference, so it has to outlive them. Hooks that are not set here
// stay at their defaults, and tests that need them add their own.
CaptureOutputHooks hooksFor(Recorder& r, std::function<ArtifactPointer()> make) {
  CaptureOutputHooks hooks;
  hooks.createFinalArtifact = std::move(make);
  hooks.reshowOverlayWindows = [&r] { ++r.reshows; };
  hooks.closeAllOverlayWindows = [&r] { ++r.closes; };
  hooks.showModeIndicatorText = [&r](const QString& text) { r.messages << text; };
  hooks.showCopiedFeedback = [&r](const QString& text) { r.feedback << text; };
  hooks.noteOwnClipboardWrite = [&r] { ++r.ownWrites; };
  hooks.submitToHistory = [&r](const ArtifactPointer& a, const QString& label, std::function<void(bool)> done) {
    // A null artifact is refused without a trace. Any other submission is recorded, even when
    // historyAccepts makes the answer false.
    if (!a) return false;
    r.submittedLabels << label;
    r.completions.push_back(std::move(done));
    return r.historyAccepts;
  };
  // Text and identifier are joined as "text@id", so one comparison checks both.
  hooks.attachSearchText = [&r](const QString& text, const QString& id) { r.searchTexts << text + "@" + id; };
  return hooks;
}

// GoogleTest builds a new fixture for each test, so each one gets its own temporary home.
class CaptureOutputTest : public ::testing::Test {
 protected:
  vex::test::TemporaryHome home_;
};

// Answers as the two flags say, except that a null artifact is always refused, and keeps what it
// was given for the test to check.
class FakePins : public PinHandOff {
 public:
  bool acceptEdit = true;
  bool makePin = true;
  QRectF frame;
  int finished = 0;
  bool lastEdited = false;
  bool applyEditedArtifact(const ArtifactPointer& a) override { return a && acceptEdit; }
  bool pinArtifact(const ArtifactPointer& a, const QRectF& f) override {
    // Noted before the answer, so the frame is recorded even for a refused pin.
    frame = f;
    return a && makePin;
  }
  void finishPinning(bool edited) override {
    ++finished;
    lastEdited = edited;
  }
};

}  // namespace

TEST_F(CaptureOutputTest, CopiedImageIsReadBackByAnotherXClient) {
  const QImage picture = quadrants(321, 207);
  const ArtifactPointer artifact = artifactOf(picture);
  Recorder r;
  CaptureOutputState state;
  // Text already recognized must reach history as search text, tied to the identifier of the
  // artifact that was copied.
  state.ocrSourceText = QStringLiteral("识别的文字");
  ASSERT_TRUE(copyToClipboard(state, hooksFor(r, [&] { return artifact; })));
  EXPECT_EQ(r.ownWrites, 1);
  EXPECT_EQ(r.submittedLabels, QStringList{QStringLiteral("图片")});
  EXPECT_EQ(r.searchTexts, QStringList{QStringLiteral("识别的文字@") + artifact->identifier()});
  EXPECT_EQ(r.reshows, 0);

  for (int round = 0; round < 2; ++round) {  // the same bytes serve every request
    const QByteArray png = clipboardFromAnotherClient(QStringLiteral("image/png"));
    ASSERT_TRUE(png.startsWith("\x89PNG")) << "round " << round << ", " << png.size() << " bytes";
    const QImage back = QImage::fromData(png, "PNG");
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(315, 5), QColor(Qt::green));
    EXPECT_EQ(back.pixelColor(5, 200), QColor(Qt::blue));
    EXPECT_EQ(back.pixelColor(315, 200), QColor(255, 255, 0));
    // Red ends at (159, 102) and yellow begins at (160, 103), so these two probes sit beside the
    // crossing and catch a small offset that the probes near the corners would miss.
    EXPECT_EQ(back.pixelColor(159, 102), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(161, 104), QColor(255, 255, 0));
  }
  // This process reads the image too, as any Qt application would.
  const QImage local = QGuiApplication::clipboard()->image();
  EXPECT_EQ(local.size(), picture.size());
  // Only PNG is served: any other image type would be encoded when asked
  // for, on the main thread.
  const QByteArray targets = clipboardFromAnotherClient(QStringLiteral("TARGETS"));
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
  for (const char* other : {"image/jpeg", "image/bmp", "image/tiff"}) {
    EXPECT_FALSE(targets.contains(other)) << other << " offered: " << targets.toStdString();
    // Asks for the type as well as reading the list, since a format could be served without being
    // advertised.
    EXPECT_TRUE(clipboardFromAnotherClient(QLatin1String(other)).isEmpty()) << other << " served";
  }
}

TEST_F(CaptureOutputTest, FailedCompositionKeepsWhatTheClipboardHeld) {
  QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
  // Proves that another client can read the text beforehand, so the same check after the failure
  // means something.
  ASSERT_EQ(clipboardFromAnotherClient(QStringLiteral("UTF8_STRING")), "keep me");

  Recorder r;
  EXPECT_FALSE(copyToClipboard({}, hooksFor(r, [] { return ArtifactPointer(); })));
  EXPECT_EQ(r.reshows, 1);
  // No own write may be noted, because the clipboard was not touched.
  EXPECT_EQ(r.ownWrites, 0);
  EXPECT_TRUE(r.submittedLabels.isEmpty());
  EXPECT_EQ(clipboardFromAnotherClient(QStringLiteral("UTF8_STRING")), "keep me");

  // A failed clipboard write is a failed copy too, and the toolbar says so.
  CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(20, 20)); });
  // Here the picture is composed and only the delivery fails, so the test reaches the step after
  // the one that failed above.
  hooks.writeClipboardImage = [](const QImage&) { return false; };
  copyFromToolbar({}, hooks);
  // The Recorder is shared by both halves: one reshow from the failed composition and one from
  // this copy.
  EXPECT_EQ(r.reshows, 2);
  EXPECT_EQ(r.closes, 0);
  EXPECT_EQ(r.messages, QStringList{QStringLiteral("复制失败，请重试")});
  EXPECT_TRUE(r.feedback.isEmpty());
}

TEST_F(CaptureOutputTest, AnEncoderThatThrowsIsAFailedCopyAndTheClipboardKeepsItsText) {
  QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
  ASSERT_EQ(clipboardFromAnotherClient(QStringLiteral("UTF8_STRING")), "keep me");
  // Two kinds of exception and an empty result have to end the same way: a message, no closing and
  // no own write noted.
  const std::function<QByteArray(const QImage&)> failures[] = {
      [](const QImage&) -> QByteArray { throw std::bad_alloc(); },
      [](const QImage&) -> QByteArray { throw std::runtime_error("zlib"); },
      [](const QImage&) { return QByteArray(); },
  };
  for (const auto& failing : failures) {
    // This setting outlasts the Recorder and the test itself, so it has to be undone below.
    setClipboardPngEncoder(failing);
    Recorder r;
    copyFromToolbar({}, hooksFor(r, [] { return artifactOf(quadrants(64, 48)); }));
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("复制失败，请重试")});
    EXPECT_EQ(r.closes, 0);
    EXPECT_EQ(r.ownWrites, 0);
    EXPECT_TRUE(r.feedback.isEmpty());
  }
  // An empty function brings back the built-in encoder, which the rest of this test and later
  // tests rely on.
  setClipboardPngEncoder({});
  EXPECT_EQ(clipboardFromAnotherClient(QStringLiteral("UTF8_STRING")), "keep me");
  // The built-in encoder's bytes are ready before the clipboard changes: a
  // request is answered from them, never by encoding on the main thread.
  ASSERT_TRUE(writeImageToClipboard(quadrants(64, 48)));
  const QMimeData* served = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(QImage::fromData(served->data(QStringLiteral("image/png")), "PNG").size(), QSize(64, 48));
}

TEST_F(CaptureOutputTest, ToolbarCopyClosesTheCaptureAndShowsTheFeedback) {
  Recorder r;
  copyFromToolbar({}, hooksFor(r, [] { return artifactOf(quadrants(30, 30)); }));
  EXPECT_EQ(r.closes, 1);
  EXPECT_EQ(r.feedback, QStringList{QStringLiteral("已复制到剪贴板")});
  EXPECT_TRUE(r.messages.isEmpty());
}

TEST_F(CaptureOutputTest, SaveThroughThePanelReplacesTheConfirmedFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath("chosen.png");
  {
    // The inner block closes the file before the save starts, so the old bytes are really on disk
    // to be replaced.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
  }
  Recorder r;
  CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(64, 48)); });
  QString proposed;
  hooks.chooseSavePath = [&](const QString& name) -> std::optional<QString> {
    proposed = name;
    return path;
  };
  ASSERT_TRUE(saveToFile({}, hooks));
  EXPECT_TRUE(proposed.startsWith("Vexmora_Screenshot_")) << proposed.toStdString();
  const QImage saved(path);
  ASSERT_EQ(saved.size(), QSize(64, 48));
  // (60, 44) lies in the lower right quadrant, which starts at (32, 24), so yellow shows that the
  // picture is neither flipped nor cut short.
  EXPECT_EQ(saved.pixelColor(60, 44), QColor(255, 255, 0));
  EXPECT_EQ(r.submittedLabels, QStringList{QStringLiteral("图片")});
  EXPECT_EQ(r.reshows, 0);

  // Cancelling the panel keeps the capture open without a message.
  hooks.chooseSavePath = [](const QString&) { return std::optional<QString>(); };
  // The artifact is composed as before, and only the missing path ends the save.
  EXPECT_FALSE(saveToFile({}, hooks));
  EXPECT_EQ(r.reshows, 1);
  EXPECT_TRUE(r.messages.isEmpty());
}

TEST_F(CaptureOutputTest, AutomationSaveNeverOverwritesAndReportsFailures) {
  // Guards the list in case a line is logged from another thread.
  std::mutex linesMutex;
  QStringList lines;
  vex::platform::setLogSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  });
  QTemporaryDir folder;
  Recorder r;
  CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(16, 16)); });
  int panels = 0;
  // Counts the calls: with a target path set, the save must not ask for one.
  hooks.chooseSavePath = [&](const QString&) -> std::optional<QString> {
    ++panels;
    return std::nullopt;
  };
  CaptureOutputState state;
  state.automationTargetPath = folder.filePath("auto.png");
  ASSERT_TRUE(saveToFile(state, hooks));
  EXPECT_EQ(QImage(state.automationTargetPath).size(), QSize(16, 16));
  EXPECT_EQ(panels, 0);

  const QByteArray before = [&] {
    QFile f(state.automationTargetPath);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // A different size from the first picture, so an overwrite would change the bytes compared
  // below.
  hooks.createFinalArtifact = [] { return artifactOf(quadrants(40, 40)); };
  EXPECT_FALSE(saveToFile(state, hooks));
  QFile after(state.automationTargetPath);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(r.reshows, 1);
  // The message says why: trying again cannot help.
  EXPECT_EQ(r.messages, QStringList{QStringLiteral("保存失败：%1 处已有文件").arg(state.automationTargetPath)});
  // The refused save added nothing to history; the single entry is from the first one.
  EXPECT_EQ(r.submittedLabels.size(), 1);

  // A scrolling capture's automated save names itself in the log.
  state.automationTargetPath = folder.filePath("missing-folder/auto.png");
  state.automationSaveFailureText = QStringLiteral("长截图自动保存失败");
  EXPECT_FALSE(saveToFile(state, hooks));
  EXPECT_EQ(r.reshows, 2);
  // The sink refers to locals of this test, so it is removed before they go, and before the lines
  // are read without the lock.
  vex::platform::setLogSink({});
  ASSERT_EQ(lines.size(), 2);
  // The first failure carries the default wording, the second the text set in
  // automationSaveFailureText.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[Vexmora] 自动保存失败: "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[Vexmora] 长截图自动保存失败: "))) << lines[1].toStdString();

  // No artifact: nothing is written, the windows come back with the message.
  hooks.createFinalArtifact = [] { return ArtifactPointer(); };
  state.automationTargetPath = folder.filePath("never.png");
  EXPECT_FALSE(saveToFile(state, hooks));
  EXPECT_FALSE(QFile::exists(state.automationTargetPath));
  EXPECT_EQ(r.reshows, 3);
}

TEST_F(CaptureOutputTest, AFailedSaveNamesItsReasonInTheNotice) {
  // An empty or blank reason falls back to the plain request to try again, so the notice does not
  // end in a bare colon.
  EXPECT_EQ(saveFailureText(QString()), QStringLiteral("保存失败，请重试"));
  EXPECT_EQ(saveFailureText(QStringLiteral("  ")), QStringLiteral("保存失败，请重试"));
  EXPECT_EQ(saveFailureText(QStringLiteral("无法写入 /a.png：设备上没有空间")),
            QStringLiteral("保存失败：无法写入 /a.png：设备上没有空间"));

  QTemporaryDir folder;
  QFile plainFile(folder.filePath("a-file"));
  // The file can stay empty: it only has to exist so that a path can wrongly treat it as a folder.
  ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
  plainFile.close();
  struct {
    const char* name;
    QString path;
    const char* reasonStart;  // what the message starts with, after the failure itself
  } cases[] = {
      {"a folder that does not exist", folder.filePath("missing/shot.png"), "无法在 "},
      {"inside a plain file", folder.filePath("a-file/shot.png"), "无法在 "},
      {"under /proc", QStringLiteral("/proc/vexmora-shot.png"), "无法在 /proc 中创建文件："},
  };
  for (const auto& c : cases) {
    Recorder r;
    CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(16, 16)); });
    QStringList notices;
    // Once this hook is set, the failure text goes to it. The automation test above leaves it
    // unset and finds the same kind of text in messages.
    hooks.showModeIndicatorNotice = [&](const QString& text) { notices << text; };
    hooks.chooseSavePath = [&](const QString&) -> std::optional<QString> { return c.path; };
    EXPECT_FALSE(saveToFile({}, hooks)) << c.name;
    EXPECT_EQ(r.reshows, 1) << c.name;
    // The notice, not the short toast, carries it.
    EXPECT_TRUE(r.messages.isEmpty()) << c.name;
    ASSERT_EQ(notices.size(), 1) << c.name;
    const QString expectedStart = QStringLiteral("保存失败：") + QString::fromUtf8(c.reasonStart);
    EXPECT_TRUE(notices[0].startsWith(expectedStart)) << c.name << ": " << notices[0].toStdString();
    // The system's reason follows the path.
    EXPECT_GT(notices[0].size(), expectedStart.size() + 4) << c.name << ": " << notices[0].toStdString();
    EXPECT_FALSE(QFile::exists(c.path)) << c.name;
  }
}

TEST_F(CaptureOutputTest, PinsTakeTheArtifactOrTheCaptureStaysOpen) {
  Recorder r;
  FakePins pins;
  CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(10, 10)); });
  hooks.pins = &pins;
  CaptureOutputState state;
  state.pinFrame = QRectF(100, 200, 30, 40);
  ASSERT_TRUE(generatePinAndClose(state, hooks));
  // The frame from the state has to reach the pin unchanged, as it says where the pin goes.
  EXPECT_EQ(pins.frame, state.pinFrame);
  EXPECT_EQ(pins.finished, 1);
  EXPECT_FALSE(pins.lastEdited);

  pins.makePin = false;
  // A pin that cannot be made brings the windows back, and finishPinning() is not called for it.
  EXPECT_FALSE(generatePinAndClose(state, hooks));
  EXPECT_EQ(r.reshows, 1);

  // From here the artifact goes to applyEditedArtifact(). makePin is still false, so the success
  // below shows that an edit does not depend on making a new pin.
  state.editingPinnedArtifact = true;
  pins.acceptEdit = false;
  EXPECT_FALSE(generatePinAndClose(state, hooks));
  EXPECT_EQ(r.reshows, 1);  // a refused edit leaves the editor as it is
  pins.acceptEdit = true;
  ASSERT_TRUE(generatePinAndClose(state, hooks));
  EXPECT_TRUE(pins.lastEdited);
  // Two successes in four attempts: the refused pin and the refused edit did not count.
  EXPECT_EQ(pins.finished, 2);
}

TEST_F(CaptureOutputTest, AutomationOutputsRouteToTheirDelivery) {
  Recorder r;
  FakePins pins;
  int toolbars = 0;
  CaptureOutputHooks hooks = hooksFor(r, [] { return artifactOf(quadrants(12, 12)); });
  hooks.pins = &pins;
  hooks.showToolbar = [&] { ++toolbars; };
  CaptureOutputState state;

  // The counters run on through the whole test, so each step's expected value includes the steps
  // before it.
  state.automationOutput = 0;
  completeAutomationOutput(state, hooks);
  EXPECT_EQ(toolbars, 1);

  state.automationOutput = 1;
  completeAutomationOutput(state, hooks);
  EXPECT_EQ(r.closes, 1);
  EXPECT_TRUE(r.feedback.isEmpty());  // no toast for automation

  state.automationOutput = 3;
  completeAutomationOutput(state, hooks);
  // The pin path ends in finishPinning() and not in closeAllOverlayWindows(), which is why closes
  // is still 1 further down.
  EXPECT_EQ(pins.finished, 1);

  // History only: the windows close once the write reports success.
  state.automationOutput = 4;
  // Earlier outputs may have submitted to history too; clearing makes index 0 belong to the next
  // call.
  r.completions.clear();
  completeAutomationOutput(state, hooks);
  ASSERT_EQ(r.completions.size(), 1u);
  // While the write is pending the windows stay open, so the count has not moved yet.
  EXPECT_EQ(r.closes, 1);
  r.completions[0](true);
  EXPECT_EQ(r.closes, 2);
  completeAutomationOutput(state, hooks);
  // A write that fails later brings the windows back instead of closing them: closes stays 2 and
  // reshows becomes 1.
  r.completions[1](false);
  EXPECT_EQ(r.closes, 2);
  EXPECT_EQ(r.reshows, 1);
  // A submission refused at once brings the windows back without waiting for a completion, so
  // reshows goes from 1 to 2.
  r.historyAccepts = false;
  completeAutomationOutput(state, hooks);
  EXPECT_EQ(r.reshows, 2);

  // An output number with no delivery does nothing: neither count moves.
  state.automationOutput = 9;
  completeAutomationOutput(state, hooks);
  EXPECT_EQ(r.reshows, 2);
  EXPECT_EQ(r.closes, 2);
}

// The application outlives every test and goes before the statics, with the
// clipboard handed back first, so nothing serves a request during exit.
int main(int argc, char** argv) {
  // Created before any test, since the clipboard needs an application object, and as a local of
  // main() it is destroyed when main() returns.
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  QGuiApplication::clipboard()->clear();
  // Handles the events that clearing the clipboard has posted, while the application still exists.
  QCoreApplication::processEvents();
  return result;
}
