// The capture's toolbar for real: a capture window over a known frozen
// picture, a selection, then toolbar actions. Copy puts exactly the selected
// pixels on the X clipboard, records the capture in the history and closes
// every capture window; save writes the PNG; failures keep the capture open
// and leave the clipboard and files alone. Tool activation, the usage guide,
// device frames and watermark presets change the view's and the toolbar's
// state together.
#include "annotation/editor/annotation_editor.h"
#include "annotation/stored_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"
#include "toolbar/capture_toolbar_controller.h"
#include "toolbar/toolbar_window.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include "support/slowness.h"
#include "support/edit_session_test_access.h"

namespace vex::toolbar {

namespace capture_toolbar_test {
namespace {

using capture::OverlayView;
using capture::OverlayWindow;
namespace ann = vex::annotation;

// Returns nothing on a timeout; the assertion that follows the call reports the failure. The limit
// is scaled by scaledDeadline, as in waitUntil.
void spinUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer timer;
  timer.start();
  const int limit = vex::test::scaledDeadline(timeoutMs);
  while (!done() && timer.elapsed() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Every pixel differs from its neighbours, so a shifted or flipped cut shows.
QImage patternSnapshot(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Pixel (10, 20) becomes (10, 20, 130) and its right neighbour (11, 20, 137). The moduli keep
  // the channels within 0..255.
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256));
  return image;
}

// Lets a test decide through `panel` whether the view counts as having a capture panel. It starts
// true, and CapturePanelCycles turns it off to see the panel's actions ignored.
class RecordingLiveCaptures final : public ToolbarLiveCaptures {
 public:
  bool hasCapturePanel(const capture::OverlayWindow&) const override { return panel; }
  void updateCapturePanelTexts(capture::OverlayView&) override { ++textUpdates; }
  bool panel = true;
  int textUpdates = 0;
};

// Stores the frame and image of a pin request before answering with `accept`. finishPinning closes
// the overlay windows itself, which is why a pinned capture counts as closed in the tests.
class RecordingPins final : public capture::PinHandOff {
 public:
  bool applyEditedArtifact(const capture::ArtifactPointer&) override { return false; }
  bool pinArtifact(const capture::ArtifactPointer& artifact, const QRectF& frame) override {
    frames.push_back(frame);
    images.push_back(artifact ? artifact->image() : QImage());
    return accept;
  }
  void finishPinning(bool) override { capture::closeAllOverlayWindows(); }
  std::vector<QRectF> frames;
  std::vector<QImage> images;
  bool accept = true;
};

// Answers at once with a fixed code, so no dialog waits for a user. The delete test uses 1000 for
// confirmed and 1001 for declined.
class AnsweringAlert final : public capture::OverlayAlert {
 public:
  explicit AnsweringAlert(int answer) : answer_(answer) {}
  int run() override { return answer_; }

