/*
 * Draws toolbar icons into off-screen images, then probes single pixels or compares whole images.
 * Positions are given on the icons' 18-unit grid, and the transparent background makes the alpha
 * at a point tell whether the icon has ink there. The tests cover the grid mapping, the colour
 * rules, the arrow outline, and how the toolbar's state and an explicit variant choose the
 * drawing. A main of its own creates the Qt application before the tests run.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "toolbar/toolbar_icons.h"

namespace vex::toolbar {
namespace {

// Icons drawn 10x (180 px for the 18-unit grid) so grid points are easy to probe.
constexpr double kScale = 10;

QImage drawIcon(std::string_view action, bool emphasized = false, bool enabled = true, int64_t variant = -1,
                bool tint = false, const ToolbarIconState& state = {}) {
  QImage image(180, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawToolbarIcon(p, action, QRectF(0, 0, 180, 180), emphasized, enabled, variant, tint, state);
  return image;
}

// Grid positions are scaled to pixels and cut to whole numbers, so a y of 12.67 probes pixel row
// 126; both have to stay below 18.
QColor at(const QImage& image, double gx, double gy) {
  return image.pixelColor(static_cast<int>(gx * kScale), static_cast<int>(gy * kScale));
}

TEST(ToolbarIcons, GridMapsTheTopLeftDesignOrigin) {
  const QRectF r(10, 20, 36, 36);
  // The 36 px square gives 2 px to a grid unit, so x 9 lands at 10 + 9 x 2 = 28.
  EXPECT_EQ(iconGridPoint(r, 9, 0), QPointF(28, 20));
  EXPECT_EQ(iconGridPoint(r, 18, 18), QPointF(46, 56));
  EXPECT_EQ(iconGridRect(r, 3, 4, 12, 10), QRectF(16, 28, 24, 20));
}

TEST(ToolbarIcons, ColourFollowsStateEmphasisAndTint) {
  struct Case { bool emphasized, enabled, tint; QColor colour; };
  // Disabled wins over emphasis and tint, and the tint shows on an emphasized, enabled icon;
  // without emphasis it changes nothing.
  const Case cases[] = {
      {true, true, false, QColor::fromRgbF(1, 1, 1, 1)},
      {true, true, true, QColor::fromRgbF(0.18f, 0.5f, 1.0f, 1)},
      {false, true, true, QColor::fromRgbF(1, 1, 1, 0.92f)},
      {true, false, true, QColor::fromRgbF(1, 1, 1, 0.28f)},
      {false, false, false, QColor::fromRgbF(1, 1, 1, 0.28f)},
  };
  for (const auto& c : cases) EXPECT_EQ(toolbarIconColor(c.emphasized, c.enabled, c.tint), c.colour);
  // The drawn text icon carries that colour at its bar.
  const QColor blue = at(drawIcon("text", true, true, -1, true), 9, 4);
  EXPECT_LT(blue.red(), 80);
  EXPECT_GT(blue.blue(), 240);
  EXPECT_NEAR(at(drawIcon("text", false, false), 12, 4).alphaF(), 0.28, 0.04);
}

TEST(ToolbarIcons, TaperedArrowOutlineHasTheDesignedWidths) {
  // The seven points run up one side and down the other: 0 and 6 at the tail, 1 and 5 at the neck,
  // 2 and 4 at the head's corners, with the tip at 3. For the 3.6 passed in, the neck is 1.1 times
  // that and the head 3.75 times.
  const auto pts = arrowIconOutline({2.5, 15.5}, {15.5, 2.5}, 3.6, 1);
  ASSERT_EQ(pts.size(), 7u);
  auto dist = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
  EXPECT_NEAR(dist(pts[0], pts[6]), 0.7, 1e-6);   // tail
  EXPECT_NEAR(dist(pts[1], pts[5]), 3.96, 1e-6);  // neck
  EXPECT_NEAR(dist(pts[2], pts[3]), 13.5, 1e-6);  // equilateral head
  EXPECT_NEAR(dist(pts[3], pts[4]), 13.5, 1e-6);
  EXPECT_NEAR(dist(pts[2], pts[4]), 13.5, 1e-6);
  // An arrow with almost no length, or a zero in either of the last two arguments, gives an empty
  // outline.
  EXPECT_TRUE(arrowIconOutline({0, 0}, {0, 0.00005}, 3, 1).empty());
  EXPECT_TRUE(arrowIconOutline({0, 0}, {5, 5}, 0, 1).empty());
  EXPECT_TRUE(arrowIconOutline({0, 0}, {5, 5}, 3, 0).empty());
}

TEST(ToolbarIcons, CurrentStylesComeFromTheToolbarUnlessAVariantIsGiven) {
  ToolbarIconState split;
  split.arrowStyle = 6;
  // The diagonal shaft crosses (9, 9); the split double arrow leaves a gap there.
  EXPECT_GT(at(drawIcon("arrow"), 9, 9).alpha(), 200);
  EXPECT_EQ(at(drawIcon("arrow", false, true, -1, false, split), 9, 9).alpha(), 0);
  // This second probe shows that the icon is drawn, so the gap at the centre is not just an empty
  // image.
  EXPECT_GT(at(drawIcon("arrow", false, true, -1, false, split), 6.8, 9).alpha(), 200);
  // A given variant wins over the state.
  EXPECT_GT(at(drawIcon("arrow", false, true, 0, false, split), 9, 9).alpha(), 200);

  ToolbarIconState chevrons;
  chevrons.lineStyle = 4;
  EXPECT_GT(at(drawIcon("line"), 3.3, 12.67).alpha(), 150);  // the polyline's start
  EXPECT_NE(drawIcon("line", false, true, -1, false, chevrons), drawIcon("line"));
}

TEST(ToolbarIcons, VariantsAndSpecialIcons) {
  // Mosaic previews: v 101 triangle, 103 pentagon; 200 and 201 ignore the state.
  EXPECT_NE(drawIcon("mosaic", false, true, 101), drawIcon("mosaic", false, true, 103));
  ToolbarIconState boxState;
  boxState.mosaicMode = 1;
  EXPECT_EQ(drawIcon("mosaic", false, true, 200, false, boxState), drawIcon("mosaic", false, true, 200));
  EXPECT_GT(at(drawIcon("mosaic", false, true, 201), 3, 3).alpha(), 200);  // a bracket corner
  EXPECT_EQ(at(drawIcon("mosaic", false, true, 200), 3, 3).alpha(), 0);

  // The whiteboard swatch is black only for opaque black.
  ToolbarIconState black;
  black.whiteboardBackgroundColor = 0xFF000000u;
  EXPECT_EQ(at(drawIcon("whiteboard-background", false, true, -1, false, black), 9, 9), QColor(Qt::black));
  black.whiteboardBackgroundColor = 0xFF000001u;
  EXPECT_EQ(at(drawIcon("whiteboard-background", false, true, -1, false, black), 9, 9), QColor(Qt::white));

  // Unknown identifiers draw nothing but leave the icon colour set.
  QImage image(180, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QImage blank = image;
  QPainter p(&image);
  drawToolbarIcon(p, "nonsense", QRectF(0, 0, 180, 180), false, false, -1, false, {});
  // The function leaves its pen on the painter, so a caller can go on drawing in the icon's
  // colour.
  EXPECT_EQ(p.pen().color(), QColor::fromRgbF(1, 1, 1, 0.28f));
  p.end();
  EXPECT_EQ(image, blank);

  // Every table icon draws something.
  for (auto id : {"badge", "arrow", "line", "frame", "ellipse", "spotlight", "spotlight-rect", "brush", "mosaic",
                  "eraser", "text", "sticker", "watermark", "ocr", "translate", "undo", "redo", "pin", "confirm",
                  "delete", "save", "shell", "copy", "whiteboard-clear", "whiteboard-background"})
    EXPECT_NE(drawIcon(id), blank) << id;
}

}  // namespace
}  // namespace vex::toolbar

int main(int argc, char** argv) {
  // Qt's font handling needs the application object, so it is created before the tests and lives
  // until they have run.
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
