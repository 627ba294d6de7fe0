/*
 * Checks that windows kept at a level stay in level order however they are shown, hidden or
 * raised. The first two tests use plain window numbers: one drives WindowStackingOrder through
 * steps and compares its order, the other checks the restack requests made from such an order. The
 * fixture's tests then show real coloured widgets and read pixels back from the screen, where the
 * colour at a point tells which window is in front there. They pump Qt events while polling,
 * because showing and restacking take effect over time.
 */
#include "platform/windows/window_stacking.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <memory>

#include "support/qt_app_fixture.h"
#include "support/slowness.h"

namespace vex::platform {

namespace window_stacking_test {
namespace {

// Each case runs its steps on a fresh order. In the raise case, showing 1 again moves it past 2,
// which shares level 1000, but not past 9 at level 1001, giving 2, 1, 9. In the new level case,
// window 1 goes from 3 to 1002 and so passes window 2 at 1000.
TEST(WindowStackingOrder, KeepsLevelsThenShowOrder) {
  enum Op { Show, Hide, Level };
  struct Step {
    Op op;
    uint64_t window;
    // Not used by Hide steps, which carry a 0 here.
    int level;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint64_t> bottomToTop;
  } cases[] = {
      {"levels win over show order", {{Show, 3, 1002}, {Show, 2, 1001}, {Show, 1, 1000}}, {1, 2, 3}},
      {"one level keeps show order", {{Show, 1, 1000}, {Show, 2, 1000}, {Show, 3, 1000}}, {1, 2, 3}},
      {"a raise moves to the front of its level only",
       {{Show, 1, 1000}, {Show, 2, 1000}, {Show, 9, 1001}, {Show, 1, 1000}},
       {2, 1, 9}},
      {"hidden windows leave", {{Show, 1, 1000}, {Show, 2, 1001}, {Hide, 1, 0}}, {2}},
      {"a new level keeps the place among shown ones", {{Show, 1, 3}, {Show, 2, 1000}, {Level, 1, 1002}}, {2, 1}},
      {"hiding an unknown window changes nothing", {{Show, 1, 3}, {Hide, 7, 0}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowStackingOrder order;
    for (const Step& s : c.steps) {
      if (s.op == Show) order.windowShown(s.window, s.level);
      if (s.op == Hide) order.windowHidden(s.window);
      if (s.op == Level) order.setLevel(s.window, s.level);
    }
    EXPECT_EQ(order.bottomToTop(), c.bottomToTop);
  }
}

TEST(WindowStackingOrder, RequestsRaiseTheHighestThenChainEachUnderThePrevious) {
  // In a request the second number is the window to go under, and 0 there means the top. A 0 in
  // the input order is no window and is skipped, so 7 chains straight to 5.
  EXPECT_TRUE(restackRequests({}).empty());
  EXPECT_EQ(restackRequests({5}), (std::vector<StackRequest>{{5, 0}}));
  // From the top down: 9 to the top, 7 under it, 5 under 7.
  EXPECT_EQ(restackRequests({5, 0, 7, 9}), (std::vector<StackRequest>{{9, 0}, {7, 9}, {5, 7}}));
}

// Real windows on the private X server, read back from the screen.
class WindowStackingOnScreen : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureApplication(); }

  // Returns a hidden widget that the caller owns and shows. The level is set first, so it already
  // holds at the first show.
  std::unique_ptr<QWidget> window(QColor colour, QRect geometry, int level, Qt::WindowFlags extra = {}) {
    auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | extra);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setGeometry(geometry);
    WindowStacking::instance().keepAtLevel(w.get(), level);
    return w;
  }

  // Window 0 stands for the whole screen, so the grab sees whatever is in front at that point.
  // Alpha is forced to opaque to match QColor::rgb(); a failed grab returns 0, whose zero alpha
  // matches no opaque colour.
  static QRgb shownAt(QPoint p) {
    const QImage one = QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage();
    return one.isNull() ? 0 : (one.pixel(0, 0) | 0xff000000u);
  }

