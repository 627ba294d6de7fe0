/*
 * Captures from a live X display and compares the result with pictures the tests put there
 * themselves. A test shows a window at root coordinates (y down), converts that rectangle to
 * global screen points (y up), captures it and checks pixels against the pattern at the same
 * offset inside the window. The fixture owns the X connection and collects log lines. The log sink
 * and the grabber override outlive a single test, so they are reset after each one. The expected
 * numbers need a 1920x1080 primary screen at ratio 1.
 */
#include "capture/grab/screen_capture.h"

#include "capture/grab/grab_wait.h"
#include "platform/screen_grab_test_picture.h"
#include "platform/x11/grab/screen_grab_x11.h"
#include "platform/base/system_log.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace grab_screen_capture_test {

using namespace vex::capture;
using vex::test::patternColor;
using vex::test::runEventLoopFor;
using vex::test::runEventLoopUntil;
using vex::test::XPictureWindows;

namespace {

class ScreenCaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "grab_screen_capture_test";
    static char* argv[] = {name, nullptr};
    // Qt keeps references to argc and argv, hence the statics. The application is never deleted,
    // so it serves every test in the process.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(windows.connected());
    vex::platform::setLogSink([this](std::string_view line) {
      std::lock_guard lock(logMutex);
      logLines.emplace_back(line);
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must go before the fixture is destroyed.
    vex::platform::setLogSink({});
    // Installed grabbers are locals of a test body; a pointer left behind would dangle in the next
    // test.
    setScreenGrabberForCapture(nullptr);
  }
  double primaryHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }
  // The global screen rectangle (y up) of a root rectangle (y down) on a ratio-1 primary screen.
  QRectF screenRectOf(int x, int y, int w, int h) const { return QRectF(x, primaryHeight() - y - h, w, h); }

  XPictureWindows windows;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

TEST_F(ScreenCaptureTest, SnapshotOfARectangleShowsThoseScreenPixels) {
  xcb_window_t picture = windows.showPattern(400, 300, 200, 100);
  // On a 1080-high screen, root y 310 with height 60 becomes y 710. The rectangle starts 20,10
  // inside the pattern, which gives the offsets checked below.
  QImage image = captureScreenRect(screenRectOf(420, 310, 100, 60));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(100, 60));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 59}, {99, 59}, {50, 30}})
    EXPECT_EQ(image.pixel(x, y), 0xff000000u | patternColor(20 + x, 10 + y)) << x << "," << y;

  // The whole primary screen, as a capture window freezes it.
  QImage screen = captureScreenRect(QRectF(0, 0, 1920, 1080));
  ASSERT_EQ(screen.size(), QSize(1920, 1080));
  EXPECT_EQ(screen.pixel(400, 300), 0xff000000u | patternColor(0, 0));
  EXPECT_EQ(screen.pixel(599, 399), 0xff000000u | patternColor(199, 99));
  windows.destroy(picture);
}

TEST_F(ScreenCaptureTest, DisplayListIsSharedForASecond) {
  // A list cached by an earlier test could expire between the two calls that must share one.
  invalidateShareableContentCache();
  auto first = shareableContentWithCache();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->displays.size(), size_t(QGuiApplication::screens().size()));
  EXPECT_EQ(first->primaryFrame, QRectF(QGuiApplication::primaryScreen()->geometry()));
  EXPECT_EQ(shareableContentWithCache(), first);
  runEventLoopFor(1050);
  EXPECT_NE(shareableContentWithCache(), first);
}

TEST_F(ScreenCaptureTest, FailedGrabIsLoggedAndGivesNoImage) {
  vex::platform::NullScreenGrabber null;
  setScreenGrabberForCapture(&null);
  EXPECT_TRUE(captureScreenRect(QRectF(0, 0, 100, 100)).isNull());
  // This x lies beyond the displays, so the request fails before a grabber matters and logs a
  // different reason.
  EXPECT_TRUE(captureScreenRect(QRectF(90000, 0, 100, 100)).isNull());
  std::lock_guard lock(logMutex);
  ASSERT_EQ(logLines.size(), 2u);
  // The logged rectangle is the caller's, y up; in root pixels its top would be 980 on a 1080-high
  // screen.
  EXPECT_NE(logLines[0].find("X11 screen grab of {{0, 0}, {100, 100}} failed: no X display"), std::string::npos)
      << logLines[0];
  EXPECT_NE(logLines[1].find("no display holds"), std::string::npos) << logLines[1];
}