 private:
  int answer_;
};

// Opens one overlay window over a patterned snapshot, with services that record calls instead of
// reaching the user. A test normally calls select() and then act(), and compares the recorded
// values with expectedCut(). window_ and view_ are plain pointers the fixture does not delete; a
// test that goes on after its capture has closed must assign both anew from OverlayWindow::create.
class CaptureToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    ASSERT_TRUE(home_.isValid());
    // Points the home and XDG directories into the temporary folder before the controller and
    // window exist, so files placed by these variables stay out of the user's own.
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home_.path() + "/cache").toUtf8());
    capture::setMemoryReliefScheduler([] {});

    CaptureToolbarServices services;
    // Completes synchronously and reports success, so the history lists can be checked right after
    // act(). The third list notes whether the artifact carried an editable state.
    services.submitToHistory = [this](const capture::ArtifactPointer& artifact, const QString& label,
                                      std::function<void(bool)> completion) {
      historyLabels_ << label;
      historyImages_.push_back(artifact ? artifact->image() : QImage());
      historyEditable_.push_back(artifact && artifact->editableState().has_value());
      if (completion) completion(true);
      return true;
    };
    services.attachSearchText = [](const QString&, const QString&) {};
    services.showCopiedFeedback = [this](const QString& text, QScreen*) { feedback_ << text; };
    // Plays the save panel: notes whether the toolbar was still visible on entry, hides the
    // overlay windows and answers savePath_, where an empty optional means the user cancelled.
    // toolbarVisibleDuringPanel_ starts true, so finding it false also proves that this callback
    // ran.
    services.chooseSavePath = [this](const QString& proposed) -> std::optional<QString> {
      proposedNames_ << proposed;
      toolbarVisibleDuringPanel_ = toolbar() && toolbar()->isVisible();
      capture::hideOverlayWindows();
      return savePath_;
    };
    services.usageGuideEnabled = [this] { return guideEnabled_; };
    services.live = live_;
    services.pins = pins_;
    controller_ = addCaptureToolbar(seams_, std::move(services));

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The snapshot is in device pixels: a screen of 1920 x 1080 points with ratio 2 needs 3840 x
    // 2160. expectedCut() recovers the ratio from this width.
    snapshot_ = patternSnapshot(screen->geometry().size() * screen->devicePixelRatio());
    window_ = OverlayWindow::create(screen, capture::kModeRect, seams_, snapshot_);
    ASSERT_NE(window_, nullptr);
    window_->orderFront(true);
    view_ = window_->overlayView();
  }

  void TearDown() override {
    // The delete test installs a factory that refers to its local variables, so it must be gone
    // before the next test. Closing the windows here covers tests that end with the capture still
    // open.
    capture::setOverlayAlertFactory(nullptr);
    capture::closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }

  // Shows the toolbar for a new selection, as a finished drag would need. showToolbar may decide
  // against one, so toolbar() can be null afterwards; tests that want the rectangle without this
  // step call setSelectedRect themselves.
  void select(const QRectF& viewRect) {
    window_->state().setSelectedRect(viewRect);
    window_->resetCornerRadiiForCurrentMode();
    controller_->showToolbar(*view_);
  }

  ToolbarWindow* toolbar() const { return controller_->toolbarWindow(*window_); }
  // An action by the name outside callers use; a name no action has does nothing.
  void act(std::string_view name) {
    if (const auto command = toolbarCommandNamed(name)) controller_->handleToolbarAction(*view_, *command);
  }
  // Looks at the list of open overlay windows rather than at window_, so false means that none is
  // left.
  bool captureOpen() const { return !OverlayWindow::openWindows().empty(); }
  QString modeIndicatorText() const { return window_->modeIndicator()->displayedText(); }

  // The selection's pixels as the frozen snapshot holds them (view y up).
  QImage expectedCut(const QRectF& viewRect) const {
    const double scale = snapshot_.width() / window_->frameInScreenPoints().width();
    // The view's y runs up and the image's runs down, so the cut starts at the rectangle's upper
    // edge. On a 1080 point high screen with ratio 1, the selection (30, 40, 120, 70) ends at y
    // 110 and is cut from (30, 970), 120 x 70.
    const double top = window_->frameInScreenPoints().height() - viewRect.bottom();
    return snapshot_.copy(QRectF(viewRect.x() * scale, top * scale, viewRect.width() * scale,
                                 viewRect.height() * scale).toRect());
  }

  QTemporaryDir home_;
  std::shared_ptr<RecordingLiveCaptures> live_ = std::make_shared<RecordingLiveCaptures>();
  std::shared_ptr<RecordingPins> pins_ = std::make_shared<RecordingPins>();
  capture::OverlayCollaborators seams_;  // what the test's captures are opened with
  std::shared_ptr<CaptureToolbarController> controller_;
  QImage snapshot_;
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
  QStringList historyLabels_, feedback_, proposedNames_;
  std::vector<QImage> historyImages_;
  std::vector<bool> historyEditable_;
  std::optional<QString> savePath_;
  bool guideEnabled_ = true;
  bool toolbarVisibleDuringPanel_ = true;
};

// Compares the size, then the four corners and one point off the centre line, which together show
// a shift or a flip of the pattern. Both images go to RGB32 first, so a different storage format
// does not count. The size assertion leaves only this helper, and the calling test runs on.
void expectSamePixels(const QImage& actual, const QImage& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  for (const QPoint p : {QPoint(0, 0), QPoint(e.width() - 1, 0), QPoint(0, e.height() - 1),
                         QPoint(e.width() - 1, e.height() - 1), QPoint(e.width() / 2, e.height() / 3)}) {
    EXPECT_EQ(a.pixel(p), e.pixel(p)) << "at " << p.x() << "," << p.y();
  }
}

