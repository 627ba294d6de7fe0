// The server-side blend over a window that has been mapped but never painted:
// the window still shows the screen below it, and the blend darkens exactly
// that, while the toolkit has drawn nothing.
#include "platform/backend/display_backend.h"
#include "platform/screen_grab_test_picture.h"
#include "platform/x11/grab/screen_grab_x11.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include "support/slowness.h"

namespace server_side_blend_test {

using namespace vex::platform;
using vex::test::patternColor;
using vex::test::XPictureWindows;

namespace {

// The picture, and the window over its middle (a margin of the picture around it).
constexpr int kX = 200, kY = 150, kW = 240, kH = 160, kInset = 20;
const QRect kWindow(kX + kInset, kY + kInset, kW - 2 * kInset, kH - 2 * kInset);

int channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xff); }

// The window's pixels, read back from the root, match the pattern blended with the colour.
bool showsPatternBlendedWith(ScreenGrabber& grabber, const QColor& color) {
  auto image = grabber.grabGlobalPixels({kWindow.x(), kWindow.y(), kWindow.width(), kWindow.height()});
  if (!image) return false;
  const double a = color.alphaF();
  for (int y = 0; y < kWindow.height(); y += 9) {
    for (int x = 0; x < kWindow.width(); x += 13) {
      const uint32_t expected = patternColor(x + kInset, y + kInset), got = image->pixel(x, y);
      const int want[3] = {int(color.red() * a + channel(expected, 16) * (1 - a) + 0.5),
                           int(color.green() * a + channel(expected, 8) * (1 - a) + 0.5),
                           int(color.blue() * a + channel(expected, 0) * (1 - a) + 0.5)};
      for (int i = 0; i < 3; ++i)
        if (std::abs(channel(got, 16 - 8 * i) - want[i]) > 1) return false;
    }
  }
  return true;
}

TEST(ServerSideBlend, DarkensWhatAnUnpaintedWindowShowsAndNothingElse) {
  int argc = 1;
  char name[] = "server_side_blend_test";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  XPictureWindows windows;
  ASSERT_TRUE(windows.connected()) << "needs an X display";
  const xcb_window_t picture = windows.showPattern(kX, kY, kW, kH);
  auto grabber = createX11ScreenGrabber();
  ASSERT_NE(grabber, nullptr);

  const ServerSideBlend& blend = displayBackend().serverSideBlend();
  EXPECT_FALSE(blend.blendColorOverWindow(nullptr, Qt::black));

  QWindow window;
  window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  window.setGeometry(kWindow);
  window.show();
  const struct {
    QColor color;
    const char* what;
  } cases[] = {{QColor::fromRgbF(0, 0, 0, 0.4), "the capture's dimming"}, {QColor(255, 255, 255, 0), "a clear colour"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the plain picture under the never-painted window.
    window.hide();
    windows.sync();
    window.show();
    ASSERT_TRUE(blend.blendColorOverWindow(&window, c.color));
    QElapsedTimer waited;
    waited.start();
    bool blended = false;
    while (!(blended = showsPatternBlendedWith(*grabber, c.color)) && waited.elapsed() < vex::test::scaledDeadline(15000))
      app.processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(blended);
    // Around the window the picture is untouched.
    auto picturePixels = grabber->grabGlobalPixels({kX, kY, kW, kH});
    ASSERT_TRUE(picturePixels);
    for (const QPoint p : {QPoint(2, 2), QPoint(kW - 3, kH / 2), QPoint(kW / 2, kH - 3)})
      EXPECT_EQ(picturePixels->pixel(p), 0xff000000u | patternColor(p.x(), p.y())) << p.x() << "," << p.y();
  }
  windows.destroy(picture);
}

}  // namespace

}  // namespace server_side_blend_test
