// The capture window's editing entries on the offscreen platform: a desktop
// image opened for editing, a pinned capture edited inside its pin, and the
// long-image viewport they show. The toolbar and the pin are recording
// doubles of their interfaces; a pinned capture's document is read back by the
// real annotation editor.
#include "annotation/editor/annotation_editor.h"
#include "annotation/stored_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vex::capture {
namespace overlay_present_test {
namespace {

// Exercises the two static entries of OverlayWindow, presentDesktopImage and
// presentEditableArtifact, and then checks the result through openWindows(), the window and view
// state, and the counters of the doubles. What a capture is opened with travels in seams_, so a
// test changes those collaborators before it opens a window. The list of open windows is shared by
// the whole process, which is why TearDown closes what a test left open. The pinned tests call
// installEditor() first, because the same bridge writes the document in a scratch capture and
// reads it back in the edited one.
struct ToolbarWithWindow : CaptureToolbar {
  int shown = 0;
  void showToolbar(OverlayView&) override { ++shown; }
  bool hasToolbarWindow(const OverlayView&) const override { return shown > 0; }
};

// The view is kept as a bare pointer and is not cleared when editing ends, so compare it only
// while the capture is open.
class Pin final : public QObject, public PinEditingHost {
 public:
  // The answer attachEditingView gives. False plays a pin that refuses the view.
  bool accept = true;
  int attached = 0, ended = 0;
  QSizeF logicalSize;
  OverlayView* view = nullptr;
  QObject* pinObject() override { return this; }
  // Records before answering, so a refused attachment is counted as well.
  bool attachEditingView(OverlayView& v, OverlayWindow&, QSizeF size) override {
    ++attached;
    view = &v;
    logicalSize = size;
    return accept;
  }
  // A counter rather than a flag, so that a second call for the same capture would show.
  void endPinnedImageEditing() override { ++ended; }
  void scrollWheel(QWheelEvent&) override {}
};

QImage filledImage(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

class OverlayPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    // Replaces the scheduler with one that does nothing, so no relief work is set going through it
    // while a test runs.
    setMemoryReliefScheduler([] {});
    // The fixture and the windows share one toolbar object, which lets a test read the count from
    // toolbar_ afterwards.
    seams_.toolbar = toolbar_;
    // Needs the application created above, since there is no primary screen before it. The tests
    // give and compare rectangles in screen points, not in Qt's global coordinates.
    primaryFrame_ = platform::qtGlobalToScreenRect(QRectF(QGuiApplication::primaryScreen()->geometry()));
  }
  void TearDown() override {
    closeAllOverlayWindows();
    // Lets events posted by the closing run here instead of in the next test.
    QCoreApplication::processEvents();
  }
  // A rectangle inside the primary screen, in global screen points.
  QRectF onPrimary(double x, double y, double w, double h) const {
    return QRectF(primaryFrame_.x() + x, primaryFrame_.y() + y, w, h);
  }
  // The editor of every capture view opened from now on, as the program puts it in.
  void installEditor() { seams_.annotations = std::make_shared<OverlayAnnotationBridge>(); }
  // Hands in a prepared picture of the screen's size, so no desktop grab is needed.
  OverlayWindow* openRectCapture() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return OverlayWindow::create(screen, kModeRect, seams_, filledImage(screen->geometry().size(), Qt::gray));
  }

  std::shared_ptr<ToolbarWithWindow> toolbar_ = std::make_shared<ToolbarWithWindow>();
  OverlayCollaborators seams_;  // what the test's captures are opened with
  QRectF primaryFrame_;
};

// The refusal has to come before the earlier capture is closed, otherwise a bad image would cost
// the user the capture already open.
TEST_F(OverlayPresentTest, UnusableDesktopImagesOpenNothingAndCloseNothing) {
  OverlayWindow* open = openRectCapture();
  ASSERT_TRUE(open);
  const QImage image = filledImage({600, 400}, Qt::red);
  EXPECT_FALSE(OverlayWindow::presentDesktopImage(QImage(), onPrimary(10, 10, 300, 200), seams_));
  // The image is usable here, so only the width of 1.5 points can be the reason for the refusal.
  EXPECT_FALSE(OverlayWindow::presentDesktopImage(image, onPrimary(10, 10, 1.5, 10), seams_));
  const auto windows = OverlayWindow::openWindows();
  ASSERT_EQ(windows.size(), 1u);
  // A count of one would also hold if the window had been replaced, so the identity is checked
  // too.
  EXPECT_EQ(windows[0], open);
}

