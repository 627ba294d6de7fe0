// Finishing a scrolling capture on a real capture view (offscreen platform):
// frames stitched through the view become one long image, which opens in the
// editor, or goes to the automation output; a failed delivery keeps the image
// in the editor, and a finish asked for while finishing does nothing. The
// toolbar and the output are recording doubles of their interfaces.
#include "capture/live/scroll_capture.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

namespace vex::capture {

namespace scroll_capture_finish_test {
namespace {

struct ToolbarWithWindow : CaptureToolbar {
  int shown = 0;
  // Each action with the size of the long image the editor held as it came (empty: none).
  std::vector<std::pair<annotation::ToolbarActionId, QSize>> actions;
  void showToolbar(OverlayView&) override { ++shown; }
  bool hasToolbarWindow(const OverlayView&) const override { return shown > 0; }
  void handleToolbarAction(OverlayView& view, annotation::ToolbarCommand command) override {
    const bool editing = view.state().live.longEditingActive;
    actions.emplace_back(command.action, editing ? view.resources().longEditingImage.size() : QSize());
  }
};

struct RecordingOutput : CaptureOutput {
  bool answer = false;
  std::vector<std::pair<int64_t, QSize>> deliveries;
  std::function<void(OverlayView&)> during;
  void deliverLongCapture(OverlayView& view, const QImage& image, int64_t output,
                          std::function<void(bool)> done) override {
    deliveries.emplace_back(output, image.size());
    if (during) during(view);
    done(answer);
  }
};

// A document of distinct textured rows; a frame shows `rows` of it from `top`.
QImage documentFrame(int width, int rows, int top) {
  QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < rows; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      uint32_t h = uint32_t(top + y) * 2654435761u ^ uint32_t(x / 4) * 40503u;
      h ^= h >> 15;
      h *= 2246822519u;
      line[x] = qRgb(int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff));
    }
  }
  return image;
}

class ScrollCaptureFinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    setMemoryReliefScheduler([] {});
    seams_.toolbar = toolbar_;
    seams_.output = output_;
    addScrollingCaptureInput(seams_);
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }

  // A scrolling capture of a 200 x 120 selection that has stitched frames
  // scrolled by 40 rows each: 120 + 40 x (frames - 1) rows in all.
  OverlayView* stitchedCapture(int frames, int64_t automationOutput) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage snapshot(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(Qt::gray);
    OverlayWindow* window = OverlayWindow::create(screen, kModeLong, seams_, snapshot);
    if (!window) return nullptr;
    window->state().automationOutput = automationOutput;
    window->state().setSelectedRect(QRectF(100, 100, 200, 120));
    OverlayView* view = window->overlayView();
    startLongCapture(*view);
    if (!view->state().live.longCaptureActive) return nullptr;
    for (int i = 0; i < frames; ++i) {
      const StitchStatus s = appendLongImageFrame(*view, documentFrame(200, 120, i * 40));
      EXPECT_EQ(s, StitchStatus::Appended) << "frame " << i;
    }
    return view;
  }

  std::shared_ptr<ToolbarWithWindow> toolbar_ = std::make_shared<ToolbarWithWindow>();
  std::shared_ptr<RecordingOutput> output_ = std::make_shared<RecordingOutput>();
  OverlayCollaborators seams_;  // what the test's captures are opened with
};

TEST_F(ScrollCaptureFinishTest, InteractiveCaptureOpensTheWholeImageInTheEditor) {
  OverlayView* view = stitchedCapture(4, 0);
  ASSERT_TRUE(view);
  finishLongCapture(*view);
  const auto& live = view->state().live;
  EXPECT_FALSE(live.longCaptureActive);
  ASSERT_TRUE(live.longEditingActive);
  const QImage& image = view->resources().longEditingImage;
  EXPECT_EQ(image.size(), QSize(200, 240));
  // Row for row the document, top first.
  EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), documentFrame(200, 240, 0));
  EXPECT_FALSE(view->resources().stitcher);
  EXPECT_TRUE(output_->deliveries.empty());
}

TEST_F(ScrollCaptureFinishTest, AutomatedDeliveryAndItsFailureKeepTheImage) {
  struct Case {
    bool delivered;
    bool editorOpens;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    output_->deliveries.clear();
    output_->answer = c.delivered;
    OverlayView* view = stitchedCapture(3, 1);
    ASSERT_TRUE(view);
    QPointer<OverlayView> guard(view);
    finishLongCapture(*view);
    ASSERT_EQ(output_->deliveries.size(), 1u);
    EXPECT_EQ(output_->deliveries[0], std::make_pair(int64_t(1), QSize(200, 200)));
    ASSERT_TRUE(guard);
    EXPECT_EQ(view->state().live.longEditingActive, c.editorOpens);
    if (c.editorOpens) {
      // Delivered by hand from here: the automation's output and target are gone.
      EXPECT_EQ(view->parentWindow()->state().automationOutput, 0);
      EXPECT_EQ(view->resources().longEditingImage.size(), QSize(200, 200));
    }
    closeAllOverlayWindows();
  }
}

