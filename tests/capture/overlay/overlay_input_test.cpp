// Wheel and modifier input of a capture view and the release of what a
// capture holds, driven through real capture windows on the offscreen
// platform; the collaborators the view calls are recording doubles, and the
// opacity wheel reaches the real annotation editor.
#include "annotation/stored_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/whiteboard_pick_cursor.h"
#include "support/qt_app_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include "support/edit_session_test_access.h"

namespace vex::capture {
namespace overlay_input_test {
namespace {

// Sends wheel and key events straight to the view of an open capture, then checks the view's and
// window's state and the counts kept by the doubles. The fixture fills its set of collaborators
// first and opens the window with it, so a collaborator added later counts only after another
// open, which also replaces the window and view pointers. The doubles are shared with the fixture,
// so a test can change what they answer while the capture is open. The whiteboard tests reuse all
// this with another capture mode.
struct RecordingToolbar : CaptureToolbar {
  // Read afresh at each query, so a test can switch the active action between two wheel events
  // without opening a new capture.
  annotation::ToolbarActionId action = annotation::ToolbarActionId::None;
  annotation::ToolbarActionId activeAction(const OverlayView&) const override { return action; }
};

struct RecordingHud : ColorPickerHud {
  // These count calls, not what is visible, so two hides in a row count twice.
  int shown = 0, hidden = 0;
  void updateColorPickerHud(OverlayView&) override { ++shown; }
  void hideColorPickerHud(OverlayView&) override { ++hidden; }
};

struct RecordingPanel : CapturePanel {
  int gifFinished = 0;
  void finishGifRecording(OverlayView&) override { ++gifFinished; }
};

// Tests keep this on their own stack, so the view has to let go of it before the test body ends,
// because the fixture closes the capture only afterwards.
class RecordingPin final : public QObject, public PinEditingHost {
 public:
  int ended = 0, wheels = 0;
  QObject* pinObject() override { return this; }
  bool attachEditingView(OverlayView&, OverlayWindow&, QSizeF) override { return true; }
  void endPinnedImageEditing() override { ++ended; }
  void scrollWheel(QWheelEvent&) override { ++wheels; }
};

class OverlayInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    // The scheduler set here drops the work it is asked to schedule, so opening and closing
    // captures starts no memory relief during a test.
    setMemoryReliefScheduler([] {});
    // The collaborators have to be in place before openWindow(), which hands them to the new
    // capture.
    seams_.toolbar = toolbar_;
    seams_.colorPicker = hud_;
    seams_.capturePanel = panel_;
    // A fatal assertion in a helper only leaves that helper; the wrapper makes SetUp stop too, so
    // no test body runs with a null window.
    ASSERT_NO_FATAL_FAILURE(openWindow());
  }
  // A new capture (the open one closed first).
  void openWindow() {
    // State set on the old capture does not carry over, and references into its view must not be
    // used for the new one.
    if (window_) window_->closeCapture();
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    // One flat colour over the whole screen, so that any point left undrawn can be compared with
    // it.
    picture.fill(Qt::darkCyan);
    window_ = OverlayWindow::create(screen, mode(), seams_, picture);
    ASSERT_NE(window_, nullptr);
    view_ = window_->overlayView();
  }
  void TearDown() override {
    closeAllOverlayWindows();
    // Events posted by the closing are handled while the fixture's doubles still exist.
    QCoreApplication::processEvents();
  }
  // Called from SetUp rather than from a constructor, so a derived fixture's override decides the
  // mode of the very first capture.
  virtual int64_t mode() const { return kModeRect; }