  // Succeeds once all points match within a single pass, and gives up at the scaled deadline.
  // Events are processed in each pass because the widgets need them to get mapped and painted.
  static bool waitForColours(const std::vector<std::pair<QPoint, QColor>>& expected) {
    QElapsedTimer timer;
    timer.start();
    const int limit = vex::test::scaledDeadline(10000);
    while (timer.elapsed() < limit) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      bool all = true;
      for (const auto& [point, colour] : expected) all = all && shownAt(point) == colour.rgb();
      if (all) return true;
      QThread::msleep(10);
    }
    return false;
  }
};

TEST_F(WindowStackingOnScreen, ShowsAndRaisesNeverBuryAHigherLevel) {
  // Shown in the wrong order on purpose: the HUD first, the capture window last.
  auto hud = window(Qt::blue, QRect(100, 100, 60, 60), kScreenSaverWindowLevel + 2);
  auto toolbar = window(Qt::green, QRect(80, 80, 100, 100), kScreenSaverWindowLevel + 1);
  auto capture = window(Qt::red, QRect(40, 40, 200, 200), kScreenSaverWindowLevel);
  hud->show();
  toolbar->show();
  capture->show();
  // The first point lies inside all three windows, the second inside the toolbar and the capture
  // window, and the third inside the capture window alone. Each colour therefore names the highest
  // window at its point.
  const std::vector<std::pair<QPoint, QColor>> layered = {
      {{120, 120}, Qt::blue}, {{85, 85}, Qt::green}, {{50, 50}, Qt::red}};
  EXPECT_TRUE(waitForColours(layered));

  // Raising the capture window (as making it key does) keeps it below.
  capture->raise();
  capture->activateWindow();
  EXPECT_TRUE(waitForColours(layered));

  // Hidden and shown again: still where its level puts it.
  toolbar->hide();
  // Hiding the toolbar uncovers the capture window at (85, 85), while the HUD still covers (120,
  // 120).
  EXPECT_TRUE(waitForColours({{{85, 85}, Qt::red}, {{120, 120}, Qt::blue}}));
  toolbar->show();
  EXPECT_TRUE(waitForColours(layered));

  // The server's order agrees, and windows of one level follow show order.
  EXPECT_EQ(WindowStacking::instance().serverBottomToTop({hud.get(), capture.get(), toolbar.get()}),
            (std::vector<QWidget*>{capture.get(), toolbar.get(), hud.get()}));
  // Covers 30 to 59 both ways and the capture window starts at 40, so (45, 45) is in both. At
  // equal levels the later show wins, until the raise below brings the capture window forward,
  // still under the toolbar and the HUD.
  auto second = window(Qt::yellow, QRect(30, 30, 30, 30), kScreenSaverWindowLevel);
  second->show();
  EXPECT_TRUE(waitForColours({{{45, 45}, Qt::yellow}, {{85, 85}, Qt::green}}));
  capture->raise();
  EXPECT_TRUE(waitForColours({{{45, 45}, Qt::red}, {{85, 85}, Qt::green}, {{120, 120}, Qt::blue}}));
}

TEST_F(WindowStackingOnScreen, AnOpenPopupMenuStaysInFrontOfKeptWindows) {
  auto capture = window(Qt::red, QRect(300, 0, 300, 300), kScreenSaverWindowLevel);
  capture->show();
  EXPECT_TRUE(waitForColours({{{310, 10}, Qt::red}}));
  // Made before the capture window, as a menu built at start-up is.
  QWidget popup(nullptr, Qt::Popup);
  popup.setAutoFillBackground(true);
  QPalette p = popup.palette();
  p.setColor(QPalette::Window, Qt::cyan);
  popup.setPalette(p);
  popup.setGeometry(350, 50, 80, 80);
  popup.show();
  EXPECT_TRUE(waitForColours({{{360, 60}, Qt::cyan}}));
  auto hud = window(Qt::blue, QRect(340, 40, 20, 20), kScreenSaverWindowLevel + 2);
  hud->show();
  capture->raise();
  // (360, 60) is in the popup and the capture window, just past the HUD's last pixel at 359, so
  // cyan there means the raised capture window stayed behind the popup. (345, 45) is in the HUD
  // and the capture window but outside the popup.
  EXPECT_TRUE(waitForColours({{{360, 60}, Qt::cyan}, {{345, 45}, Qt::blue}, {{310, 10}, Qt::red}}));
  popup.close();
  // With the popup gone, the same point shows the capture window that lay under it.
  EXPECT_TRUE(waitForColours({{{360, 60}, Qt::red}}));
}

TEST_F(WindowStackingOnScreen, KeptWindowsAreOverrideRedirectAndAboveOrdinaryWindows) {
  auto ordinary = std::make_unique<QWidget>();
  ordinary->setGeometry(0, 300, 200, 200);
  auto toast = window(Qt::magenta, QRect(50, 350, 60, 60), kFloatingWindowLevel);
  // The helper passes no such flag to the widget, so it comes from keepAtLevel() and is there
  // before the first show. It makes the window override-redirect, which a window manager leaves
  // unmanaged.
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
  toast->show();
  ordinary->show();
  ordinary->raise();
  // The ordinary window came later, yet a raise of a kept window (or any
  // show) puts the kept ones back on top.
  toast->raise();
  // This point is inside both windows, so magenta means the kept one is in front.
  EXPECT_TRUE(waitForColours({{{60, 360}, Qt::magenta}}));
}

}  // namespace
}  // namespace window_stacking_test

}  // namespace vex::platform