TEST_F(ScrollCaptureFinishTest, FinishAskedForWhileFinishingDoesNothing) {
  OverlayView* view = stitchedCapture(2, 3);
  ASSERT_TRUE(view);
  QPointer<OverlayView> guard(view);
  // A second finish in the middle (a last frame at a limit, Esc) must neither
  // deliver again nor find "nothing stitched" and close the capture.
  output_->answer = false;
  output_->during = [](OverlayView& v) { finishLongCapture(v); };
  finishLongCapture(*view);
  EXPECT_EQ(output_->deliveries.size(), 1u);
  ASSERT_TRUE(guard);
  EXPECT_FALSE(OverlayWindow::openWindows().empty());
  EXPECT_TRUE(view->state().live.longEditingActive);  // the refused pin left the image in the editor
}

// The copy, save and pin keys pressed while the capture runs end it as Esc
// does and act on the whole long image so far in the editor, never on the
// screen the capture began with; other keys leave it running.
TEST_F(ScrollCaptureFinishTest, OutputKeysFinishAndTakeTheLongImageSoFar) {
  using annotation::ToolbarActionId;
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers, const char* text) {
    return [=](OverlayView& view) {
      QKeyEvent press(QEvent::KeyPress, k, modifiers, QString::fromLatin1(text));
      QCoreApplication::sendEvent(&view, &press);
    };
  };
  const auto hotKey = [](LongCaptureKey k) { return [k](OverlayView&) { finishLongCaptureFromHotKey(uint32_t(k)); }; };
  struct Case {
    const char* route;
    std::function<void(OverlayView&)> press;
    bool finishes;
    std::vector<ToolbarActionId> actions;
  };
  const Case cases[] = {
      {"Ctrl+C in a window of the capture", key(Qt::Key_C, Qt::ControlModifier, "c"), true, {ToolbarActionId::Copy}},
      {"Ctrl+S in a window of the capture", key(Qt::Key_S, Qt::ControlModifier, "s"), true, {ToolbarActionId::Save}},
      {"the copy hot key", hotKey(LongCaptureKey::Copy), true, {ToolbarActionId::Copy}},
      {"the save hot key", hotKey(LongCaptureKey::Save), true, {ToolbarActionId::Save}},
      {"the pin hot key",
       [](OverlayView& view) { EXPECT_TRUE(view.parentWindow()->handleClipboardPinShortcutForCompletedSelection()); },
       true,
       {ToolbarActionId::Pin}},
      {"the Esc hot key", hotKey(LongCaptureKey::Finish), true, {}},
      {"Esc in a window of the capture", key(Qt::Key_Escape, Qt::NoModifier, "\x1b"), true, {}},
      {"a plain C", key(Qt::Key_C, Qt::NoModifier, "c"), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    toolbar_->actions.clear();
    OverlayView* view = stitchedCapture(4, 0);
    ASSERT_TRUE(view);
    QPointer<OverlayView> guard(view);
    c.press(*view);
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    ASSERT_TRUE(guard);
    EXPECT_EQ(view->state().live.longCaptureActive, !c.finishes);
    EXPECT_EQ(view->state().live.longEditingActive, c.finishes);
    std::vector<std::pair<ToolbarActionId, QSize>> expected;
    for (const ToolbarActionId id : c.actions) expected.emplace_back(id, QSize(200, 240));
    EXPECT_EQ(toolbar_->actions, expected);
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }
}

TEST_F(ScrollCaptureFinishTest, NothingStitchedClosesTheCapture) {
  OverlayView* view = stitchedCapture(0, 0);
  ASSERT_TRUE(view);
  finishLongCapture(*view);
  EXPECT_TRUE(OverlayWindow::openWindows().empty());
  EXPECT_TRUE(output_->deliveries.empty());
}

TEST_F(ScrollCaptureFinishTest, HorizontalCaptureIsAsWideAsTheStitchedContent) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage snapshot(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  snapshot.fill(Qt::gray);
  OverlayWindow* window = OverlayWindow::create(screen, kModeLong, seams_, snapshot);
  ASSERT_TRUE(window);
  window->state().setSelectedRect(QRectF(100, 100, 120, 90));
  OverlayView* view = window->overlayView();
  view->state().live.longScrollHorizontal = true;
  startLongCapture(*view);
  ASSERT_TRUE(view->state().live.longCaptureActive);
  // A horizontal document is the vertical one turned: column i is row i.
  const QTransform turn = QTransform().rotate(90);
  for (int i = 0; i < 3; ++i) {
    const QImage frame = documentFrame(90, 120, i * 30).transformed(turn).mirrored(true, false);
    ASSERT_EQ(appendLongImageFrame(*view, frame), StitchStatus::Appended) << i;
  }
  finishLongCapture(*view);
  ASSERT_TRUE(view->state().live.longEditingActive);
  EXPECT_EQ(view->resources().longEditingImage.size(), QSize(180, 90));
}

}  // namespace
}  // namespace scroll_capture_finish_test

}  // namespace vex::capture
