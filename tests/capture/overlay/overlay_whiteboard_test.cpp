// A whiteboard capture on the offscreen platform: a press picks the highlighted
// region of the frozen screen as the source image, the rest of the view turns
// into the plain background, and the output reads what the whiteboard shows.
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace vex::capture {
namespace overlay_whiteboard_test {
namespace {

constexpr QRgb kLeft = 0xFFC03020, kRight = 0xFF2060C0;

class OverlayWhiteboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    setMemoryReliefScheduler([] {});
    QScreen* screen = QGuiApplication::primaryScreen();
    picture_ = QImage(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    picture_.fill(kLeft);
    // The right half of the frozen screen has another colour.
    for (int y = 0; y < picture_.height(); ++y)
      for (int x = picture_.width() / 2; x < picture_.width(); ++x) picture_.setPixel(x, y, kRight);
    window_ = OverlayWindow::create(screen, kModeWhiteboard, OverlayCollaborators{}, picture_);
    ASSERT_NE(window_, nullptr);
    view_ = window_->overlayView();
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }
  void pressAt(QPointF viewPoint) {
    const QPointF w(viewPoint.x(), view_->height() - viewPoint.y());
    QMouseEvent press(QEvent::MouseButtonPress, w, view_->mapToGlobal(w), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &press);
  }
  QRgb shownAt(QPointF viewPoint) {
    const QImage shot = view_->grab().toImage();
    return shot.pixel(QPoint(int(viewPoint.x()), int(view_->height() - viewPoint.y())));
  }

  QImage picture_;
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(OverlayWhiteboardTest, APressTakesTheHighlightedRegionAsTheSourceOnAPlainBackground) {
  const double mid = view_->width() / 2.0;
  // A region straddling the two colours: left part red, right part blue.
  const QRectF region(mid - 60, 100, 120, 80);
  view_->state().recognition.highlight.highlightedRect = elementRect(region);
  pressAt(region.center());

  const auto& board = view_->state().whiteboard;
  ASSERT_TRUE(board.configured);
  EXPECT_EQ(board.sourceRect, region);
  EXPECT_EQ(window_->state().selectedRect(), view_->viewBounds());
  EXPECT_TRUE(highlightedViewRect(view_->state().recognition.highlight).isEmpty());
  ASSERT_FALSE(view_->resources().whiteboardSourceImage.isNull());

  // The source stays where it was; everything else is the opaque background.
  const QRgb background = board.backgroundColor | 0xFF000000u;
  EXPECT_EQ(shownAt({mid - 40, 140}), kLeft);
  EXPECT_EQ(shownAt({mid + 40, 140}), kRight);
  EXPECT_EQ(shownAt({20, 20}), background);
  EXPECT_EQ(shownAt({view_->width() - 20.0, view_->height() - 20.0}), background);

  // A second setup in the same window changes nothing.
  view_->state().recognition.highlight.highlightedRect = {10, 10, 50, 50};
  EXPECT_FALSE(view_->configureWhiteboardFromSelection());
  EXPECT_EQ(board.sourceRect, region);
}

TEST_F(OverlayWhiteboardTest, TheVisibleImageFollowsTheViewportAndLeavesOutTheOutside) {
  const double mid = view_->width() / 2.0;
  view_->state().recognition.highlight.highlightedRect = {mid - 60, 100, 120, 80};
  ASSERT_TRUE(view_->configureWhiteboardFromSelection());
  const double density = picture_.width() / view_->viewBounds().width();

  const QImage part = view_->copyWhiteboardImageForViewRect(QRectF(mid - 50, 110, 100, 50));
  ASSERT_EQ(part.size(), QSize(qRound(100 * density), qRound(50 * density)));
  EXPECT_EQ(part.pixel(5, part.height() / 2), kLeft);
  EXPECT_EQ(part.pixel(part.width() - 5, part.height() / 2), kRight);

  // Zoomed in two steps about the region's centre, the source covers more.
  ASSERT_TRUE(view_->zoomWhiteboardAtPoint(QPointF(mid, 140), 2));
  const QRectF zoomed = view_->whiteboardSourceViewRect();
  EXPECT_NEAR(zoomed.width(), 120 * 1.21, 1e-6);
  EXPECT_TRUE(zoomed.contains(QPointF(mid, 140)));
  const QImage edge = view_->copyWhiteboardImageForViewRect(QRectF(zoomed.left() - 20, 130, 40, 20));
  ASSERT_FALSE(edge.isNull());
  EXPECT_EQ(edge.pixel(2, edge.height() / 2), view_->state().whiteboard.backgroundColor | 0xFF000000u);
  EXPECT_EQ(edge.pixel(edge.width() - 3, edge.height() / 2), kLeft);

  EXPECT_TRUE(view_->copyWhiteboardImageForViewRect(QRectF(-500, -500, 100, 100)).isNull());
}

TEST_F(OverlayWhiteboardTest, WithoutARegionThePressSetsUpNothing) {
  // A selection covering the whole view is not a region; nothing is highlighted.
  window_->state().setSelectedRect(view_->viewBounds());
  pressAt({200, 200});
  EXPECT_FALSE(view_->state().whiteboard.configured);
  EXPECT_TRUE(view_->resources().whiteboardSourceImage.isNull());
}

// Going back to the start (Esc with nothing drawn) ends the whiteboard whole:
// the next press sets up a new one from its own region, at scale 1, and the
// background colour stays the one the user chose.
TEST_F(OverlayWhiteboardTest, BackToTheStartEndsTheWhiteboardButKeepsItsBackground) {
  const double mid = view_->width() / 2.0;
  view_->state().recognition.highlight.highlightedRect = {mid - 60, 100, 120, 80};
  ASSERT_TRUE(view_->configureWhiteboardFromSelection());
  ASSERT_TRUE(view_->zoomWhiteboardAtPoint(QPointF(mid, 140), 2));
  auto& board = view_->state().whiteboard;
  board.backgroundColor = 0xFF000000u;
  board.wheelAccumulator = 0.4;

  view_->resetToInitialCaptureState();
  EXPECT_FALSE(board.configured);
  EXPECT_TRUE(board.sourceRect.isEmpty());
  EXPECT_DOUBLE_EQ(board.scale, 1.0);
  EXPECT_DOUBLE_EQ(board.wheelAccumulator, 0.0);
  EXPECT_EQ(board.viewportOffset, QPointF());
  EXPECT_TRUE(view_->resources().whiteboardSourceImage.isNull());
  EXPECT_EQ(board.backgroundColor, 0xFF000000u);

  const QRectF second(40, 300, 90, 60);
  view_->state().recognition.highlight.highlightedRect = elementRect(second);
  pressAt(second.center());
  ASSERT_TRUE(board.configured);
  EXPECT_EQ(board.sourceRect, second);
  EXPECT_DOUBLE_EQ(board.scale, 1.0);
}

}  // namespace
}  // namespace overlay_whiteboard_test
}  // namespace vex::capture
