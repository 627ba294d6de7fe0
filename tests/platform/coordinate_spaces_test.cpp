/*
 * Checks conversions between y-up screen points, y-down display points, Qt's global coordinates
 * and view or widget coordinates. Most cases run both ways, so each pair of functions must be
 * exact inverses. The primary screen's rectangle is passed in as plain numbers until the last
 * test, which compares the overloads that look it up themselves.
 */
#include "platform/screen/coordinate_spaces.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace coordinate_spaces_test {

using namespace vex::platform;

TEST(CoordinateSpaces, ScreenPointsAreYUpFromThePrimaryScreensBottom) {
  struct Case {
    QRectF primary;
    QPointF screen;
    QPointF qt;
  };
  // Qt's y is the primary's top plus its height minus the screen y: in the last case 120 + 1080 -
  // 10.25 = 1189.75, and x is 1280 + 50.5 = 1330.5.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {0, 0}, {0, 1080}},          // bottom-left corner
      {{0, 0, 1920, 1080}, {0, 1080}, {0, 0}},          // top-left corner
      {{0, 0, 1920, 1080}, {100, 200}, {100, 880}},
      {{0, 0, 1920, 1080}, {-300, 1500}, {-300, -420}},  // a screen above and left
      {{1280, 120, 1920, 1080}, {0, 0}, {1280, 1200}},  // primary not at the origin
      {{1280, 120, 1920, 1080}, {50.5, 10.25}, {1330.5, 1189.75}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenPointToQtGlobal(c.screen, c.primary), c.qt);
    EXPECT_EQ(qtGlobalToScreenPoint(c.qt, c.primary), c.screen);
  }
}

TEST(CoordinateSpaces, RectsKeepTheirSizeAndSwapTopAndBottom) {
  struct Case {
    QRectF primary;
    QRectF screen;
    QRectF qt;
    QRectF display;
  };
  // A flipped rect starts from its upper edge, so its height counts too. In the last case 120 +
  // 1080 - (20 + 40) = 1140 in Qt's space, and less the primary's top of 120 that is 1020 in
  // display space.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {100, 200, 300, 400}, {100, 480, 300, 400}, {100, 480, 300, 400}},
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {{1280, 120, 1920, 1080}, {10, 20, 30, 40}, {1290, 1140, 30, 40}, {10, 1020, 30, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenRectToQtGlobal(c.screen, c.primary), c.qt);
    EXPECT_EQ(qtGlobalToScreenRect(c.qt, c.primary), c.screen);
    EXPECT_EQ(qtGlobalToDisplayRect(c.qt, c.primary), c.display);
    EXPECT_EQ(displayRectToQtGlobal(c.display, c.primary), c.qt);
    EXPECT_EQ(screenRectToDisplayRect(c.screen, c.primary.height()), c.display);
    EXPECT_EQ(displayRectToScreenRect(c.display, c.primary.height()), c.screen);
  }
  // Display and Qt points are both y-down, so only the primary's origin is added or taken away.
  EXPECT_EQ(displayPointToQtGlobal({5, 6}, {1280, 120, 1920, 1080}), QPointF(1285, 126));
  EXPECT_EQ(qtGlobalToDisplayPoint({1285, 126}, {1280, 120, 1920, 1080}), QPointF(5, 6));
  EXPECT_EQ(screenPointToDisplayPoint({5, 6}, 1080), QPointF(5, 1074));
  EXPECT_EQ(displayPointToScreenPoint({5, 1074}, 1080), QPointF(5, 6));
}

TEST(CoordinateSpaces, ViewsAreYUpInsideTheirWidget) {
  // A 400 pt high view: the view's bottom-left is the widget's (0, 400).
  EXPECT_EQ(viewPointToWidget({0, 0}, 400), QPointF(0, 400));
  EXPECT_EQ(viewPointToWidget({10, 390}, 400), QPointF(10, 10));
  EXPECT_EQ(widgetPointToView({10, 10}, 400), QPointF(10, 390));
  // The widget's top is 400 - 20 - 50 = 330: the height is subtracted as well as y.
  EXPECT_EQ(viewRectToWidget({10, 20, 100, 50}, 400), QRectF(10, 330, 100, 50));
  EXPECT_EQ(widgetRectToView({10, 330, 100, 50}, 400), QRectF(10, 20, 100, 50));
}

TEST(CoordinateSpaces, OverloadsUseTheRunningApplicationsPrimaryScreen) {
  // This must come before the application object is made, since without one there is no screen to
  // ask.
  EXPECT_TRUE(primaryScreenGeometry().isEmpty());  // no application yet
  int argc = 1;
  char name[] = "coordinates";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QRectF primary = primaryScreenGeometry();
  ASSERT_FALSE(primary.isEmpty());
  EXPECT_EQ(screenPointToQtGlobal(QPointF(0, 0)), QPointF(primary.left(), primary.top() + primary.height()));
  EXPECT_EQ(qtGlobalToScreenRect(primary), QRectF(0, 0, primary.width(), primary.height()));
}

}  // namespace coordinate_spaces_test
