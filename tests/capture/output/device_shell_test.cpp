/*
 * Checks the frames drawn around a captured image, from a style number down to finished pixels. A
 * style and an image size give a geometry, an outer box with a screen rectangle inside it.
 * applyDeviceShell paints such a frame around the image, and the preview functions place one
 * around a selection in a view, leaving the selection see-through. Pixel positions in the phone
 * tests are sums of the outer margin, the screen offset and a position within the screen. The main
 * function supplies the Qt application that the tests run under.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "capture/output/device_shell.h"

namespace vex::capture {
namespace {

TEST(DeviceShell, IdentifiersAndNamesInValueOrder) {
  EXPECT_EQ(shellStyleIdentifier(0), "shell-none");
  EXPECT_EQ(shellStyleIdentifier(6), "shell-notch-phone-dark");
  EXPECT_EQ(shellStyleIdentifier(17), "shell-rounded-card");
  EXPECT_EQ(shellStyleIdentifier(18), "");
  EXPECT_EQ(shellStyleForIdentifier("shell-windows-dark"), 16);
  EXPECT_FALSE(shellStyleForIdentifier("shell-nokia"));
  EXPECT_EQ(shellStyleName(5), "刘海iPhone银");
  EXPECT_EQ(shellStyleName(17), "圆角卡片");
  // Light and dark finishes alternate from style 1 on, so even numbers are dark. The lower bound
  // keeps out style 0, which is even but has no frame.
  for (int64_t s = 0; s < kShellStyleCount; ++s) EXPECT_EQ(isDarkShell(s), s >= 2 && s <= 16 && s % 2 == 0) << s;
}

TEST(DeviceShell, FrameGeometry) {
  // The expected values read outer width and height, screen x and y, then screen width and height.
  struct Case { int64_t style; int w, h; ShellGeometry g; };
  const Case cases[] = {
      {1, 300, 200, {328, 719, 14, 42, 300, 650}},
      {2, 300, 200, {328, 719, 14, 42, 300, 650}},  // dark finishes differ only in colour
      {7, 100, 100, {169, 136, 18, 18, 133, 100}},
      {9, 1000, 400, {1040, 665, 20, 20, 1000, 625}},
      {13, 640, 480, {642, 511, 1, 30, 640, 480}},
      {15, 640, 480, {642, 515, 1, 34, 640, 480}},
      {17, 640, 480, {680, 524, 20, 20, 640, 480}},
      {0, 640, 480, {640, 480, 0, 0, 640, 480}},
      {3, 300, 200, {328, 688, 14, 21, 300, 650}},
      {11, 300, 300, {478, 330, 14, 16, 450, 300}},
  };
  // The screen takes the device's proportions and grows until the image fits. Style 7 widens 100 x
  // 100 to a 133 x 100 screen, and bezels of 18 on each side make the outer box 169 x 136.
  for (const auto& c : cases) EXPECT_EQ(shellFrameGeometry(c.style, c.w, c.h), c.g) << c.style;
  // A 1 x 1 image still gives a usable frame with the minimum bezels.
  const ShellGeometry tiny = shellFrameGeometry(1, 1, 1);
  EXPECT_EQ(tiny.screenX, 14);
  EXPECT_EQ(tiny.screenY, 0);
  EXPECT_EQ(tiny.screenWidth, 1);
  EXPECT_EQ(tiny.screenHeight, 2);
  EXPECT_GT(tiny.outerWidth, tiny.screenX + tiny.screenWidth);
  EXPECT_GT(tiny.outerHeight, tiny.screenY + tiny.screenHeight);
  // Sizes below 1 count as 1, so 0 x -5 gives the same frame as 1 x 1.
  EXPECT_EQ(shellFrameGeometry(1, 0, -5), tiny);
}

QImage solid(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

TEST(DeviceShell, NoFrameReturnsTheImageItself) {
  const QImage image = solid(40, 30, Qt::red);
  // Style 0 means no frame; 18 and -1 lie outside the table. Equal cache keys show that the result
  // shares the input's pixels, so even an identical copy would fail.
  for (int64_t style : {int64_t(0), int64_t(18), int64_t(-1)})
    EXPECT_EQ(applyDeviceShell(image, style).cacheKey(), image.cacheKey());
  EXPECT_TRUE(applyDeviceShell(QImage(), 3).isNull());
}

TEST(DeviceShell, PhoneFrameFitsTheImageBetweenBlackBars) {
  const QImage out = applyDeviceShell(solid(300, 200, Qt::red), 1);
  // The painted image is larger than the geometry's outer box: 7 px left and right, where the side
  // buttons stick out, and 2 px above and below.
  ASSERT_EQ(out.size(), QSize(328 + 14, 719 + 4));
  // The screen starts at (7 + 14, 2 + 42); the image is centred with a 225 px bar above.
  EXPECT_EQ(out.pixelColor(7 + 14 + 150, 2 + 42 + 225 + 100), QColor(Qt::red));
  EXPECT_EQ(out.pixelColor(7 + 14 + 150, 2 + 42 + 100), QColor(Qt::black));
  EXPECT_EQ(out.pixelColor(7 + 14 + 150, 2 + 42 + 225 + 200 + 50), QColor(Qt::black));
  EXPECT_EQ(out.pixelColor(7 + 7, 2 + 500), QColor(232, 232, 236));  // silver body below the gloss
  EXPECT_EQ(out.pixelColor(1, 1).alpha(), 0);                         // outside the rounded body
  const QImage dark = applyDeviceShell(solid(300, 200, Qt::red), 2);
  EXPECT_EQ(dark.pixelColor(7 + 7, 2 + 500), QColor(36, 36, 40));
  // Left-side button sticks out of the body (silver key colour).
  const int buttonY = 2 + int(0.22 * 719 + 0.03 * 719);
  // 0.25 x 719 truncates to 179, so buttonY is 181; x = 6 is the column just left of the body,
  // which starts at 7.
  EXPECT_EQ(out.pixelColor(7 - 1, buttonY).alpha(), 255);
}

TEST(DeviceShell, DesktopWindowsAndCard) {
  const QImage mac = applyDeviceShell(solid(100, 80, Qt::red), 13);
  // Desktop windows get no margin beyond the outer box: 1 + 100 + 1 wide, 30 + 80 + 1 high.
  ASSERT_EQ(mac.size(), QSize(102, 111));
  EXPECT_EQ(mac.pixelColor(51, 70), QColor(Qt::red));
  EXPECT_EQ(mac.pixelColor(80, 15), QColor(246, 246, 246));  // title bar
  EXPECT_EQ(mac.pixelColor(14, 15), QColor(255, 95, 87));    // close light
  EXPECT_EQ(mac.pixelColor(94, 15), QColor(246, 246, 246));
  const QImage win = applyDeviceShell(solid(300, 80, Qt::red), 16);
  ASSERT_EQ(win.size(), QSize(302, 115));
  EXPECT_EQ(win.pixelColor(20, 17), QColor(28, 28, 32));
  EXPECT_EQ(win.pixelColor(151, 34 + 40), QColor(Qt::red));
  const QImage card = applyDeviceShell(solid(100, 80, Qt::red), 17);
  // The card adds 20 px on three sides but 24 below, where the shadow falls: 20 + 80 + 24 = 124.
  ASSERT_EQ(card.size(), QSize(140, 124));
  EXPECT_EQ(card.pixelColor(70, 60), QColor(Qt::red));
  EXPECT_EQ(card.pixelColor(12, 60), QColor(Qt::white));   // the card around the image
  EXPECT_GT(card.pixelColor(70, 121).alpha(), 0);           // soft shadow below
  EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0);
}

TEST(DeviceShell, NotchCoversTheTopOfTheScreen) {
  // An image of the phone screen's own shape fills it, so only the notch is black.
  const QImage plain = applyDeviceShell(solid(300, 650, Qt::red), 1);
  const QImage notch = applyDeviceShell(solid(300, 650, Qt::red), 5);
  const int sx = 7 + 14, syPlain = 2 + 42, syNotch = 2 + 36;
  // The two styles have different top bezels, 42 and 36, so each needs its own screen origin for
  // the same spot on the screen to be compared.
  EXPECT_EQ(plain.pixelColor(sx + 150, syPlain + 5), QColor(Qt::red));
  EXPECT_EQ(notch.pixelColor(sx + 150, syNotch + 5), QColor(Qt::black));
  EXPECT_EQ(notch.pixelColor(sx + 150, syNotch + 60), QColor(Qt::red));
  EXPECT_EQ(notch.pixelColor(sx + 20, syNotch + 5), QColor(Qt::red));
}


TEST(DeviceShell, LivePreviewFramesTheSelectionAndLetsItShowThrough) {
  EXPECT_TRUE(shellPreviewImage(0, QRectF(100, 100, 300, 200), QSizeF(800, 600), 2).isNull());
  EXPECT_TRUE(shellPreviewImage(3, QRectF(100, 100, 1.5, 200), QSizeF(800, 600), 2).isNull());
  EXPECT_TRUE(shellPreviewImage(18, QRectF(100, 100, 300, 200), QSizeF(800, 600), 2).isNull());

  // Desktop window: the selection itself is the screen; margins 2 (raised from 1), title 30.
  const ShellPreviewLayout mac = shellPreviewLayout(13, QRectF(100, 100, 300, 200));
  ASSERT_TRUE(mac.visible);
  EXPECT_EQ(mac.screen, QRectF(100, 100, 300, 200));
  EXPECT_EQ(mac.outer, QRectF(98, 70, 304, 232));
  // A phone centres its own tall screen on the selection.
  const ShellPreviewLayout phone = shellPreviewLayout(1, QRectF(100, 100, 300, 200));
  // The selection's middle is y = 200, so the screen starts at 200 - 325 = -125. The layout isn't
  // clamped to the view.
  EXPECT_EQ(phone.screen, QRectF(100, -125, 300, 650));
  EXPECT_EQ(phone.outer, QRectF(86, -167, 328, 719));

  const QImage image = shellPreviewImage(13, QRectF(100, 100, 300, 200), QSizeF(800, 600), 2);
  ASSERT_EQ(image.size(), QSize(1600, 1200));
  EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2);
  // Positions are device pixels, two per point: (500, 400) is point (250, 200) in the selection,
  // and (500, 170) is (250, 85), within the title bar's 70 to 100.
  EXPECT_EQ(image.pixelColor(500, 400).alpha(), 0);                  // the selection shows through
  EXPECT_EQ(image.pixelColor(500, 170), QColor(246, 246, 246));      // the title bar above it
  EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);                    // outside the frame
}

}  // namespace
}  // namespace vex::capture

int main(int argc, char** argv) {
  // Qt needs the application object before fonts or pixmaps are used, and it keeps a reference to
  // argc, so it lives in main for the whole run.
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