TEST_F(CaptureToolbarTest, CopyPutsTheSelectedPixelsOnTheClipboardRecordsAndClosesEveryWindow) {
  const QRectF selection(30, 40, 120, 70);
  select(selection);
  ASSERT_NE(toolbar(), nullptr);
  // Replaces whatever an earlier test left there: while the clipboard holds text, image() is null,
  // so the image found later comes from this copy.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  act("copy");

  EXPECT_FALSE(captureOpen());
  EXPECT_EQ(feedback_, QStringList{QStringLiteral("已复制到剪贴板")});
  ASSERT_EQ(historyLabels_, QStringList{QStringLiteral("图片")});
  QImage copied;
  // The predicate stores what it reads, so `copied` holds the image that ended the wait.
  spinUntil([&] { return !(copied = QGuiApplication::clipboard()->image()).isNull(); });
  expectSamePixels(copied, expectedCut(selection));
  expectSamePixels(historyImages_.front(), expectedCut(selection));
  // The recorded capture can be opened again for editing.
  EXPECT_EQ(historyEditable_, std::vector<bool>{true});
}

TEST_F(CaptureToolbarTest, FailedCopyKeepsTheCaptureAndTheClipboard) {
  // Starts from a usable selection so that the toolbar is up; the narrower rectangle then goes
  // straight into the state without another showToolbar.
  select(QRectF(30, 40, 120, 70));
  // A selection too thin to output: the composition fails.
  window_->state().setSelectedRect(QRectF(30, 40, 1.5, 70));
  QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));

  act("copy");

  EXPECT_TRUE(captureOpen());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
  EXPECT_TRUE(historyLabels_.isEmpty());
  EXPECT_TRUE(feedback_.isEmpty());
  EXPECT_EQ(modeIndicatorText(), QStringLiteral("复制失败，请重试"));
}

TEST_F(CaptureToolbarTest, CopyTakesTheCaptureOffScreenWhileItsImageIsMadeAndBringsItBackOnFailure) {
  // The flags start true, so the test also fails when the clipboard writer is never called.
  bool shownDuringWrite = true, toolbarShownDuringWrite = true, indicatorShownDuringWrite = true;
  // Starts from a copy of the current services, so the other recorders stay in place and just the
  // clipboard writer changes.
  CaptureToolbarServices services = controller_->services();
  services.writeClipboardImage = [&](const QImage&) {
    shownDuringWrite = window_->isVisible();
    toolbarShownDuringWrite = toolbar() && toolbar()->isVisible();
    indicatorShownDuringWrite = window_->existingModeIndicator() && window_->existingModeIndicator()->isVisible();
    return false;  // the clipboard refused the image
  };
  // The new controller must be in place before select(), because the toolbar is shown and looked
  // up through controller_.
  controller_ = addCaptureToolbar(seams_, std::move(services));
  select(QRectF(30, 40, 120, 70));
  // Puts the indicator on the screen first, so finding it hidden during the write means that the
  // copy hid it.
  window_->modeIndicator()->showText(QStringLiteral("矩形"));
  ASSERT_TRUE(window_->isVisible());
  ASSERT_TRUE(toolbar() && toolbar()->isVisible());

  act("copy");

  // Nothing of the capture stays on the screen while it is read.
  EXPECT_FALSE(shownDuringWrite);
  EXPECT_FALSE(toolbarShownDuringWrite);
  EXPECT_FALSE(indicatorShownDuringWrite);
  EXPECT_TRUE(captureOpen());
  EXPECT_TRUE(window_->isVisible());
  ASSERT_NE(toolbar(), nullptr);
  EXPECT_TRUE(toolbar()->isVisible());
  EXPECT_EQ(modeIndicatorText(), QStringLiteral("复制失败，请重试"));
}

TEST_F(CaptureToolbarTest, SaveWritesThePngThroughThePanelAndClosesTheCapture) {
  const QRectF selection(10, 20, 64, 48);
  select(selection);
  savePath_ = home_.path() + QStringLiteral("/shot.png");

  act("save");

  ASSERT_EQ(proposedNames_.size(), 1);
  EXPECT_TRUE(proposedNames_.front().endsWith(QStringLiteral(".png")));
  EXPECT_FALSE(captureOpen());
  EXPECT_EQ(historyLabels_.size(), 1);
  QImageReader reader(*savePath_);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  expectSamePixels(reader.read(), expectedCut(selection));
}

