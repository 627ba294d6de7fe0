// A pin as a person handles it, end to end on the real vexmora binary (without
// a window manager and under openbox): the wheel over the pin zooms it about
// its centre (animated) and back, and a Shift double-click folds it into a
// thumbnail that keeps the clicked pixel under the pointer, and back. Results
// are read off the screen.

#include "e2e/pin_e2e_fixture.h"

namespace vex::test {
namespace pin_zoom_thumbnail_test {
namespace {

constexpr uint32_t kShift = 0xffe1;
const QRgb kPlain = qRgb(70, 75, 81);

bool plain(QPoint, QRgb c) { return (c & 0xFFFFFF) == (kPlain & 0xFFFFFF); }

class PinZoomAndThumbnail : public PinE2eTest {
 protected:
  // The selection is pinned in place with the toolbar's Pin; then the desktop
  // turns plain, so only the pin shows the picture.
  void pinSelection() {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    // The desktop around the pin is read as the plain colour: the settings
    // window of the first launch would stand under the pin's right edge and
    // under the thumbnail's cut-out corner.
    ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
    ASSERT_TRUE(showPlainDesktop(kPlain));
    ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(probe(selection_.center())); }, 15000))
        << "the pin does not show the selection in place";
    ASSERT_TRUE(waitFor([&] { return fractionShown(outsideLeft(), plain) > 0.9; }, 10000));
  }

  static QRect probe(QPoint centre) { return QRect(centre - QPoint(8, 8), QSize(16, 16)); }
  // Strips just outside and just inside the content's edges, in the middle rows.
  // Without a compositor the key pin (a new pin is key) shows its glow as a
  // solid band kGlowBand px wide around the picture, so a strip meant to show
  // the desktop keeps that far from where the picture's edge will be: 8 px out
  // at rest, 10 px in once zoomed out to 1/1.05.
  static constexpr int kGlowBand = 3;
  QRect outsideLeft() const { return QRect(selection_.left() - 8, selection_.center().y() - 30, 5, 60); }
  QRect insideLeft() const {
    return QRect(selection_.left() + 1, selection_.center().y() - 30, 10 - kGlowBand - 2, 60);
  }

  void wheel(int button, int notches) {
    screen().movePointer(selection_.center().x(), selection_.center().y());
    for (int i = 0; i < notches; ++i) {
      screen().pressButton(button);
      screen().releaseButton(button);
    }
    screen().sync();
  }

  void shiftDoubleClick(QPoint at) {
    keys().press(keys().keycodeForKeysym(kShift));
    keys().sync();
    screen().click(at);
    screen().click(at);
    screen().sync();
    keys().release(keys().keycodeForKeysym(kShift));
    keys().sync();
  }

  const QRect selection_{QPoint(480, 288), QSize(400, 260)};
};

TEST_P(PinZoomAndThumbnail, TheWheelZoomsThePinAboutItsCentreAndBack) {
  ASSERT_NO_FATAL_FAILURE(pinSelection());
  // One notch up: 5 % larger about the centre, so the content reaches 10 px
  // beyond each side of where it was.
  wheel(4, 1);
  EXPECT_TRUE(waitFor([&] { return fractionShown(outsideLeft(), plain) < 0.1; }, 15000))
      << "the zoomed pin does not cover the strip beside its old edge";
  const QRect outsideRight(selection_.right() + 4, selection_.center().y() - 30, 5, 60);
  EXPECT_TRUE(waitFor([&] { return fractionShown(outsideRight, plain) < 0.1; }, 15000));
  // Two notches down: smaller than at the start, the desktop shows inside the old edge.
  wheel(5, 2);
  EXPECT_TRUE(waitFor([&] { return fractionShown(insideLeft(), plain) > 0.9; }, 15000))
      << "the pin zoomed out does not leave its old left edge";
  EXPECT_TRUE(waitFor([&] { return fractionShown(outsideLeft(), plain) > 0.9; }, 15000))
      << "the animation left pixels behind";
  // The middle still shows the picture (scaled).
  EXPECT_LT(fractionShown(probe(selection_.center()), plain), 0.1);
  EXPECT_TRUE(residentRunning());
}

TEST_P(PinZoomAndThumbnail, AShiftDoubleClickFoldsThePinIntoAThumbnailUnderThePointerAndBack) {
  ASSERT_NO_FATAL_FAILURE(pinSelection());
  const QPoint at = selection_.center() + QPoint(37, -21);
  const QRect farCorner(selection_.topLeft() + QPoint(16, 16), QSize(24, 24));
  ASSERT_TRUE(pictureShownUndimmed(farCorner));
  shiftDoubleClick(at);
  ASSERT_TRUE(waitFor([&] { return fractionShown(farCorner, plain) > 0.9; }, 15000))
      << "the pin does not fold into a thumbnail";
  // The thumbnail is a 96 pt wide window whose 52 x 52 crop shows the
  // picture one pixel per pixel, the clicked pixel still under the pointer.
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(probe(at)); }, 8000))
      << "the crop does not keep the clicked pixel under the pointer";
  const auto thumbnail = waitForResidentWindow(
      [&](const MappedWindow& w) { return w.geometry.size() == QSize(96, 86) && w.geometry.contains(at); }, 8000);
  EXPECT_TRUE(thumbnail.has_value()) << "no 96 x 86 thumbnail window under the pointer";
  // Beside the crop, inside the window's width, the desktop shows (the crop is 52 wide).
  EXPECT_GT(fractionShown(QRect(at.x() - 40, at.y() - 5, 6, 10), plain), 0.9);

  // Shift double-click again: the full pin is back where it was.
  shiftDoubleClick(at);
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(farCorner); }, 15000))
      << "the thumbnail does not unfold into the pin";
  // The grown window is painted part by part under a window manager.
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(probe(selection_.center())); }, 15000));
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinZoomAndThumbnail, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_zoom_thumbnail_test
}  // namespace vex::test