  // A wheel event at a view point (y up).
  void wheel(QPointF viewPoint, QPoint angleDelta, QPoint pixelDelta = {}, Qt::KeyboardModifiers modifiers = {}) {
    // Widgets count y downwards: in a view 900 high, the view point (250, 200) is sent as widget
    // point (250, 700).
    const QPointF widget(viewPoint.x(), view_->height() - viewPoint.y());
    // Qt takes the pixel delta before the angle delta, the reverse of this helper's own
    // parameters.
    QWheelEvent event(widget, view_->mapToGlobal(widget), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the event is handled, so a test may check the result at once.
    QCoreApplication::sendEvent(view_, &event);
  }
  // The view's annotation editor as the program installs it, in a new
  // capture: a capture takes the seams it is opened with.
  void installEditor() {
    // This has to come before a test prepares any state, since the reopening discards what the
    // previous view held.
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openWindow());
  }
  // Half-opaque annotations and watermark, so that a step either way shows.
  void halfOpaque() {
    view_->state().tools.annotationOpacity = 0.5;
    annotation::VexmoraWatermarkPreset preset;
    preset.opacity = 0.5;
    annotation::EditSessionTestAccess::watermark(view_->state().edit).presets = {preset};
    // Index 0 selects the only preset, the same one opacityOf() reads.
    annotation::EditSessionTestAccess::watermark(view_->state().edit).presetIndex = 0;
  }
  // The watermark keeps its opacity in its preset, while the other actions share the one in the
  // tools' state. The preset list must not be empty, so halfOpaque() comes first.
  double opacityOf(annotation::ToolbarActionId action) const {
    return action == annotation::ToolbarActionId::Watermark ? view_->state().edit.watermark().presets[0].opacity
                                                            : view_->state().tools.annotationOpacity;
  }
  void key(QEvent::Type type, int key) {
    // A release carries no modifier, describing the keyboard with Alt already up.
    QKeyEvent event(type, key, type == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &event);
  }

