// The live captures end to end, as a person does them: a window of the test
// shows a known colour (and changes it) where the region is selected; the
// GIF hot key, a drag, the panel's start item; the GIF on the clipboard is
// decoded with giflib. The timed capture freezes what the window showed when
// its countdown ended. Every case runs without a window manager and under
// openbox.

#include <QTimer>

#include <set>

#include "e2e/live_capture_fixture.h"

namespace live_captures_test {

namespace {

using namespace vex::test;

constexpr uint32_t kCycle[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
const QRect kSelection(QPoint(301, 203), QSize(161, 97));

using LiveCaptures = LiveCaptureE2e;

TEST_P(LiveCaptures, GifRecordingOfAnAnimatedRegionCopiesItsFrames) {
  ColourWindow target(kSelection.adjusted(-30, -30, 30, 30), kCycle[0]);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', QSize(212, 44), kSelection));

  clickStart();
  // The region is live: the test's window changes colour through the cycle
  // and takes a click while the recording runs.
  int step = 0;
  QTimer animation;
  QObject::connect(&animation, &QTimer::timeout, [&] { target.setColour(kCycle[++step % 4]); });
  animation.start(150);
  ASSERT_TRUE(waitFor([&] { return step >= 1; }, 5000));
  ASSERT_TRUE(waitFor(
      [&] {
        const QRgb shown = screen().pixelAt(selection_.center()) & 0xffffff;
        return shown != kCycle[0] && std::count(std::begin(kCycle), std::end(kCycle), shown) == 1;
      },
      15000))
      << "the selection does not show the live window";
  screen().click(selection_.center());
  EXPECT_TRUE(waitFor([&] { return target.presses() >= 1; }, 15000)) << "the click did not reach the window below";

  // 3 s at 10 fps, then the toolbar offers the recording.
  ASSERT_TRUE(toolbarWindow().has_value() || waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  animation.stop();
  keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('c')});  // Ctrl+C
  QByteArray gif;
  ASSERT_TRUE(waitFor([&] { return (gif = readClipboard(QStringLiteral("image/gif"))).startsWith("GIF89a"); }, 20000))
      << gif.left(32).toStdString();

  const std::optional<DecodedGif> decoded = decodeGifBytes(gif);
  ASSERT_TRUE(decoded);
  const auto& frames = decoded->frames;
  EXPECT_EQ(decoded->size, selection_.size());
  EXPECT_EQ(decoded->loopCount, 0);
  ASSERT_EQ(frames.size(), 30u);
  int total = 0;
  std::set<QRgb> seen;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    total += frames[i].delay;
    EXPECT_EQ(frames[i].delay, 10);
    // Corners and centre: the window's colour, no chrome of the capture.
    const QImage& f = frames[i].image;
    const QRgb colour = f.pixel(f.width() / 2, f.height() / 2) & 0xffffff;
    EXPECT_EQ(std::count(std::begin(kCycle), std::end(kCycle), colour), 1) << std::hex << colour;
    for (QPoint p : {QPoint(0, 0), QPoint(f.width() - 1, 0), QPoint(0, f.height() - 1), QPoint(f.width() - 1, f.height() - 1)})
      EXPECT_EQ(f.pixel(p) & 0xffffff, colour);
    seen.insert(colour);
  }
  EXPECT_EQ(total, 300);
  EXPECT_GE(seen.size(), 3u) << "the frames do not follow the animation";
  // The clipboard also names the file.
  const QByteArray uris = readClipboard(QStringLiteral("text/uri-list"));
  EXPECT_TRUE(uris.contains("Vexmora_Clipboard_")) << uris.toStdString();
}

TEST_P(LiveCaptures, TimedCaptureFreezesWhatTheRegionShowedWhenTheCountdownEnded) {
  ColourWindow target(kSelection.adjusted(-30, -30, 30, 30), kCycle[0]);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('d', QSize(160, 44), kSelection));

  clickStart();
  // During the countdown the region is live and usable.
  target.setColour(kCycle[1]);
  ASSERT_TRUE(waitFor([&] { return (screen().pixelAt(selection_.center()) & 0xffffff) == kCycle[1]; }, 15000));
  screen().click(selection_.center());
  EXPECT_TRUE(waitFor([&] { return target.presses() >= 1; }, 15000));

  // After 2 s the screen freezes and the toolbar shows.
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  target.setColour(kCycle[2]);
  // The frozen picture still shows the colour of the countdown's end.
  const QRect centre(selection_.center() - QPoint(10, 10), QSize(20, 20));
  EXPECT_TRUE(waitFor([&] { return fractionShown(centre, [](QPoint, QRgb c) { return (c & 0xffffff) == kCycle[1]; }) > 0.95; },
                      15000));
  keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('c')});  // Ctrl+C
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG"); }, 20000));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection_.size());
  int green = 0;
  for (int y = 0; y < copied.height(); ++y)
    for (int x = 0; x < copied.width(); ++x)
      if ((copied.pixel(x, y) & 0xffffff) == kCycle[1]) ++green;
  EXPECT_EQ(green, copied.width() * copied.height());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LiveCaptures, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace live_captures_test