TEST_F(CaptureToolbarTest, CancelledOrFailedSaveKeepsTheCaptureOpen) {
  struct Case {
    const char* name;
    std::optional<QString> path;
    QString message;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, QString()},
      // The message names the folder and the system's reason.
      {"unwritable folder", home_.path() + QStringLiteral("/missing/folder/shot.png"),
       QStringLiteral("保存失败：无法在 %1/missing/folder 中创建文件：").arg(home_.path())},
  };
  // Selected once for both cases: the cancelled save has to leave the capture and its toolbar fit
  // for the second attempt.
  select(QRectF(10, 20, 64, 48));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    savePath_ = c.path;
    act("save");
    EXPECT_TRUE(captureOpen());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(toolbarVisibleDuringPanel_);
    ASSERT_NE(toolbar(), nullptr);
    EXPECT_TRUE(toolbar()->isVisible());
    EXPECT_TRUE(historyLabels_.isEmpty());
    // The cancelled case has no message to compare. For the failed one the text must be longer
    // than the expected prefix, because the system's reason follows the colon.
    if (!c.message.isEmpty()) {
      EXPECT_TRUE(modeIndicatorText().startsWith(c.message)) << modeIndicatorText().toStdString();
      EXPECT_GT(modeIndicatorText().size(), c.message.size()) << modeIndicatorText().toStdString();
    }
    if (c.path) {
      EXPECT_FALSE(QFile::exists(*c.path));
    }
  }
}

TEST_F(CaptureToolbarTest, ToolbarOnlyForUsableSelections) {
  select(QRectF(10, 20, 1.5, 100));
  EXPECT_EQ(toolbar(), nullptr);
  select(QRectF(700, 300, 200, 60));
  ASSERT_NE(toolbar(), nullptr);
  EXPECT_TRUE(toolbar()->isVisible());
  // Right-aligned, its top edge 10 pt below the selection (screen points, y up).
  const QRectF selection = view_->selectedRectInScreenCoordinates();
  const QRectF frame = toolbar()->screenFrame();
  EXPECT_DOUBLE_EQ(frame.right(), selection.right());
  // With y running up, QRectF's bottom() is the upper edge and top() the lower one. A selection
  // whose lower edge is at 300 therefore puts the toolbar's upper edge at 290.
  EXPECT_DOUBLE_EQ(frame.bottom(), selection.top() - 10);

  // An open freehand path gets none.
  window_->setCurrentMode(capture::kModeIrregular);
  ann::VectorPath open;
  open.moveTo({10, 10});
  open.lineTo({80, 10});
  open.lineTo({80, 60});
  window_->state().shape.irregularPath = open;
  // The toolbar of the previous selection is still up here, so this call has to take it away and
  // not merely refrain from making one.
  controller_->showToolbar(*view_);
  EXPECT_EQ(toolbar(), nullptr);
}

TEST_F(CaptureToolbarTest, ToolButtonsSwitchToolsOnAndOff) {
  // One action with the tool code and the active toolbar action expected after it; an empty name
  // means that no button is active.
  struct Step {
    const char* action;
    int tool;
    const char* activeAction;
  };
  struct Case {
    const char* name;
    std::function<void(OverlayView&)> prepare;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"arrow twice", {}, {{"arrow", ann::kToolArrow, "arrow"}, {"arrow", ann::kToolNone, ""}}},
      {"another tool replaces", {}, {{"brush", ann::kToolBrush, "brush"}, {"text", ann::kToolText, "text"}}},
      {"frame while ellipse turns off", {}, {{"ellipse-style-1", ann::kToolEllipse, "frame"}, {"frame", ann::kToolNone, ""}}},
      {"frame while spotlight turns off", {}, {{"spotlight-shape-1", ann::kToolSpotlightEllipse, "frame"}, {"frame", ann::kToolNone, ""}}},
      {"frame style keeps the frame", {}, {{"frame", ann::kToolFrame, "frame"}, {"frame-style-1", ann::kToolFrame, "frame"}}},
      {"mosaic from smart removal", [](OverlayView& v) { v.state().tools.mosaicMode = 3; },
       {{"mosaic", ann::kToolMosaic, "mosaic"}}},
      {"watermark has no tool code", [](OverlayView& v) { v.state().tools.activeTool = ann::kToolArrow; },
       {{"watermark", ann::kToolNone, "watermark"}, {"watermark", ann::kToolNone, ""}}},
      {"plain eraser", {}, {{"eraser", ann::kToolEraser, "eraser"}, {"eraser", ann::kToolNone, ""}}},
      {"smart removal, then the plain mosaic", {},
       {{"eraser-mode-2", ann::kToolMosaic, "eraser"}, {"mosaic", ann::kToolMosaic, "mosaic"}}},
      {"unknown identifier", {}, {{"no-such-action", ann::kToolNone, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(QRectF(10, 20, 100, 60));
    // The cases share one view, so the tool and mosaic mode are reset before `prepare` sets up
    // what a case needs.
    view_->state().tools.activeTool = ann::kToolNone;
    view_->state().tools.mosaicMode = 0;
    if (c.prepare) c.prepare(*view_);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.action);
      act(step.action);
      // The tool code alone does not identify the button: "eraser-mode-2" and "mosaic" both give
      // kToolMosaic, and an active watermark gives kToolNone. Hence the active action is checked
      // as well.
      EXPECT_EQ(view_->state().tools.activeTool, step.tool);
      EXPECT_EQ(toolbarActionName(controller_->activeAction(*view_)), step.activeAction);
      EXPECT_EQ(controller_->hasActiveToolbarTool(*view_), step.activeAction[0] != 0);
    }
  }
  EXPECT_EQ(view_->state().tools.mosaicMode, 0);
}