TEST_F(OverlayPresentTest, DesktopImageOpensOneLongEditingWindowOverTheRectangle) {
  OverlayWindow* earlier = openRectCapture();
  ASSERT_TRUE(earlier);
  // A guarded pointer, because the view may be deleted during the next call. The view is watched
  // rather than the window, since a reused window keeps its address.
  QPointer<OverlayView> earlierView = earlier->overlayView();
  const QRectF rect = onPrimary(100, 50, 300, 200);
  ASSERT_TRUE(OverlayWindow::presentDesktopImage(filledImage({600, 2000}, Qt::red), rect, seams_));
  const auto windows = OverlayWindow::openWindows();
  ASSERT_EQ(windows.size(), 1u);
  OverlayWindow* window = windows[0];
  // The capture open before was closed (its window may serve again).
  EXPECT_TRUE(!earlierView || earlierView->teardownDone());
  EXPECT_NE(window->overlayView(), earlierView.data());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->state().shape.currentMode, kModeLong);
  EXPECT_EQ(window->frameInScreenPoints(), rect);
  OverlayView* view = window->overlayView();
  EXPECT_EQ(view->size(), QSize(300, 200));
  EXPECT_EQ(window->state().selectedRect(), QRectF(0, 0, 300, 200));
  const auto& live = view->state().live;
  EXPECT_TRUE(live.longEditingActive);
  EXPECT_FALSE(live.longScrollHorizontal);
  // 600 pixels across 300 points give 2 pixels per point. The same scale turns the 2000 pixel rows
  // into a document 1000 points high, well above the 200 point viewport, so it scrolls vertically.
  EXPECT_DOUBLE_EQ(live.longEditingPixelsPerPoint, 2.0);
  EXPECT_EQ(live.longEditingDocumentSize, QSizeF(300, 1000));
  EXPECT_EQ(live.liveCaptureRect, rect);
  EXPECT_EQ(toolbar_->shown, 1);
}

TEST_F(OverlayPresentTest, DesktopImageOnNoScreenUsesThePrimaryScreen) {
  // Lies 5000 points past the primary screen on both axes.
  const QRectF away(primaryFrame_.right() + 5000, primaryFrame_.bottom() + 5000, 300, 200);
  ASSERT_TRUE(OverlayWindow::presentDesktopImage(filledImage({300, 200}, Qt::blue), away, seams_));
  ASSERT_EQ(OverlayWindow::openWindows().size(), 1u);
  EXPECT_EQ(OverlayWindow::openWindows()[0]->targetScreen(), QGuiApplication::primaryScreen());
}

TEST_F(OverlayPresentTest, DesktopImageWithoutAToolbarFailsAndLeavesNoWindow) {
  seams_.toolbar = std::make_shared<CaptureToolbar>();  // never has a window
  EXPECT_FALSE(
      OverlayWindow::presentDesktopImage(filledImage({300, 200}, Qt::blue), onPrimary(0, 0, 300, 200), seams_));
  // A failed presentation must also take its own window out of the open list.
  EXPECT_TRUE(OverlayWindow::openWindows().empty());
}

