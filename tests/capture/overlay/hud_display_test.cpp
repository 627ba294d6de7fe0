// The mode indicator on a real X server without a compositor: the rounded
// corners must show what lies below (shape mask), not black squares.

#include "capture/overlay/hud/mode_indicator_window.h"

#include "capture/grab/grab_wait.h"
#include "capture/grab/screen_capture.h"
#include "platform/screen_grab_test_picture.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace hud_display_test {

using namespace vex::capture;
using vex::test::runEventLoopFor;
using vex::test::runEventLoopUntil;

namespace {

TEST(ModeIndicatorOnX11, CornersAreCutOutAndTheBadgeIsDark) {
  vex::test::ensureApplication();
  vex::test::XPictureWindows windows;
  ASSERT_TRUE(windows.connected());
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen->geometry();
  // A white backdrop under where the toast appears.
  xcb_window_t backdrop = windows.showSolid(g.center().x() - 150, g.center().y() - 60, 300, 120, 0x00ffffff);

  ModeIndicatorWindow hud(screen);
  hud.showText(QStringLiteral("钢笔路径"));
  ASSERT_TRUE(runEventLoopUntil([&] { return hud.windowHandle() && hud.windowHandle()->isExposed(); }, 3000));
  runEventLoopFor(200);

  const QRect frame = hud.geometry();
  const double h = g.height();
  QImage shot = captureScreenRect(QRectF(frame.x(), h - frame.y() - frame.height(), frame.width(), frame.height()));
  ASSERT_EQ(shot.size(), frame.size());
  EXPECT_EQ(shot.pixel(0, 0), 0xffffffffu);                        // corner: the backdrop shows through
  EXPECT_EQ(shot.pixel(frame.width() - 1, frame.height() - 1), 0xffffffffu);
  EXPECT_LT(qGray(shot.pixel(6, frame.height() / 2)), 80);         // inside the badge: dark
  // Some light text pixels in the middle.
  int light = 0;
  for (int x = 40; x < frame.width() - 40; ++x)
    for (int y = 8; y < frame.height() - 8; ++y) light += qGray(shot.pixel(x, y)) > 160;
  EXPECT_GT(light, 20);

  hud.hideImmediately();
  windows.destroy(backdrop);
}

}  // namespace

}  // namespace hud_display_test