  std::shared_ptr<RecordingToolbar> toolbar_ = std::make_shared<RecordingToolbar>();
  OverlayCollaborators seams_;  // what the test's captures are opened with
  std::shared_ptr<RecordingHud> hud_ = std::make_shared<RecordingHud>();
  std::shared_ptr<RecordingPanel> panel_ = std::make_shared<RecordingPanel>();
  // Not owned here: TearDown closes the windows through closeAllOverlayWindows(). The null start
  // tells openWindow() that there is nothing to close yet.
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(OverlayInputTest, AltWheelOverTheSelectionChangesOpacityOfTheActiveAction) {
  using A = annotation::ToolbarActionId;
  ASSERT_NO_FATAL_FAILURE(installEditor());
  window_->state().setSelectedRect(QRectF(100, 100, 300, 200));
  struct Case {
    annotation::ToolbarActionId action;
    QPointF at;
    bool alt;
    bool opacity;      // the opacity rule took it
    double radiusAfter;  // otherwise the corner wheel changed every radius
  };
  const Case cases[] = {
      {A::Arrow, {250, 200}, true, true, 0},
      {A::Watermark, {250, 200}, true, true, 0},
      {A::Arrow, {250, 200}, false, false, 2},   // no Alt: the radii
      {A::Mosaic, {250, 200}, true, false, 2},   // not an opacity action
      {A::Arrow, {500, 500}, true, false, 0},    // outside the selection: passes through
  };
  for (const Case& c : cases) {
    toolbar_->action = c.action;
    // Each case starts again from 0.5, as an earlier one may have left 0.6.
    halfOpaque();
    window_->state().shape.cornerRadii.assign(4, 0.0);
    // Drops any scroll count left by the previous case, so that one notch gives the same radius of
    // 2 each time.
    view_->resetCornerScrollState();
    wheel(c.at, {0, 120}, {}, c.alt ? Qt::AltModifier : Qt::NoModifier);
    // One notch up: a tenth more opaque.
    EXPECT_DOUBLE_EQ(opacityOf(c.action), c.opacity ? 0.6 : 0.5) << int(c.action) << c.alt;
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(window_->state().shape.cornerRadii.size(), 4u);
    EXPECT_DOUBLE_EQ(window_->state().shape.cornerRadii[0], c.radiusAfter) << int(c.action) << c.alt;
  }
}

TEST_F(OverlayInputTest, AltWheelArrivingSidewaysStillCountsAsTheVerticalWheel) {
  ASSERT_NO_FATAL_FAILURE(installEditor());
  window_->state().setSelectedRect(QRectF(100, 100, 300, 200));
  toolbar_->action = annotation::ToolbarActionId::Text;
  halfOpaque();
  // Only the direction counts, not the size: -240 is two notches, yet the opacity drops by a
  // single tenth, from 0.5 to 0.4.
  wheel({250, 200}, {-240, 0}, {}, Qt::AltModifier);
  EXPECT_DOUBLE_EQ(opacityOf(annotation::ToolbarActionId::Text), 0.4);  // turned down
}

TEST_F(OverlayInputTest, AltTogglesTheColorPickerOnlyWhileEditingInAPin) {
  key(QEvent::KeyPress, Qt::Key_Alt);
  key(QEvent::KeyRelease, Qt::Key_Alt);
  EXPECT_EQ(hud_->shown, 0);
  EXPECT_FALSE(view_->state().colorPicker.pinnedColorPickerEnabled);

  view_->state().pinned.editingPinnedArtifact = true;
  // The press does the toggling; the release below only clears the option-down flag and leaves the
  // picker enabled.
  key(QEvent::KeyPress, Qt::Key_Alt);
  EXPECT_TRUE(view_->state().colorPicker.pinnedColorPickerEnabled);
  EXPECT_TRUE(view_->state().colorPicker.pinnedColorPickerOptionDown);
  EXPECT_EQ(hud_->shown, 1);
  key(QEvent::KeyRelease, Qt::Key_Alt);
  EXPECT_FALSE(view_->state().colorPicker.pinnedColorPickerOptionDown);
  // Other paths may hide the HUD as well, so only the increase caused by the next press is
  // checked.
  const int hiddenBefore = hud_->hidden;
  key(QEvent::KeyPress, Qt::Key_AltGr);  // the right Alt
  EXPECT_FALSE(view_->state().colorPicker.pinnedColorPickerEnabled);
  EXPECT_EQ(hud_->hidden, hiddenBefore + 1);
  EXPECT_EQ(hud_->shown, 1);
}

TEST_F(OverlayInputTest, WheelWhileEditingInAPinGoesToThePin) {
  RecordingPin pin;
  view_->state().pinned.editingPinnedArtifact = true;
  view_->resources().setOriginatingPin(&pin);
  // The pointer lies inside a selection with square corners, where a plain notch would otherwise
  // raise the radii to 2. Radii still at 0 show that the pin alone took the wheel.
  window_->state().setSelectedRect(QRectF(100, 100, 300, 200));
  window_->state().shape.cornerRadii.assign(4, 0.0);
  wheel({250, 200}, {0, 120});
  EXPECT_EQ(pin.wheels, 1);
  EXPECT_DOUBLE_EQ(window_->state().shape.cornerRadii[0], 0.0);
  // The pin dies with this scope, before TearDown closes the view that refers to it.
  view_->resources().setOriginatingPin(nullptr);
}

TEST_F(OverlayInputTest, TeardownFreesTheLiveModesAndEndsPinEditingOnce) {
  QTemporaryDir dir;
  const QString pending = dir.filePath("pending.gif");
  QFile file(pending);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("GIF89a");
  file.close();
  RecordingPin pin;
  auto& r = view_->resources();
  r.stitcher = std::make_unique<LongImageStitcher>();
  // Filled so that the capacity checks below mean something: clearing a vector empties it but may
  // keep its memory.
  r.longFrameBuffer.assign(4096, 1);
  r.longTransposedBuffer.assign(4096, 2);
  r.longEditingImage = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
  r.whiteboardSourceImage = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
  r.setOriginatingPin(&pin);
  auto& state = view_->state();
  state.pinned.editingPinnedArtifact = true;
  state.live.longEditingActive = true;
  state.live.longEditingPixelsPerPoint = 2;
  state.live.pendingGIFPath = pending;
  // The pending file is deleted only when it is also the recorded one, so both paths must match
  // here; the next test covers paths that differ.
  window_->state().recordedGIFPath = pending;
  state.whiteboard.configured = true;
  state.whiteboard.scale = 2;
  state.whiteboard.viewportOffset = QPointF(5, 5);
  // Puts the scale and offset on the content layer, so that the identity check at the end proves a
  // reset.
  view_->applyWhiteboardViewportTransform();

  view_->teardownResources();
  view_->teardownResources();  // the second run finds nothing left

  EXPECT_EQ(pin.ended, 1);
  EXPECT_FALSE(state.pinned.editingPinnedArtifact);
  EXPECT_EQ(r.pin(), nullptr);
  EXPECT_EQ(r.stitcher, nullptr);
  EXPECT_EQ(r.longFrameBuffer.capacity(), 0u);
  EXPECT_EQ(r.longTransposedBuffer.capacity(), 0u);
  EXPECT_TRUE(r.longEditingImage.isNull());
  EXPECT_FALSE(state.live.longEditingActive);
  EXPECT_EQ(state.live.longEditingPixelsPerPoint, 0);
  // Finishing the recording is requested on each teardown, so it counts 2, whereas the pin's
  // editing ends only once. A real panel therefore has to accept a repeated call.
  EXPECT_EQ(panel_->gifFinished, 2);
  EXPECT_FALSE(QFile::exists(pending));
  EXPECT_TRUE(window_->state().recordedGIFPath.isEmpty());
  EXPECT_TRUE(state.live.pendingGIFPath.isEmpty());
  EXPECT_TRUE(r.whiteboardSourceImage.isNull());
  EXPECT_FALSE(state.whiteboard.configured);
  EXPECT_TRUE(view_->whiteboardContentView()->layerTransform().isIdentity());
}

TEST_F(OverlayInputTest, TeardownKeepsAPendingGifThatIsNotTheRecording) {
  QTemporaryDir dir;
  const QString pending = dir.filePath("pending.gif");
  QFile file(pending);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  view_->state().live.pendingGIFPath = pending;
  window_->state().recordedGIFPath = dir.filePath("finished.gif");
  // Goes through the ordinary close instead of calling the teardown directly. The window is still
  // read afterwards, so closing must not destroy it at once.
  window_->closeCapture();
  EXPECT_TRUE(QFile::exists(pending));
  EXPECT_EQ(window_->state().recordedGIFPath, dir.filePath("finished.gif"));
}

class WhiteboardWheelTest : public OverlayInputTest {
 protected:
  int64_t mode() const override { return kModeWhiteboard; }
  // Zooming needs both the flag and a source image. The selection covers the whole view, so any
  // pointer position used by these tests lies inside it.
  void configure() {
    view_->state().whiteboard.configured = true;
    view_->resources().whiteboardSourceImage = QImage(50, 50, QImage::Format_ARGB32_Premultiplied);
    window_->state().setSelectedRect(view_->viewBounds());
  }
};

TEST_F(WhiteboardWheelTest, ANotchZoomsAboutThePointer) {
  configure();
  wheel({400, 300}, {0, 120});
  const auto& w = view_->state().whiteboard;
  EXPECT_NEAR(w.scale, 1.1, 1e-9);
  // Keeping the point under the pointer fixed gives offset = p - p * 1.1: 400 - 440 = -40 across
  // and 300 - 330 = -30 up.
  EXPECT_NEAR(w.viewportOffset.x(), -40, 1e-9);
  EXPECT_NEAR(w.viewportOffset.y(), -30, 1e-9);
  const QTransform t = view_->whiteboardContentView()->layerTransform();
  EXPECT_NEAR(t.m11(), 1.1, 1e-9);
  // The document point under the pointer stays there.
  EXPECT_NEAR(view_->documentPointForViewPoint({400, 300}).x(), 400, 1e-9);
  wheel({400, 300}, {0, -120});
  EXPECT_NEAR(w.scale, 1.0, 1e-9);
  EXPECT_NEAR(w.viewportOffset.x(), 0, 1e-9);
}

TEST_F(WhiteboardWheelTest, TouchpadDeltasCollectIntoSteps) {
  configure();
  const auto& w = view_->state().whiteboard;
  // Three deltas of 3 make 9, too few for a step; the fourth brings the count to 12 and zooms
  // once.
  for (int i = 0; i < 3; ++i) wheel({100, 100}, {}, {0, 3});
  EXPECT_DOUBLE_EQ(w.scale, 1.0);
  wheel({100, 100}, {}, {0, 3});
  EXPECT_NEAR(w.scale, 1.1, 1e-9);
  // A reversal starts the count again.
  wheel({100, 100}, {}, {0, 6});
  // Without a restart the three deltas would add up to 6 - 3 + 9 = 12 and zoom again. As each
  // change of direction restarts the count, only 9 is reached and the scale stays at 1.1.
  wheel({100, 100}, {}, {0, -3});
  wheel({100, 100}, {}, {0, 9});
  EXPECT_NEAR(w.scale, 1.1, 1e-9);
}

TEST_F(WhiteboardWheelTest, NoZoomWithoutAWhiteboardImageOrWhileDrawing) {
  wheel({400, 300}, {0, 120});
  EXPECT_DOUBLE_EQ(view_->state().whiteboard.scale, 1.0);
  view_->state().whiteboard.configured = true;  // configured, but no source image
  wheel({400, 300}, {0, 120});
  EXPECT_DOUBLE_EQ(view_->state().whiteboard.scale, 1.0);
  // Flag and image are now both present, so only the drawing in progress can hold the zoom back.
  configure();
  annotation::EditSessionTestAccess::live(view_->state().edit).isAnnotating = true;
  wheel({400, 300}, {0, 120});
  EXPECT_DOUBLE_EQ(view_->state().whiteboard.scale, 1.0);
}

TEST(WhiteboardPickCursor, PencilWithItsTipAtTheHotSpot) {
  test::ensureApplication();
  const QCursor& cursor = whiteboardPickCursor();
  // The device pixel ratio is rounded up to a whole scale: at 1.25 the hot spot is (8, 60).
  EXPECT_EQ(cursor.hotSpot(), QPoint(4, 30) * std::ceil(QGuiApplication::primaryScreen()->devicePixelRatio()));
  EXPECT_EQ(&cursor, &whiteboardPickCursor());  // built once

  for (double scale : {1.0, 2.0}) {
    const QImage image = whiteboardPickCursorImage(scale);
    ASSERT_EQ(image.size(), QSize(40, 40) * scale);
    // Points in image coordinates (top-left origin), scaled to pixels.
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    // The corner away from the pencil stays clear.
    EXPECT_EQ(at(1, 1).alpha(), 0);
    EXPECT_EQ(at(38, 38).alpha(), 0);
    // The shaft's middle is the wood colour (0.78, 0.42, 0.18).
    const QColor wood = at(26, 13);
    EXPECT_NEAR(wood.redF(), 0.78, 0.08);
    EXPECT_NEAR(wood.greenF(), 0.42, 0.08);
    EXPECT_NEAR(wood.blueF(), 0.18, 0.08);
    // The ferrule is light grey, the tip dark brown.
    const QColor ferrule = at(16.5, 22.5);
    EXPECT_GT(ferrule.lightnessF(), 0.5);
    // Nearly equal red and blue mean grey; for the tip below, more red than blue together with low
    // lightness means dark brown.
    EXPECT_LT(std::abs(ferrule.redF() - ferrule.blueF()), 0.05);
    const QColor tip = at(8, 33);
    EXPECT_EQ(tip.alpha(), 255);
    EXPECT_GT(tip.redF(), tip.blueF());
    EXPECT_LT(tip.lightnessF(), 0.45);
  }
}

}  // namespace
}  // namespace overlay_input_test
}  // namespace vex::capture

namespace vex::capture {
namespace overlay_input_test {
namespace {

// The annotation canvas lies over the frozen image: drawing annotations must
// not wipe the image beneath it.
TEST_F(OverlayInputTest, AnnotationCanvasKeepsTheFrozenImageBeneathVisible) {
  window_->state().setSelectedRect(QRectF(100, 100, 300, 200));
  // The selection was written straight into the state, so the overlay is brought up to date before
  // the picture is taken.
  view_->refreshSelectionOverlay();
  view_->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "rect"},
                                                  {"start", QVariantMap{{"x", 120.0}, {"y", 120.0}}},
                                                  {"end", QVariantMap{{"x", 140.0}, {"y", 140.0}}}}));
  // The sampled pixel is view point (300, 250): inside the selection, which spans 100 to 400 by
  // 100 to 300, and well clear of the item between 120 and 140.
  const QImage shot = view_->grab().toImage();
  // A point inside the selection, away from the drawn item.
  EXPECT_EQ(shot.pixelColor(300, view_->height() - 250), QColor(Qt::darkCyan));
}

}  // namespace
}  // namespace overlay_input_test
}  // namespace vex::capture
