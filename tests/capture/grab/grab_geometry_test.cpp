#include "capture/grab/screen_capture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace grab_geometry_test {

using namespace vex::capture;

namespace {

// A 1920x1080 primary at ratio 1, a 2560x1440 screen at ratio 2 to its right
// (Qt: 1280x720 at its native top-left 1920,0) and a 1280x1024 screen below
// the primary at ratio 1.
ShareableContent mixedDesktop() {
  ShareableContent c;
  c.primaryFrame = QRectF(0, 0, 1920, 1080);
  c.displays = {{"primary", QRectF(0, 0, 1920, 1080), 1.0},
                {"hidpi", QRectF(1920, 0, 1280, 720), 2.0},
                {"below", QRectF(0, 1080, 1280, 1024), 1.0}};
  return c;
}

TEST(CaptureGeometry, DisplayContainingRectAndBackingScale) {
  const ShareableContent desktop = mixedDesktop();
  EXPECT_EQ(displayContainingRect(desktop.displays, QRectF(1900, 100, 100, 100)), 1u);
  EXPECT_EQ(displayContainingRect(desktop.displays, QRectF(-500, -500, 10, 10)), std::nullopt);
  EXPECT_EQ(backingScaleForDisplay(0), 1);
  EXPECT_EQ(backingScaleForDisplay(5), 1);
  EXPECT_EQ(backingScaleForDisplay(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(backingScaleForDisplay(2), 2);
}

TEST(CaptureGeometry, TinyOrEmptyRectanglesNeverReachTheDisplay) {
  // Without a GUI application there is no display list at all; these must be
  // refused before it is even asked for.
  EXPECT_TRUE(captureScreenRect(QRectF(0, 0, 0.5, 100)).isNull());
  EXPECT_TRUE(captureScreenRect(QRectF()).isNull());
  EXPECT_TRUE(captureHDRScreenRect(QRectF(0, 0, 100, 0.9)).isNull());
  EXPECT_EQ(shareableContentWithCache(), nullptr);
}

// Where a window of ours stood before a capture hid it: only the parts over
// another program's window wait for that program to draw; over no window the
// root's background shows at once and nothing is watched.
TEST(CaptureGeometry, UncoveredPartsAreThoseOverOtherWindows) {
  const QRect settings(660, 240, 600, 600);
  struct Case {
    const char* name;
    std::vector<QRect> windows;
    std::vector<QRect> parts;
  } cases[] = {
      {"over the root's background only", {}, {}},
      {"beside a window it does not touch", {QRect(0, 0, 300, 200)}, {}},
      {"half over a window", {QRect(0, 0, 960, 1080)}, {QRect(660, 240, 300, 600)}},
      {"over two windows, one part each",
       {QRect(900, 500, 400, 400), QRect(0, 0, 700, 300)},
       {QRect(900, 500, 360, 340), QRect(660, 240, 40, 60)}},
      {"over a window larger than it", {QRect(0, 0, 1920, 1080)}, {settings}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uncoveredWindowParts({settings}, c.windows), c.parts);
  }
  // Two hidden windows over one window: a part for each, the same part once.
  EXPECT_EQ(uncoveredWindowParts({settings, settings, QRect(0, 0, 100, 100)}, {QRect(0, 0, 1920, 1080)}),
            (std::vector<QRect>{settings, QRect(0, 0, 100, 100)}));
}

}  // namespace

}  // namespace grab_geometry_test
