// The device frame's preview layer of a real capture view on the offscreen
// platform: refreshed with the selection chrome, it holds the frame around the
// selection with the selection itself left clear, and it is hidden and freed
// whenever no frame shows.
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_shell_preview.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>

namespace vex::capture {
namespace overlay_shell_preview_test {
namespace {

constexpr int64_t kMacDark = 14;  // a desktop window: a 30-point title bar above the selection
constexpr int64_t kIphoneSilver = 1;

class ShellPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    setMemoryReliefScheduler([] {});
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    window_ = OverlayWindow::create(screen, kModeRect, OverlayCollaborators{}, picture);
    ASSERT_NE(window_, nullptr);
    view_ = window_->overlayView();
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }

  void show(int64_t style, const QRectF& selection) {
    view_->state().tools.shellStyle = style;
    window_->state().setSelectedRect(selection);
    view_->refreshSelectionOverlay();
  }

  // The layer's alpha at a point of the view (points, y up).
  int alphaAt(QPointF viewPoint) const {
    const ShellPreviewLayer* layer = view_->shellPreviewLayer();
    const double s = layer->contentsScale;
    const QPoint pixel(int(std::floor(viewPoint.x() * s)), int(std::floor((view_->height() - viewPoint.y()) * s)));
    return qAlpha(layer->contents.pixel(pixel));
  }

  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(ShellPreviewTest, TheLayerShowsOnlyForAFrameAroundAUsableSelectionOutsideTheLiveModes) {
  enum Live { None, Gif, Scrolling, Timed };
  struct Case {
    const char* name;
    int64_t style;
    QRectF selection;
    Live live;
    bool shown;
  };
  const QRectF usable(100, 100, 300, 200);
  const Case cases[] = {
      {"desktop window", kMacDark, usable, None, true},
      {"phone", kIphoneSilver, usable, None, true},
      {"rounded card", 17, usable, None, true},
      {"no frame", 0, usable, None, false},
      {"unknown style", 18, usable, None, false},
      {"selection too narrow", kMacDark, QRectF(100, 100, 1.5, 200), None, false},
      {"no selection", kMacDark, QRectF(), None, false},
      {"GIF recording", kMacDark, usable, Gif, false},
      {"scrolling capture", kMacDark, usable, Scrolling, false},
      {"timed capture", kMacDark, usable, Timed, false},
  };
  for (const Case& c : cases) {
    auto& live = view_->state().live;
    live.gifCaptureActive = c.live == Gif;
    live.longCaptureActive = c.live == Scrolling;
    live.delayCaptureActive = c.live == Timed;
    show(c.style, c.selection);
    const ShellPreviewLayer* layer = view_->shellPreviewLayer();
    ASSERT_NE(layer, nullptr) << c.name;
    EXPECT_EQ(!layer->hidden, c.shown) << c.name;
    if (!c.shown) {
      // A hidden layer keeps no screen-sized bitmap.
      EXPECT_TRUE(layer->contents.isNull()) << c.name;
      continue;
    }
    const double s = view_->devicePixelRatioF();
    EXPECT_EQ(layer->contents.size(), QSize(int(std::ceil(view_->width() * s)), int(std::ceil(view_->height() * s))))
        << c.name;
    // The selection shows through; far from it nothing is drawn.
    EXPECT_EQ(alphaAt(usable.center()), 0) << c.name;
    EXPECT_EQ(alphaAt(QPointF(usable.right() + 200, usable.top() + 200)), 0) << c.name;
  }
  view_->state().live = {};
}

TEST_F(ShellPreviewTest, TheFrameLiesAroundTheSelectionAndFollowsItsMoves) {
  const QRectF selection(100, 100, 300, 200);
  show(kMacDark, selection);
  // The title bar above the selection (y up: above is a larger y).
  EXPECT_EQ(alphaAt(QPointF(selection.center().x(), selection.bottom() + 15)), 255);
  EXPECT_EQ(alphaAt(QPointF(selection.center().x(), selection.top() - 15)), 0);
  const qint64 drawn = view_->shellPreviewLayer()->contents.cacheKey();

  // A refresh that changes nothing keeps the bitmap; a moved selection draws it again.
  view_->refreshSelectionOverlay();
  EXPECT_EQ(view_->shellPreviewLayer()->contents.cacheKey(), drawn);
  const QRectF moved = selection.translated(200, 150);
  show(kMacDark, moved);
  EXPECT_NE(view_->shellPreviewLayer()->contents.cacheKey(), drawn);
  EXPECT_EQ(alphaAt(QPointF(moved.center().x(), moved.bottom() + 15)), 255);
  EXPECT_EQ(alphaAt(QPointF(selection.center().x(), selection.bottom() + 15)), 0) << "the old frame is gone";

  // No frame chosen any more: hidden and freed.
  show(0, moved);
  EXPECT_TRUE(view_->shellPreviewLayer()->hidden);
  EXPECT_TRUE(view_->shellPreviewLayer()->contents.isNull());
}

TEST_F(ShellPreviewTest, TheTeardownDropsTheLayerAndLaterRefreshesDrawNothing) {
  show(kMacDark, QRectF(100, 100, 300, 200));
  ASSERT_FALSE(view_->shellPreviewLayer()->hidden);
  view_->teardownResources();
  EXPECT_EQ(view_->shellPreviewLayer(), nullptr);
  view_->refreshSelectionOverlay();
  EXPECT_EQ(view_->shellPreviewLayer(), nullptr);
}

}  // namespace
}  // namespace overlay_shell_preview_test
}  // namespace vex::capture