TEST_F(ScreenCaptureTest, FallbackGrabberGivesTheSamePixels) {
  vex::platform::X11ScreenGrabberOptions options;
  options.useSharedMemory = false;
  auto plain = vex::platform::createX11ScreenGrabber({}, options);
  ASSERT_NE(plain, nullptr);
  xcb_window_t picture = windows.showPattern(100, 100, 64, 64);
  QImage shm = captureScreenRect(screenRectOf(100, 100, 64, 64));
  setScreenGrabberForCapture(plain.get());
  QImage fallback = captureScreenRect(screenRectOf(100, 100, 64, 64));
  // Proves the second image really came through the path without shared memory; otherwise equal
  // images would show nothing.
  EXPECT_EQ(plain->lastMethod(), vex::platform::ScreenGrabMethod::GetImage);
  ASSERT_FALSE(shm.isNull());
  EXPECT_EQ(shm, fallback);
  EXPECT_EQ(shm.pixel(63, 63), 0xff000000u | patternColor(63, 63));
  windows.destroy(picture);
}

TEST_F(ScreenCaptureTest, HDRCaptureIsTheLinearSDRGrabUntagged) {
  xcb_window_t solid = windows.showSolid(700, 500, 40, 40, 0x00ff8000);
  ImageWithHeadroom hdr = captureHDRScreenRect(screenRectOf(705, 505, 10, 10));
  ASSERT_FALSE(hdr.isNull());
  EXPECT_TRUE(imageIsHDR(hdr.image));
  EXPECT_EQ(hdr.contentHeadroom, 0);
  // Each pixel is four half floats, red first and alpha last; ff8000 therefore reads 1, about
  // 0.216, 0, 1.
  const uint16_t* p = reinterpret_cast<const uint16_t*>(hdr.image.constScanLine(3));
  EXPECT_FLOAT_EQ(halfToFloat(p[0]), 1.0f);
  EXPECT_NEAR(halfToFloat(p[1]), 0.2158605, 1e-3);  // sRGB 0x80 decoded
  EXPECT_FLOAT_EQ(halfToFloat(p[2]), 0.0f);
  EXPECT_FLOAT_EQ(halfToFloat(p[3]), 1.0f);
  windows.destroy(solid);
}

// A window of our own over a known picture: the grab below it shows the
// picture, and the window is back on screen afterwards.
TEST_F(ScreenCaptureTest, RegionBelowWindowLeavesTheWindowOut) {
  xcb_window_t picture = windows.showPattern(200, 600, 120, 80);
  QRasterWindow cover;
  // Without a window manager the cover stays exactly at the requested position, unframed.
  cover.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  cover.setGeometry(210, 610, 60, 40);
  cover.show();
  ASSERT_TRUE(runEventLoopUntil([&] { return cover.isExposed(); }, 3000));
  runEventLoopFor(100);
  const QRectF rect = screenRectOf(220, 620, 20, 20);
  QImage covered = captureScreenRect(rect);
  ASSERT_FALSE(covered.isNull());
  // Shows that the cover really hides the picture; without this the check below could pass with no
  // cover there. Pixel 5,5 is root 225,625, so 25,25 in the pattern.
  EXPECT_NE(covered.pixel(5, 5), 0xff000000u | patternColor(25, 25));

  QImage below = captureRegionBelowWindow(&cover, rect);
  ASSERT_FALSE(below.isNull());
  EXPECT_EQ(below.pixel(5, 5), 0xff000000u | patternColor(25, 25));
  EXPECT_EQ(below.pixel(19, 19), 0xff000000u | patternColor(39, 39));

  // Gives the cover time to be drawn again before the whole image is compared with the earlier
  // one.
  runEventLoopFor(100);
  EXPECT_EQ(captureScreenRect(rect), covered);
  windows.destroy(picture);
}

}  // namespace

}  // namespace grab_screen_capture_test
