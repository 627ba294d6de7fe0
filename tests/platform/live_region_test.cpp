/*
 * Checks how a hole is cut out of a window, first as arithmetic and then on a real X server. The
 * geometry test compares the rectangles left around a hole with expected lists. The screen test
 * stacks two coloured windows, cuts a hole in the upper one, and uses a separate X client to read
 * pixels and click, before restoring the shape and repeating the probe.
 */
#include "platform/backend/display_backend.h"
#include "platform/screen/live_region.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "e2e/x11_test_client.h"
#include "support/qt_app_fixture.h"

namespace vex::platform {

namespace live_region_test {
namespace {

TEST(LiveRegionGeometry, BandsCoverTheWindowExceptTheHole) {
  using R = WindowPixelRect;
  // Bands are compared as a list, so their order counts: top, left, right, bottom, with empty ones
  // left out. The hole {10, 20, 30, 40} ends at x 40 and y 60, which leaves 60 columns on the
  // right and 40 rows below.
  struct Case {
    const char* name;
    R hole;
    std::vector<R> bands;
  } cases[] = {
      {"inner hole: four bands", {10, 20, 30, 40}, {{0, 0, 100, 20}, {0, 20, 10, 40}, {40, 20, 60, 40}, {0, 60, 100, 40}}},
      {"hole at the top-left corner", {0, 0, 50, 50}, {{50, 0, 50, 50}, {0, 50, 100, 50}}},
      {"hole past the bottom-right is clipped", {80, 90, 50, 50}, {{0, 0, 100, 90}, {0, 90, 80, 10}}},
      {"hole covering the window leaves nothing", {-5, -5, 200, 200}, {}},
      {"hole outside the window leaves it whole", {200, 200, 10, 10}, {{0, 0, 100, 100}}},
      {"empty hole leaves it whole", {10, 10, 0, 5}, {{0, 0, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rectanglesAroundHole(100, 100, c.hole), c.bands);
  }
  EXPECT_TRUE(rectanglesAroundHole(0, 100, {1, 1, 2, 2}).empty());
}

class ColouredWindow : public QWidget {
 public:
  // Bypassing the window manager keeps it from moving or framing the window, so widget coordinates
  // match the screen coordinates probed below.
  ColouredWindow(QColor colour, QRect geometry)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setGeometry(geometry);
  }
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Two windows on the private X server: the capture stand-in on top, the
// "desktop" below; the hole shows and takes the pointer for the one below.
TEST(LiveRegionOnScreen, HoleShowsAndTakesThePointerForTheWindowBelow) {
  test::ensureApplication();
  test::X11TestClient client;
  ASSERT_TRUE(client.connected());
  ColouredWindow desktop(Qt::green, QRect(0, 0, 400, 400));
  ColouredWindow capture(Qt::red, QRect(0, 0, 400, 400));
  desktop.show();
  capture.show();
  capture.raise();
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
  // The top byte is forced to 255 because qRgb colours are opaque; polling allows for the server
  // and Qt painting later.
  auto shows = [&](QPoint p, QRgb colour) {
    return test::waitFor([&] { return (client.pixelAt(p) | 0xff000000u) == colour; }, 15000);
  };
  ASSERT_TRUE(shows({150, 150}, red));

  // The hole spans 100 to 199 on both axes: (150, 150) lies inside, (50, 50) in the top band and
  // (250, 150) in the right one.
  ASSERT_TRUE(displayBackend().windowShaping().cutLiveRegionOutOfWindow(capture.windowHandle(), 400, 400, {100, 100, 100, 100}));
  EXPECT_TRUE(shows({150, 150}, green));
  EXPECT_TRUE(shows({50, 50}, red));
  EXPECT_TRUE(shows({250, 150}, red));
  WindowShapes shapes;
  ASSERT_TRUE(displayBackend().windowShaping().queryWindowShapes(capture.windowHandle(), &shapes));
  EXPECT_EQ(shapes.bounding.size(), 4u);
  EXPECT_EQ(shapes.input, shapes.bounding);

  client.click({150, 150});
  EXPECT_TRUE(test::waitFor([&] { return desktop.presses == 1; }, 15000));
  // Read only after the desktop window has counted the click, so a zero here is not just an event
  // still on its way.
  EXPECT_EQ(capture.presses, 0);
  client.click({50, 50});
  EXPECT_TRUE(test::waitFor([&] { return capture.presses == 1; }, 15000));
  EXPECT_EQ(desktop.presses, 1);

  ASSERT_TRUE(displayBackend().windowShaping().restoreWindowShapes(capture.windowHandle()));
  EXPECT_TRUE(shows({150, 150}, red));
  client.click({150, 150});
  EXPECT_TRUE(test::waitFor([&] { return capture.presses == 2; }, 15000));
  EXPECT_EQ(desktop.presses, 1);
}

}  // namespace
}  // namespace live_region_test

}  // namespace vex::platform
