// A double-click inside a fresh selection (no tool chosen, nothing drawn)
// copies the selection and ends the capture at once, as the help tells: the
// clipboard, read through another X client, holds the selection's pixels and
// no capture window is left. Once the pair's first press had started moving
// the selection, and the second only moved it on.

#include <QImage>

#include "e2e/vexmora_e2e.h"

namespace vex::test {
namespace capture_double_click_test {
namespace {

class CaptureDoubleClick : public VexmoraE2eTest {};

TEST_P(CaptureDoubleClick, ADoubleClickInsideAFreshSelectionCopiesItAndEndsTheCapture) {
  // The pattern as the picture the selection's checks compare with.
  QImage pattern(screenRect().size(), QImage::Format_RGB32);
  for (int y = 0; y < pattern.height(); ++y)
    for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, patternColor(x, y));
  ASSERT_TRUE(showPicture(pattern));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 181), QSize(421, 277));
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_TRUE(drawnToolbarWindow().has_value()) << "no toolbar after the selection";
  const QPoint inside = selection.center() + QPoint(-60, 40);
  screen().click(inside);
  screen().click(inside);
  EXPECT_TRUE(waitUntilCaptureEnded(20000)) << "the capture stayed open after the double-click";
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull()) << "nothing copied";
  EXPECT_EQ(copied.size(), selection.size());
  // The screen's pixels there, one for one: the selection did not move.
  EXPECT_EQ(compareWithPattern(copied.convertToFormat(QImage::Format_RGB32), selection.topLeft()).count, 0);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureDoubleClick, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace capture_double_click_test
}  // namespace vex::test