TEST_F(OverlayPresentTest, LongImageOpensAtItsTopAndTheWheelScrollsItWithItsAnnotations) {
  // Blue on top, red below.
  QImage image = filledImage({600, 2000}, Qt::red);
  // The colours meet at pixel row 1000, which is 500 points down the 1000 point document.
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 600; ++x) image.setPixelColor(x, y, Qt::blue);
  ASSERT_TRUE(OverlayWindow::presentDesktopImage(image, onPrimary(0, 0, 300, 200), seams_));
  OverlayView* view = OverlayWindow::openWindows()[0]->overlayView();
  // Samples the middle of the viewport. At the top that is document point 100, pixel row 200, in
  // the blue half; at the end it is point 900, row 1800, in the red half.
  const auto shownColor = [view] { return view->grab().toImage().pixelColor(150, 100); };
  // A reference, so every later check reads the offset as it is then.
  const auto& live = view->state().live;
  // Offsets grow upwards from the document's bottom: the top is document 1000 minus viewport 200.
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 800));
  EXPECT_EQ(shownColor(), QColor(Qt::blue));
  view->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "rect"},
                                                 {"start", QVariantMap{{"x", 10.0}, {"y", 20.0}}},
                                                 {"end", QVariantMap{{"x", 50.0}, {"y", 60.0}}}}));
  // Reads the stored item anew on each call, because scrolling rewrites the coordinates kept in
  // the model.
  const auto startY = [view] {
    return vex::annotation::stored(view->state().model.annotations.at(0)).value("start").toMap().value("y").toDouble();
  };
  // Only the pixel delta is filled in; the angle delta stays empty. sendEvent delivers at once, so
  // the state can be checked on the next line.
  const auto send = [view](QPoint pixels) {
    const QPointF at(150, 100);
    QWheelEvent event(at, view->mapToGlobal(at), pixels, {}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
  };
  auto* scroller = view->findChild<QScrollBar*>(QStringLiteral("longEditingScroller"));
  ASSERT_TRUE(scroller);
  EXPECT_TRUE(scroller->isVisible());
  EXPECT_EQ(scroller->orientation(), Qt::Vertical);
  // QRect::right() is left + width - 1, hence 299 for a view 300 wide.
  EXPECT_EQ(scroller->geometry().right(), view->width() - 1);  // along the right edge
  EXPECT_EQ(scroller->value(), scroller->minimum());           // knob at the top: the top shows

  // Turning the wheel down (towards the user) shows what lies below; the content moves up.
  send({0, -48});
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 752));
  // The y axis points up, so content that moves up by 48 gains 48.
  EXPECT_DOUBLE_EQ(startY(), 20.0 + 48.0);
  send({0, -5000});
  // 752 - 5000 is held at 0, the end of the document.
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 0));
  EXPECT_EQ(shownColor(), QColor(Qt::red));
  // The scroller runs against the offset: offset 0 is its maximum, offset 800 its minimum.
  EXPECT_EQ(scroller->value(), scroller->maximum());
  send({0, 10000});
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 800));
  // Back at exactly 20 although the wheel asked for far more than the range in both directions:
  // annotations move by the distance really scrolled, not by the one requested.
  EXPECT_DOUBLE_EQ(startY(), 20.0);

  // A click in the track below the knob moves by 85 % of the viewport; the knob to the end shows the end.
  scroller->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // 85 % of the 200 point viewport is 170, and 800 - 170 = 630.
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 630));
  scroller->setSliderPosition(scroller->maximum());
  // The action carries no position of its own and takes the slider position set just before.
  scroller->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(live.longEditingScrollOffset, QPointF(0, 0));
}

TEST_F(OverlayPresentTest, ShortLongImageHasNoScrollerAndStaysPut) {
  // At 2 pixels per point the document is 150 points high, less than the 200 point viewport, so
  // there is nothing to scroll.
  ASSERT_TRUE(OverlayWindow::presentDesktopImage(filledImage({600, 300}, Qt::red), onPrimary(0, 0, 300, 200), seams_));
  OverlayView* view = OverlayWindow::openWindows()[0]->overlayView();
  auto* scroller = view->findChild<QScrollBar*>(QStringLiteral("longEditingScroller"));
  EXPECT_TRUE(!scroller || !scroller->isVisible());
  QWheelEvent event(QPointF(150, 100), view->mapToGlobal(QPointF(150, 100)), QPoint(0, -100), {}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view, &event);
  // 150 - 200 would be negative; the offset must stay at 0 even then.
  EXPECT_EQ(view->state().live.longEditingScrollOffset, QPointF(0, 0));
}

// An editable document with one rectangle, written by a capture's own editor.
QByteArray rectangleDocument(const OverlayCollaborators& seams) {
  QScreen* screen = QGuiApplication::primaryScreen();
  OverlayWindow* scratch =
      OverlayWindow::create(screen, kModeRect, seams, filledImage(screen->geometry().size(), Qt::gray));
  EXPECT_TRUE(scratch);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the check is followed by an
  // explicit return.
  if (!scratch) return {};
  // The same 320 x 240 that editableArtifact declares as the logical size.
  scratch->state().setSelectedRect(QRectF(0, 0, 320, 240));
  OverlayView& view = *scratch->overlayView();
  view.state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "rect"},
                                               {"start", QVariantMap{{"x", 10.0}, {"y", 20.0}}},
                                               {"end", QVariantMap{{"x", 50.0}, {"y", 60.0}}}}));
  // Has to happen before closeCapture, while the view still holds its annotations.
  const std::optional<QByteArray> document = serializeEditableState(view);
  scratch->closeCapture();
  QCoreApplication::processEvents();
  EXPECT_TRUE(document.has_value());
  return document.value_or(QByteArray());
}

