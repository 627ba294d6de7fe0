// None of our windows is recorded: a GIF recorded over the place where the
// usage guide shows (low in the middle of the screen) holds only what the
// window below shows, in every frame. Runs without a window manager and under
// openbox, on a 1920x1080 and a 3840x2160 screen.

#include "e2e/live_capture_fixture.h"

namespace recorded_region_test {

namespace {

using namespace vex::test;

constexpr uint32_t kBelow = 0x20c060;

using RecordedRegion = LiveCaptureE2e;

TEST_P(RecordedRegion, GifOverTheUsageGuideHoldsOnlyTheWindowBelow) {
  const QRect screenArea = screenRect();
  // The guide is 360 wide, centred, its bottom 12 above the screen's; the
  // selection reaches into it and leaves room for the panel below it.
  const QRect selection(QPoint(screenArea.width() / 2 - 150, screenArea.height() - 70 - 120), QSize(300, 120));
  ColourWindow below(selection.adjusted(-40, -40, 40, 60), kBelow);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', QSize(212, 44), selection));
  // The guide keeps clear of the capture panel, so it may stand beside the
  // selection rather than over it: wherever it shows, it is not recorded.
  const auto guide = waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.width() == 360; }, 15000);
  ASSERT_TRUE(guide.has_value()) << "no usage guide";

  clickStart();
  ASSERT_TRUE(waitFor([&] { return toolbarWindow(0).has_value(); }, 30000)) << "the recording did not end";
  keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('c')});  // Ctrl+C
  QByteArray gif;
  ASSERT_TRUE(waitFor([&] { return (gif = readClipboard(QStringLiteral("image/gif"))).startsWith("GIF89a"); }, 20000));
  int framesWithOtherPixels = 0;
  std::string first;
  const auto decoded = decodeGifBytes(gif, false, [&](int index, const QImage& canvas, int) {
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if ((canvas.pixel(x, y) & 0xffffff) != kBelow) {
          if (first.empty())
            first = "frame " + std::to_string(index) + " at " + std::to_string(x) + "," + std::to_string(y);
          ++framesWithOtherPixels;
          return;
        }
  });
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->frameCount, 30);
  EXPECT_EQ(framesWithOtherPixels, 0) << "first pixel not of the window below: " << first;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RecordedRegion, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace recorded_region_test