TEST_F(CaptureToolbarTest, ToolStateReachesTheToolbar) {
  select(QRectF(10, 20, 100, 60));
  // Set in the view's state before the tool is chosen, so the toolbar can show 6 only by taking it
  // from there.
  view_->state().tools.arrowStyle = 6;
  act("arrow");
  EXPECT_EQ(toolbar()->arrowStyle(), 6);
  EXPECT_TRUE(toolbar()->isVariantPickerVisible());
  EXPECT_TRUE(toolbar()->showsColorSection());

  act("ellipse-style-1");
  EXPECT_TRUE(toolbar()->frameShapeEllipse());
  EXPECT_FALSE(toolbar()->frameShapeSpotlight());

  act("sticker");
  EXPECT_FALSE(toolbar()->showsColorSection());
  EXPECT_TRUE(toolbar()->isStickerPickerVisible());
}

TEST_F(CaptureToolbarTest, UsageGuideFollowsTheChosenTool) {
  select(QRectF(10, 20, 100, 60));
  act("arrow");
  const auto& shown = window_->modeIndicator()->persistentDescriptions();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->contains(QStringLiteral("绘制箭头")));

  // The second "arrow" switches the tool off. The guide is then disabled and the indicator
  // cleared, so descriptions found after "line" could come only from that action.
  act("arrow");
  guideEnabled_ = false;
  window_->modeIndicator()->hideImmediately();
  act("line");
  EXPECT_FALSE(window_->modeIndicator()->persistentDescriptions().has_value());
}

TEST_F(CaptureToolbarTest, CapturePanelCycles) {
  struct Case {
    const char* action;
    int64_t before;
    int64_t after;
  };
  // Single steps of the two cycles, with the value before and after. The ends wrap round: a frame
  // rate of 30 goes to 5 and a duration of 10 to 3.
  const Case cases[] = {{"gif-fps", 12, 10}, {"gif-fps", 10, 15}, {"gif-fps", 30, 5},
                        {"gif-duration", 10, 3}, {"gif-duration", 3, 5}, {"gif-duration", 7, 3}};
  select(QRectF(10, 20, 100, 60));
  auto& live = view_->state().live;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " from " + std::to_string(c.before));
    // Refers to the field in the view's state that the action changes, so the check after act()
    // reads the new value.
    int64_t& value = std::string_view(c.action) == "gif-fps" ? live.gifFrameRate : live.gifDurationSeconds;
    value = c.before;
    act(c.action);
    EXPECT_EQ(value, c.after);
  }
  // Without a capture panel, or while a GIF records, the panel's items do nothing.
  live_->panel = false;
  // From 12 a working action would go to 10, as the table has it, so an unchanged 12 shows that
  // the action was ignored.
  live.gifFrameRate = 12;
  act("gif-fps");
  EXPECT_EQ(live.gifFrameRate, 12);
  live_->panel = true;
  // The panel is back, so the running recording is the one thing left that can block the action.
  live.gifCaptureActive = true;
  act("gif-fps");
  EXPECT_EQ(live.gifFrameRate, 12);
}