// document: the artifact's editable state; none for an artifact without one.
VexmoraCaptureArtifact::Pointer editableArtifact(int8_t mode, std::optional<QByteArray> document) {
  auto artifact = VexmoraCaptureArtifact::initWithImage(filledImage({640, 480}, Qt::green),
                                                        kArtifactSourceScreenCapture, mode, QRectF(0, 0, 320, 240), 0);
  EXPECT_TRUE(artifact);
  // An absent document skips the configuration altogether, which is different from configuring an
  // empty one.
  if (artifact && document) {
    EXPECT_TRUE(artifact->configureEditableSourceImage(filledImage({640, 480}, Qt::green), *document,
                                                       QSizeF(320, 240), mode, false));
  }
  return artifact;
}

TEST_F(OverlayPresentTest, PinnedCaptureIsEditedInsideItsPin) {
  installEditor();
  // Opens and closes a scratch capture of its own, so it comes before the earlier capture whose
  // replacement is tested.
  const QByteArray document = rectangleDocument(seams_);
  Pin pin;
  OverlayWindow* earlier = openRectCapture();
  ASSERT_TRUE(earlier);
  const QRectF rect = onPrimary(200, 200, 320, 240);
  ASSERT_TRUE(OverlayWindow::presentEditableArtifact(editableArtifact(kModeRect, document), rect, &pin, seams_));
  const auto windows = OverlayWindow::openWindows();
  ASSERT_EQ(windows.size(), 1u);
  OverlayWindow* window = windows[0];
  OverlayView* view = window->overlayView();
  EXPECT_FALSE(window->isVisible());  // the pin shows the view
  EXPECT_EQ(window->attachedEditingView(), view);
  EXPECT_EQ(pin.attached, 1);
  EXPECT_EQ(pin.view, view);
  EXPECT_EQ(pin.logicalSize, QSizeF(320, 240));
  EXPECT_EQ(window->state().shape.currentMode, kModeRect);
  EXPECT_EQ(window->state().shape.cornerRadii.size(), 4u);
  const auto& state = view->state();
  EXPECT_TRUE(state.pinned.editingPinnedArtifact);
  EXPECT_EQ(state.pinned.editableOriginalCaptureMode, kModeRect);
  // In points: the size of the rectangle, not the 640 x 480 pixels of the image.
  EXPECT_EQ(state.live.longEditingDocumentSize, QSizeF(320, 240));
  // The document was read back into the view.
  ASSERT_EQ(state.model.annotations.size(), 1u);
  EXPECT_EQ(vex::annotation::stored(state.model.annotations[0]).value("tool").toString(), QStringLiteral("rect"));

  // Ending the capture ends the editing in the pin, once.
  closeAllOverlayWindows();
  EXPECT_EQ(pin.ended, 1);
  EXPECT_EQ(window->attachedEditingView(), nullptr);
}

// Each row spoils exactly one condition and keeps the others good, so a row that opens a window
// points at the check that let it through.
TEST_F(OverlayPresentTest, PinnedEditFailuresCloseTheHalfBuiltWindow) {
  struct Case {
    const char* name;
    bool document;
    bool pinAccepts;
    // Counts only when document is true; without a document there is no state to read.
    bool stateReads;
    bool withPin;
    QSizeF size;
  };
  const Case cases[] = {
      {"no editable document", false, true, true, true, {320, 240}},
      {"no pin", true, true, true, false, {320, 240}},
      {"rectangle too small", true, true, true, true, {1.5, 240}},
      {"pin refuses", true, false, true, true, {320, 240}},
      {"state unreadable", true, true, false, true, {320, 240}},
  };
  installEditor();
  // Written once, as the cases only read it.
  const QByteArray document = rectangleDocument(seams_);
  for (const Case& c : cases) {
    Pin pin;
    pin.accept = c.pinAccepts;
    std::optional<QByteArray> state;
    // editableArtifact expects the artifact to accept these bytes too, so this case fails only
    // when the state is read into the view.
    if (c.document) state = c.stateReads ? document : QByteArray("state-bytes");
    EXPECT_FALSE(OverlayWindow::presentEditableArtifact(editableArtifact(kModeRect, state),
                                                        onPrimary(10, 10, c.size.width(), c.size.height()),
                                                        c.withPin ? &pin : nullptr, seams_))
        << c.name;
    // Checked per case, since a window left by one row would spoil the next.
    EXPECT_TRUE(OverlayWindow::openWindows().empty()) << c.name;
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace overlay_present_test
}  // namespace vex::capture
