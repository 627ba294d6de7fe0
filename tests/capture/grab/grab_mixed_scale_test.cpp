// Qt's device-independent desktop with screens of different pixel ratios.
// On X11 the ratio comes from each screen's logical DPI (twice the base DPI
// gives 2); the offscreen platform, configured the same way, lays the desktop
// out as the xcb one does: each screen keeps its native top-left and only its
// size is divided, so a capture maps through the screen it is on.

#include "capture/grab/screen_capture.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grab_mixed_scale_test {

using namespace vex::capture;

namespace {

TEST(MixedScaleDesktop, DisplaysKeepTheirNativeTopLeftAndMapToRootPixels) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"screens": [
    {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "right", "x": 1920, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  file.close();
  static QByteArray platform = ("offscreen:configfile=" + config).toLocal8Bit();
  static int argc = 3;
  static char name[] = "grab_mixed_scale_test";
  static char flag[] = "-platform";
  static char* argv[] = {name, flag, platform.data(), nullptr};
  QGuiApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::screens().size(), 2);

  invalidateShareableContentCache();
  auto content = shareableContentWithCache();
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->displays.size(), 2u);
  EXPECT_EQ(content->primaryFrame, QRectF(0, 0, 1920, 1080));
  EXPECT_EQ(content->displays[1].frame, QRectF(1920, 0, 1280, 720));
  EXPECT_EQ(content->displays[1].backingScale, 2);

  struct Case {
    const char* name;
    QRectF screenRect;  // global screen points, y up from the bottom of the primary screen
    QRect pixels;
  } cases[] = {
      {"left screen", QRectF(0, 0, 1920, 1080), {0, 0, 1920, 1080}},
      {"right screen", QRectF(1920, 360, 1280, 720), {1920, 0, 2560, 1440}},
      {"a selection on the right screen", QRectF(2000, 980, 100, 50), {2080, 100, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pixels = liveRegionGlobalPixels(c.screenRect);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(*pixels, c.pixels);
  }
  invalidateShareableContentCache();
}

}  // namespace

}  // namespace grab_mixed_scale_test