TEST_F(CaptureToolbarTest, DeviceFramesAndWatermarkPresets) {
  select(QRectF(10, 20, 100, 60));
  act("shell-notch-phone-dark");
  EXPECT_EQ(view_->state().tools.shellStyle, 6);
  EXPECT_EQ(toolbar()->shellStyle(), 6);
  EXPECT_EQ(controller_->activeAction(*view_), annotation::ToolbarActionId::Shell);
  EXPECT_EQ(modeIndicatorText(), QStringLiteral("刘海iPhone深"));
  // An unknown frame name must leave the style chosen before it, not reset it.
  act("shell-no-such-frame");
  EXPECT_EQ(view_->state().tools.shellStyle, 6);

  auto& wm = ann::EditSessionTestAccess::watermark(view_->state().edit);
  wm.enabled = true;
  wm.presets = {VexmoraWatermarkPreset{}, VexmoraWatermarkPreset{}, VexmoraWatermarkPreset{}};
  wm.presetIndex = 0;
  // Shows the toolbar again now that the session holds three presets.
  select(QRectF(10, 20, 100, 60));
  act("watermark");
  std::vector<int64_t> seen;
  // Three steps from index 0 visit 1 and 2 and wrap round to 0, which the toolbar must then show
  // too.
  for (int i = 0; i < 3; ++i) {
    controller_->cycleActiveWatermark(*view_);
    seen.push_back(wm.presetIndex);
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 0}));
  EXPECT_EQ(toolbar()->watermarkVariantIndex(), 0);

  // With a single preset the cycle has nowhere to go, and the index stays 0.
  wm.presets = {VexmoraWatermarkPreset{}};
  controller_->cycleActiveWatermark(*view_);
  EXPECT_EQ(wm.presetIndex, 0);
}

TEST_F(CaptureToolbarTest, UndoAndRedoWalkTheAnnotationHistory) {
  select(QRectF(10, 20, 100, 60));
  ann::AnnotationItem item = vex::annotation::storedItem(QVariantMap{{QStringLiteral("tool"), QStringLiteral("brush")}});
  // Appended through the recording call, which gives undo a step to take back and redo one to
  // restore.
  view_->state().model.appendAnnotationAndRecord(item);
  act("undo");
  EXPECT_TRUE(view_->state().model.annotations.isEmpty());
  act("redo");
  EXPECT_EQ(view_->state().model.annotations.size(), 1);
}

TEST_F(CaptureToolbarTest, PinHandsTheFinalImageOnAtTheSelectionUnlessAGifWasRecorded) {
  const QRectF selection(40, 50, 80, 60);
  select(selection);
  // A recorded GIF's path alone has to hold back the pin. The capture must stay open, because the
  // second half pins the same selection once the path is cleared.
  window_->state().recordedGIFPath = QStringLiteral("/tmp/recording.gif");
  act("pin");
  EXPECT_TRUE(pins_->frames.empty());
  EXPECT_TRUE(captureOpen());

  window_->state().recordedGIFPath.clear();
  act("pin");
  ASSERT_EQ(pins_->frames.size(), 1u);
  EXPECT_EQ(pins_->frames.front(), view_->selectedRectInScreenCoordinates());
  expectSamePixels(pins_->images.front(), expectedCut(selection));
  EXPECT_FALSE(captureOpen());
}

// A polyline still being clicked out shows on the screen: copy, save and pin
// hand it on as shown, finished as a right-click finishes it.
TEST_F(CaptureToolbarTest, CopySaveAndPinHandOnAPolylineStillBeingDrawn) {
  const QRectF selection(20, 30, 120, 80);
  // Accepts a range of reds instead of one exact value, so blending at the line's edge does not
  // fail the check.
  const auto redAt = [](const QImage& picture, QPoint p) {
    const QRgb c = picture.pixel(p);
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
  };
  for (const char* action : {"copy", "save", "pin"}) {
    SCOPED_TRACE(action);
    // The previous action closed its capture, so the next round needs a new window, and window_
    // and view_ must both follow it.
    if (!captureOpen()) {
      window_ = OverlayWindow::create(QGuiApplication::primaryScreen(), capture::kModeRect, seams_, snapshot_);
      ASSERT_NE(window_, nullptr);
      window_->orderFront(true);
      view_ = window_->overlayView();
    }
    select(selection);
    savePath_ = home_.path() + QStringLiteral("/%1.png").arg(QLatin1String(action));
    view_->state().tools.activeTool = ann::kToolLine;
    ann::AnnotationEditor& editor = capture::annotationEditorForView(*view_);
    // Three clicks across the middle of the selection, no right-click.
    editor.beginOrAppendLineAtPoint({40, 70});
    editor.handleLineMouseDownAtPoint({80, 70});
    editor.handleLineMouseDownAtPoint({120, 70});
    // Emptied so that index 0 below is the image of this round's action.
    historyImages_.clear();
    pins_->images.clear();

    act(action);

    EXPECT_FALSE(captureOpen());
    // A pin hands its image to the pin recorder; for copy and save the picture is taken from the
    // history submission.
    const QImage picture = std::string_view(action) == "pin" ? pins_->images.at(0) : historyImages_.at(0);
    ASSERT_EQ(picture.size(), expectedCut(selection).size());
    const double scale = picture.width() / selection.width();
    // The selection ends at y 110, so the line at 70 lies 40 points below its upper edge. At scale
    // 1 the samples are (30, 40), (60, 40) and (90, 40): one on the middle click and one on each
    // side of it.
    const int y = qRound((selection.bottom() - 70) * scale);  // the image runs top down
    for (const double x : {50.0, 80.0, 110.0})
      EXPECT_TRUE(redAt(picture, QPoint(qRound((x - selection.left()) * scale), y))) << "no line at x " << x;
  }
}

