// Every capture shows the screen as it was at its own hot key, never an
// earlier capture's: the capture windows and grab buffers kept from one
// capture for the next carry nothing of its screen over. Three captures over
// three desktop pictures (the pattern, its negative, the pattern again), each
// with a selection dragged out: the capture window shows its own picture as
// it is inside the selection and dimmed around it. Runs without a window
// manager and under openbox.

#include <QImage>

#include "e2e/vexmora_e2e.h"

namespace capture_fresh_picture_test {

using namespace vex::test;

namespace {

QImage desktopPicture(QSize size, bool negative) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb c = patternColor(x, y);
      line[x] = 0xff000000u | (negative ? ~c & 0xffffffu : c);
    }
  }
  return picture;
}

class CaptureFreshPicture : public VexmoraE2eTest {
 protected:
  // Blocks of the screen outside the selection where the capture shows
  // nothing of its own over the dimmed picture.
  std::vector<QRect> probes() {
    const QSize s = screen().screenSize();
    // The list of shortcuts stands in the bottom left corner.
    return {QRect(40, 40, 16, 16), QRect(s.width() - 56, 40, 16, 16), QRect(40, s.height() / 3, 16, 16),
            QRect(s.width() - 56, s.height() - 56, 16, 16), QRect(s.width() / 2 - 8, s.height() / 3 - 8, 16, 16)};
  }
  bool shownDimmedEverywhere(const QImage& picture) {
    for (const QRect& block : probes())
      if (fractionShown(block, [&](QPoint p, QRgb c) { return shownDimmed(c, picture.pixel(p)); }) < 1.0) return false;
    return true;
  }
  bool shownAsItIs(const QImage& picture) {
    for (const QRect& block : probes())
      if (fractionShown(block, [&](QPoint p, QRgb c) { return (c & 0xffffff) == (picture.pixel(p) & 0xffffff); }) < 1.0)
        return false;
    return true;
  }
};

TEST_P(CaptureFreshPicture, EachCaptureShowsTheScreenOfItsOwnHotKey) {
  const QSize size = screen().screenSize();
  const QImage pattern = desktopPicture(size, false), negative = desktopPicture(size, true);
  ASSERT_TRUE(showPicture(pattern));
  ASSERT_NO_FATAL_FAILURE(startResident());
  closeSettingsWindow();
  const QRect selection(size.width() / 2 - 200, size.height() / 2 - 120, 400, 300);
  const QImage* rounds[] = {&pattern, &negative, &pattern};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const QImage& picture = *rounds[round];
    ASSERT_TRUE(showPicture(picture));
    ASSERT_TRUE(waitFor([&] { return shownAsItIs(picture); }, 10000)) << "the desktop never showed the picture";
    // The selection shows the capture's own picture of the screen as it is,
    // the rest of the screen dimmed: both drawn by the capture window, not
    // what the cover left on the screen.
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection)) << "the capture does not show the screen of its own hot key";
    EXPECT_TRUE(waitFor([&] { return shownDimmedEverywhere(picture); }, 15000))
        << "outside the selection the capture does not show the screen of its own hot key dimmed: " << [&] {
             std::string shown;
             for (const QRect& block : probes())
               shown += fractionShown(block, [&](QPoint p, QRgb c) { return shownDimmed(c, picture.pixel(p)); }) == 1.0
                            ? '1'
                            : '0';
             return shown;
           }();
    tapKey(0xff1b);  // Esc
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureFreshPicture, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace capture_fresh_picture_test
