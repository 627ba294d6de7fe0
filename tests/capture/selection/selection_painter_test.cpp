/*
 * Paints the selection overlay, the size readout and a key cap into small images and probes single
 * pixels. Input geometry has y growing upwards while image rows grow downwards, so the painting
 * functions receive the view height, 100, to convert. Probe points sit well inside flat areas or
 * between handles, so that smoothed edges do not disturb the comparison. Text and cursor mappings
 * are checked without painting.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "capture/selection/selection_chrome_painter.h"

namespace vex::capture {

namespace selection_painter_test {
namespace {

// The view size must equal the size of the test image, so that one view point is one pixel.
SelectionChromeInput rectInput(PlaneRect selection) {
  SelectionChromeInput in;
  in.shape.currentMode = 0;
  in.shape.selectedRect = selection;
  in.shape.cornerRadii = {0, 0, 0, 0};
  in.shape.viewWidth = 200;
  in.shape.viewHeight = 100;
  return in;
}

TEST(ChromePainter, DimsOutsideKeepsTheHoleClearAndDrawsTheBorderAndHandles) {
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  // On white, black at alpha 0.4 leaves 255 × 0.6 = 153, the value expected wherever the view is
  // dimmed.
  image.fill(Qt::white);
  // Selection in view points (y up): x 50..150, y 20..60, i.e. widget rows 40..80.
  const SelectionChrome chrome = buildSelectionChrome(rectInput({50, 20, 100, 40}));
  QPainter painter(&image);
  paintSelectionChrome(painter, chrome, 100);
  painter.end();

  EXPECT_EQ(image.pixelColor(10, 10).red(), 153);   // white under black at 0.4
  EXPECT_EQ(image.pixelColor(100, 60).red(), 255);  // inside the hole
  // Top handles sit at x = 50, 100 and 150 with a half side of 3.5, so x = 75 shows only the
  // border. The limits are loose because the line may blend with its surroundings.
  const QColor border = image.pixelColor(75, 40);  // top edge between handles: blue border
  EXPECT_LT(border.red(), 120);
  EXPECT_GT(border.blue(), 200);
  EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::white));  // centre of the top-left handle square
  const QColor below = image.pixelColor(100, 95);  // widget row 95 is view y 5: outside, dimmed
  EXPECT_EQ(below.red(), 153);
}

TEST(ChromePainter, ReadoutTextAndCursorShapes) {
  SelectionReadout readout;
  readout.visible = true;
  readout.width = 100;
  readout.height = 50;
  readout.selection = {10, 10, 100.4, 49.6};
  EXPECT_EQ(selectionReadoutText(readout), QStringLiteral("100 x 50 pt"));
  // The flag replaces the size text completely; width and height are still set but no longer
  // shown.
  readout.manualEndText = true;
  EXPECT_EQ(selectionReadoutText(readout), QStringLiteral("ESC 手动结束"));

  readout.manualEndText = false;
  const QString text = selectionReadoutText(readout);
  const double width = selectionReadoutTextWidth(text);
  // The width depends on the installed font, so only a plausible range is checked.
  EXPECT_GT(width, 20);
  EXPECT_LT(width, 120);
  const auto frame = selectionReadoutFrameForView(readout, text, {800, 600});
  ASSERT_TRUE(frame);
  // The frame uses the same rule as the chrome tests, rounding the width up and adding 18. The
  // view is wide enough that its own limit does not apply.
  EXPECT_EQ(frame->width, std::ceil(width) + 18);
  readout.visible = false;
  EXPECT_FALSE(selectionReadoutFrameForView(readout, text, {800, 600}));

  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  // With a view height of 100, y 10 to 34 becomes image rows 66 to 90, so row 75 is inside the box
  // and row 50 is not.
  paintSelectionReadout(painter, text, {10, 10, 80, 24}, 100);
  painter.end();
  EXPECT_LT(image.pixelColor(12, 75).red(), 100);  // dark box near its bottom-left corner
  EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::white));

  EXPECT_EQ(cursorShapeFor(SelectionCursor::ResizeUpDown), Qt::SizeVerCursor);
  EXPECT_EQ(cursorShapeFor(SelectionCursor::ResizeLeftRight), Qt::SizeHorCursor);
  EXPECT_EQ(cursorShapeFor(SelectionCursor::Crosshair), Qt::CrossCursor);
  EXPECT_EQ(cursorShapeFor(SelectionCursor::Arrow), Qt::ArrowCursor);
}

TEST(KeyCap, BodyOutlineAndHighlightInBothAppearances) {
  for (bool dark : {true, false}) {
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // A transparent background lets the alpha checks below tell unpainted pixels from painted
    // ones.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawKeyCap(painter, dark, QRectF(10, 10, 40, 40));
    painter.end();
    const QColor body = dark ? QColor(58, 58, 64) : QColor(140, 140, 148);
    EXPECT_EQ(image.pixelColor(30, 40), body) << dark;           // below the band
    const QColor lit = image.pixelColor(30, 15);                  // inside the band
    // The highlight is white blended over the body: for the dark look, 58 + 197 × 0.35294 is about
    // 127.5. The tolerance of 2 absorbs rounding to whole colour levels.
    const double alpha = dark ? 0.35294 : 0.54902;
    EXPECT_NEAR(lit.red(), body.red() + (255 - body.red()) * alpha, 2) << dark;
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);                 // outside
    EXPECT_EQ(image.pixelColor(11, 11).alpha(), 0);               // the rounded corner
  }
}

}  // namespace
}  // namespace selection_painter_test

}  // namespace vex::capture