TEST_F(CaptureToolbarTest, DeleteAsksBeforeDiscardingAnnotations) {
  struct Case {
    const char* name;
    bool annotated;
    int answer;
    bool staysOpen;
  };
  // The order matters: declining leaves the window open for the confirmed case, which closes it.
  // The last case thus starts on a new window with no annotations, and its answer of 1001 would
  // keep the capture open if the question were asked.
  const Case cases[] = {{"declined", true, 1001, true}, {"confirmed", true, 1000, false}, {"nothing drawn", false, 1001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!captureOpen()) {
      window_ = OverlayWindow::create(QGuiApplication::primaryScreen(), capture::kModeRect, seams_, snapshot_);
      window_->orderFront(true);
      view_ = window_->overlayView();
    }
    select(QRectF(10, 20, 100, 60));
    // Counted afresh in each round; the factory set below refers to this variable and to the
    // current case.
    int asked = 0;
    capture::setOverlayAlertFactory([&](const QString&, const QString&, const QStringList&) {
      ++asked;
      return std::make_unique<AnsweringAlert>(c.answer);
    });
    if (c.annotated) view_->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{QStringLiteral("tool"), QStringLiteral("brush")}}));
    act("delete");
    EXPECT_EQ(asked, c.annotated ? 1 : 0);
    EXPECT_EQ(captureOpen(), c.staysOpen);
  }
}

TEST_F(CaptureToolbarTest, AutomationOutputsOfAFinishedSelection) {
  // Copy: straight to the clipboard, then every window closes.
  window_->state().automationOutput = 1;
  // Sets the rectangle without select(): the automated outputs are run through the collaborators
  // and need no toolbar.
  window_->state().setSelectedRect(QRectF(10, 20, 64, 48));
  seams_.output->completeAutomationOutput(*view_);
  EXPECT_FALSE(captureOpen());
  EXPECT_EQ(historyLabels_.size(), 1);
  QImage copied;
  spinUntil([&] { return !(copied = QGuiApplication::clipboard()->image()).isNull(); });
  expectSamePixels(copied, expectedCut(QRectF(10, 20, 64, 48)));

  // Save to a target that exists: the file is left alone and the capture stays.
  window_ = OverlayWindow::create(QGuiApplication::primaryScreen(), capture::kModeRect, seams_, snapshot_);
  view_ = window_->overlayView();
  const QString target = home_.path() + QStringLiteral("/taken.png");
  QFile existing(target);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  // Content that is no PNG, so any overwrite by the save would show in the comparison below.
  existing.write("not a png");
  existing.close();
  window_->state().automationOutput = 2;
  window_->state().automationTargetPath = target;
  window_->state().setSelectedRect(QRectF(10, 20, 64, 48));
  seams_.output->completeAutomationOutput(*view_);
  EXPECT_TRUE(captureOpen());
  QFile check(target);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("not a png"));

  // The interactive output shows the toolbar.
  window_->state().automationOutput = 0;
  window_->state().automationTargetPath.clear();
  seams_.output->completeAutomationOutput(*view_);
  EXPECT_NE(toolbar(), nullptr);
}

}  // namespace
}  // namespace capture_toolbar_test

}  // namespace vex::toolbar
