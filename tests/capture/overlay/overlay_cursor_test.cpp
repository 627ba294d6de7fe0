// The pointer cursor of a capture view over a finished selection, reached the
// way a user reaches it: pointer moves through the hover collaborator, which
// sets the cursor instead of looking for windows while a selection exists.
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_chrome.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace vex::capture {

namespace overlay_cursor_test {
namespace {

struct RecordingAnnotations : AnnotationInteraction {
  int shown = 0, eraserShown = 0, cleared = 0;
  void showBrushIndicator(OverlayView&, QPointF, bool eraser) override { ++(eraser ? eraserShown : shown); }
  void clearBrushIndicator(OverlayView&) override { ++cleared; }
};

class OverlayCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    setMemoryReliefScheduler([] {});
    OverlayHoverRecognition::Sources sources;
    // No window is ever under the pointer: only the selection decides.
    sources.windowList = [] { return std::optional<std::vector<WindowListItem>>(std::vector<WindowListItem>{}); };
    sources.now = [] { return 0.0; };
    OverlayCollaborators c;
    c.hover = std::make_shared<OverlayHoverRecognition>(sources);
    c.annotations = annotations_;
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    window_ = OverlayWindow::create(screen, kModeRect, c, picture);
    ASSERT_NE(window_, nullptr);
    view_ = window_->overlayView();
    window_->state().setSelectedRect(QRectF(100, 100, 300, 200));
    view_->refreshSelectionOverlay();
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }

  // A pointer move without buttons at a view point (y up).
  Qt::CursorShape moveTo(QPointF viewPoint) {
    const QPointF widget(viewPoint.x(), view_->height() - viewPoint.y());
    QMouseEvent event(QEvent::MouseMove, widget, view_->mapToGlobal(widget), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &event);
    return view_->cursor().shape();
  }

  std::shared_ptr<RecordingAnnotations> annotations_ = std::make_shared<RecordingAnnotations>();
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(OverlayCursorTest, HandlesEdgesInsideAndOutsideOfTheSelection) {
  ASSERT_TRUE(view_->shouldShowResizeHandles());
  const auto handles = selectionHandlePoints(toPlaneRect(window_->state().selectedRect()));
  struct Case {
    int handle;
    Qt::CursorShape shape;
  } cases[] = {
      {0, Qt::CrossCursor}, {2, Qt::CrossCursor}, {4, Qt::CrossCursor}, {6, Qt::CrossCursor},
      {1, Qt::SizeVerCursor}, {5, Qt::SizeVerCursor}, {3, Qt::SizeHorCursor}, {7, Qt::SizeHorCursor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moveTo(toQPointF(handles[c.handle])), c.shape) << "handle " << c.handle;
  }
  // Inside with no tool the selection can be moved; outside is plain.
  EXPECT_EQ(moveTo({250, 200}), Qt::OpenHandCursor);
  EXPECT_EQ(moveTo({600, 500}), Qt::ArrowCursor);
}

TEST_F(OverlayCursorTest, EraserAndMosaicShowTheirOutlineInsideAndClearItOutside) {
  view_->state().tools.activeTool = annotation::kToolEraser;
  EXPECT_EQ(moveTo({250, 200}), Qt::CrossCursor);
  EXPECT_EQ(annotations_->eraserShown, 1);
  EXPECT_TRUE(view_->state().edit.interaction().eraserPointerInsideSelection);
  EXPECT_EQ(moveTo({600, 500}), Qt::ArrowCursor);
  EXPECT_EQ(annotations_->cleared, 1);
  EXPECT_FALSE(view_->state().edit.interaction().eraserPointerInsideSelection);
  // Leaving once clears once; further moves outside change nothing.
  moveTo({650, 520});
  EXPECT_EQ(annotations_->cleared, 1);

  view_->state().tools.activeTool = annotation::kToolMosaic;
  view_->state().tools.mosaicMode = 0;
  EXPECT_EQ(moveTo({250, 200}), Qt::CrossCursor);
  EXPECT_EQ(annotations_->shown, 1);
  EXPECT_TRUE(view_->state().edit.interaction().mosaicPointerInsideSelection);
}

TEST_F(OverlayCursorTest, WithoutASelectionTheHoverDoesNotTouchTheCursor) {
  window_->state().setSelectedRect(QRectF());
  view_->refreshSelectionOverlay();
  view_->setCursor(Qt::CrossCursor);
  EXPECT_EQ(moveTo({250, 200}), Qt::CrossCursor);
}

}  // namespace
}  // namespace overlay_cursor_test

}  // namespace vex::capture
