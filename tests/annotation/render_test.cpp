#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <limits>
#include <thread>

#include "annotation/stored_item.h"
#include "annotation/render/annotation_renderer.h"
#include "annotation/render/edit_session_snapshot.h"
#include "annotation/render/mosaic_drawing.h"
#include "annotation/render/shape_primitives.h"
#include "annotation/render/text_fonts.h"
#include "annotation/render/text_item_drawing.h"
#include "annotation/render/watermark_spotlight_drawing.h"
#include "support/cannot_run_here.h"
#include "support/edit_session_test_access.h"

namespace render_test {

using namespace vex::annotation;

namespace {

QImage whiteImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::white);
  return image;
}

RenderSnapshot snapshotOf(const QList<AnnotationItem>& items, QRectF selection = QRectF(0, 0, 100, 100)) {
  RenderSnapshot snapshot;
  snapshot.items = items;
  snapshot.selectedRect = selection;
  snapshot.workingRect = selection;
  return snapshot;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
bool isWhite(QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
bool isRed(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

AnnotationItem frame(QPointF s, QPointF e, double stroke = 2) {
  return storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary(s)}, {"end", pointDictionary(e)}, {"strokeWidth", stroke},
          {"cornerRadius", 0.0}});
}

}  // namespace

TEST(RendererOutput, YAxisPointsUpInItemsAndDownInTheImage) {
  // An L-shaped polyline: a long leg along the bottom of the selection, a short one up the left.
  QImage image = whiteImage(100, 100);
  const AnnotationItem l = storedItem(QVariantMap{{"tool", "line"}, {"points", pointList({{10, 70}, {10, 10}, {80, 10}})}, {"strokeWidth", 4.0}});
  renderAnnotationsIntoImage(image, snapshotOf({l}), {0, 0}, 1, 1);
  EXPECT_TRUE(isRed(at(image, 70, 90)));   // item y 10 is near the image's bottom
  EXPECT_TRUE(isWhite(at(image, 70, 10)));
  EXPECT_TRUE(isRed(at(image, 10, 40)));   // item y 60 is in the upper half
  EXPECT_TRUE(isWhite(at(image, 90, 50)));
}

TEST(RendererOutput, OffsetAndScaleMapSelectionToPixels) {
  QImage image = whiteImage(200, 200);
  renderAnnotationsIntoImage(image, snapshotOf({frame({60, 60}, {100, 120}, 1)}, QRectF(50, 50, 100, 100)), {50, 50}, 2, 2);
  // Frame edges at x = (60-50)*2 = 20 and (100-50)*2 = 100; y from the bottom 20 and 140.
  EXPECT_TRUE(isRed(at(image, 20, 120)));
  EXPECT_TRUE(isRed(at(image, 100, 120)));
  EXPECT_TRUE(isRed(at(image, 60, 200 - 140)));
  EXPECT_TRUE(isWhite(at(image, 60, 120)));
}

TEST(RendererOutput, OpacityIsClampedPerKind) {
  QImage image = whiteImage(100, 100);
  AnnotationItem faint = storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{10, 50}, {90, 50}})}, {"strokeWidth", 10.0},
                       {"opacity", 0.1}, {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
  renderAnnotationsIntoImage(image, snapshotOf({faint}), {0, 0}, 1, 1);
  // Black at 0.3 over white: 255 * 0.7 = 178.5.
  EXPECT_NEAR(at(image, 50, 50).red(), 178, 3);
}

TEST(RendererOutput, ErasedBrushDrawsEachSegmentAndNothingForEmptySegments) {
  QImage image = whiteImage(100, 100);
  const AnnotationItem erased = storedItem(QVariantMap{{"tool", "brush"}, {"strokeWidth", 6.0},
                              {"segments", QVariantList{QVariant(pointList({{10, 50}, {40, 50}})),
                                                        QVariant(pointList({{60, 50}, {90, 50}}))}}});
  const AnnotationItem empty = storedItem(QVariantMap{{"tool", "brush"}, {"strokeWidth", 6.0}, {"segments", QVariantList{}},
                             {"points", pointList({{10, 20}, {90, 20}})}});
  renderAnnotationsIntoImage(image, snapshotOf({erased, empty}), {0, 0}, 1, 1);
  EXPECT_TRUE(isRed(at(image, 20, 50)));
  EXPECT_TRUE(isWhite(at(image, 50, 50)));
  EXPECT_TRUE(isRed(at(image, 80, 50)));
  EXPECT_TRUE(isWhite(at(image, 50, 80)));
}

TEST(RendererOutput, FrameRotationAboutItsCentre) {
  QImage straight = whiteImage(100, 100), tiny = whiteImage(100, 100), turned = whiteImage(100, 100);
  AnnotationItem f = frame({20, 40}, {80, 60}, 2);
  renderAnnotationsIntoImage(straight, snapshotOf({f}), {0, 0}, 1, 1);
  f = withStored(f, "rotationRadians", 0.00005);
  renderAnnotationsIntoImage(tiny, snapshotOf({f}), {0, 0}, 1, 1);
  EXPECT_EQ(straight, tiny);
  f = withStored(f, "rotationRadians", M_PI / 2);  // a quarter turn: the long sides become vertical through the centre
  renderAnnotationsIntoImage(turned, snapshotOf({f}), {0, 0}, 1, 1);
  EXPECT_TRUE(isRed(at(turned, 40, 50)));
  EXPECT_TRUE(isRed(at(turned, 50, 20)));
  EXPECT_TRUE(isWhite(at(turned, 25, 50)));
}

TEST(RendererOutput, SpotlightDarkensEverythingBeforeItButNotTheHoleOrLaterItems) {
  QImage image = whiteImage(100, 100);
  const AnnotationItem before = storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{5, 90}, {95, 90}})}, {"strokeWidth", 4.0},
                              {"color", QVariant::fromValue<quint64>(0xFF0000FFu)}});
  const AnnotationItem spot = storedItem(QVariantMap{{"tool", "spotlightRect"}, {"start", pointDictionary({40, 40})},
                            {"end", pointDictionary({60, 60})}, {"strokeWidth", 0.0}, {"cornerRadius", 0.0},
                            {"opacity", 0.5}});
  const AnnotationItem after = storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{5, 10}, {95, 10}})}, {"strokeWidth", 4.0},
                             {"color", QVariant::fromValue<quint64>(0xFF0000FFu)}});
  renderAnnotationsIntoImage(image, snapshotOf({before, spot, after}), {0, 0}, 1, 1);
  EXPECT_TRUE(isWhite(at(image, 50, 50)));            // inside the hole
  EXPECT_NEAR(at(image, 20, 50).red(), 128, 3);        // darkened at 0.5
  EXPECT_NEAR(at(image, 50, 10).blue(), 128, 3);       // earlier item darkened
  EXPECT_EQ(at(image, 50, 90).blue(), 255);            // later item drawn over the mask
  EXPECT_EQ(at(image, 50, 90).red(), 0);
}

TEST(RendererOutput, SpotlightBorderLiesOutsideTheHoleInTheLastBorderColour) {
  QImage image = whiteImage(100, 100);
  AnnotationItem red = storedItem(QVariantMap{{"tool", "spotlightRect"}, {"start", pointDictionary({10, 10})}, {"end", pointDictionary({40, 40})},
                     {"strokeWidth", 4.0}, {"cornerRadius", 0.0}, {"opacity", 0.1}});
  AnnotationItem blue = red;
  blue = withStored(blue, "start", pointDictionary({60, 60}));
  blue = withStored(blue, "end", pointDictionary({90, 90}));
  blue = withStored(blue, "color", QVariant::fromValue<quint64>(0xFF0000FFu));
  renderAnnotationsIntoImage(image, snapshotOf({red, blue}), {0, 0}, 1, 1);
  EXPECT_TRUE(isWhite(at(image, 25, 75)));   // inside the first hole (item y 25)
  const QColor border = at(image, 8, 75);    // 2 px outside the first hole's left edge
  EXPECT_GT(border.blue(), 200);
  EXPECT_LT(border.red(), 60);
  EXPECT_TRUE(isWhite(at(image, 11, 75)));   // the inner half of the stroke is cut away
}

TEST(RendererOutput, PixelMosaicUsesBlocksFromTopLeftAndLaterItemsStaySharp) {
  QImage image(60, 60, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) image.setPixelColor(x, y, QColor(x * 4, y * 4, 0));
  const QImage original = image;
  // A box from (0, 5) to (12.5, 17.5) points at scale 2: pixels x 0..25, y 25..55 from the top.
  const AnnotationItem mosaic = storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{0, 5}, {12.5, 17.5}})},
                              {"mosaicPattern", 0}});
  const AnnotationItem later = storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{1, 11}, {11, 11}})}, {"strokeWidth", 1.0},
                             {"color", QVariant::fromValue<quint64>(0xFF0000FFu)}});
  renderAnnotationsIntoImage(image, snapshotOf({mosaic, later}, QRectF(0, 0, 30, 30)), {0, 0}, 2, 2);
  // The box covers pixel rows 25..49; block x 0..19, y 40..59 is half covered and
  // averages all of its pixels, covered or not.
  QColor block = image.pixelColor(5, 45);
  EXPECT_EQ(block, image.pixelColor(15, 48));
  EXPECT_NEAR(block.red(), (0 + 19) * 4 / 2, 2);
  EXPECT_NEAR(block.green(), (40 + 59) * 4 / 2, 2);
  EXPECT_EQ(image.pixelColor(15, 55), original.pixelColor(15, 55));
  // Outside the item the capture is untouched.
  EXPECT_EQ(image.pixelColor(45, 10), original.pixelColor(45, 10));
  // The later brush line crosses at item y 11 (pixel row 60 - 22 = 38) and stays pure blue.
  EXPECT_EQ(image.pixelColor(10, 38).blue(), 255);
}

// A pixel mosaic shows the captured pixels pixelated, as the screen shows its
// preview: drawn after a spotlight it is not dimmed, drawn before one it is,
// and an earlier item under it is not pixelated into it.
TEST(RendererOutput, MosaicAndSmartRemovalShowTheCapturedPixelsInListOrder) {
  const AnnotationItem spot = storedItem(QVariantMap{{"tool", "spotlightRect"}, {"start", pointDictionary({0, 0})},
                            {"end", pointDictionary({10, 10})}, {"strokeWidth", 0.0}, {"cornerRadius", 0.0},
                            {"opacity", 0.5}});
  const AnnotationItem mosaic = storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{40, 40}, {80, 80}})},
                              {"mosaicPattern", 0}});
  const AnnotationItem strokeUnder = storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{40, 60}, {80, 60}})}, {"strokeWidth", 8.0},
                                  {"color", QVariant::fromValue<quint64>(0xFF0000FFu)}});
  const AnnotationItem removal = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{44, 44}, {76, 76}})}});
  struct Case {
    const char* name;
    QList<AnnotationItem> items;
    int grey;  // the level inside the box, of a capture all 200
  } cases[] = {
      {"after the spotlight", {spot, mosaic}, 200},
      {"before the spotlight", {mosaic, spot}, 100},
      {"over an earlier stroke", {strokeUnder, mosaic}, 200},
      // A smart removal fills its hole from the captured pixels the same way.
      {"removal after the spotlight", {spot, removal}, 200},
      {"removal before the spotlight", {removal, spot}, 100},
  };
  for (const Case& c : cases) {
    QImage image(100, 100, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(200, 200, 200));
    renderAnnotationsIntoImage(image, snapshotOf(c.items), {0, 0}, 1, 1);
    // Inside both boxes: image rows 24..56 from the top, columns 44..76.
    for (const QPoint p : {QPoint(50, 30), QPoint(70, 50), QPoint(60, 40)}) {
      const QColor shown = image.pixelColor(p);
      EXPECT_NEAR(shown.red(), c.grey, 2) << c.name << " at " << p.x() << "," << p.y();
      EXPECT_NEAR(shown.blue(), c.grey, 2) << c.name << " at " << p.x() << "," << p.y();
    }
  }
}

TEST(RendererOutput, SmartRemovalFillsFlatBackgroundAndReportsFailures) {
  QImage image = whiteImage(100, 100);
  image.fill(QColor(30, 120, 60));
  QPainter(&image).fillRect(QRect(45, 45, 10, 10), Qt::black);
  const AnnotationItem removal = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{46, 46}, {54, 54}})}});
  const RenderReport report = renderAnnotationsIntoImage(image, snapshotOf({removal}), {0, 0}, 1, 1);
  EXPECT_TRUE(report.messages.isEmpty());
  EXPECT_EQ(image.pixelColor(50, 50), QColor(30, 120, 60));

  QImage small = whiteImage(20, 20);
  const AnnotationItem everything = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{0, 0}, {20, 20}})}});
  const RenderReport failed = renderAnnotationsIntoImage(small, snapshotOf({everything}), {0, 0}, 1, 1);
  ASSERT_EQ(failed.messages.size(), 1);
  EXPECT_EQ(failed.messages[0], QStringLiteral("智能擦除失败：缺少有效周边像素"));
  EXPECT_EQ(failed.logLines.size(), 1);

  QImage large = whiteImage(700, 600);
  const AnnotationItem huge = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{54, 54}, {646, 546}})}});
  const RenderReport too_large = renderAnnotationsIntoImage(large, snapshotOf({huge}, QRectF(0, 0, 700, 600)), {0, 0}, 1, 1);
  ASSERT_EQ(too_large.messages.size(), 1);
  EXPECT_EQ(too_large.messages[0], QStringLiteral("智能擦除失败：遮罩区域过大"));
}

// A box over real anti-aliased text on a white page whose grey edge touches
// the box: the box shows the page, with no grey pulled in and no text left.
TEST(RendererOutput, SmartRemovalOverTextBesideAGreyEdgeShowsThePage) {
  QImage image = whiteImage(200, 120);
  {
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 40, 120), QColor(200, 200, 200));
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawText(QPointF(46, 50), QStringLiteral("Quick brown fox jumps over it"));
    p.drawText(QPointF(46, 68), QStringLiteral("Lazy dogs sleep in the sun all day"));
  }
  // Grown by 4 and flipped, the item covers image columns 40..79 and rows 36..75.
  const AnnotationItem removal = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{44, 48}, {76, 80}})}});
  const RenderReport report = renderAnnotationsIntoImage(image, snapshotOf({removal}, QRectF(0, 0, 200, 120)), {0, 0}, 1, 1);
  EXPECT_TRUE(report.messages.isEmpty());
  int wrong = 0;
  for (int y = 36; y < 76; ++y) {
    for (int x = 40; x < 80; ++x) {
      if (image.pixelColor(x, y) != QColor(Qt::white) && wrong++ < 3)
        ADD_FAILURE() << "at " << x << "," << y << " " << image.pixelColor(x, y).name().toStdString();
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(image.pixelColor(39, 50), QColor(200, 200, 200));  // the edge itself stays
}

TEST(RendererOutput, PatternMosaicCoversItsBoxAndPatternSixDrawsNothing) {
  QImage image = whiteImage(100, 100);
  AnnotationItem pattern = storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{10, 10}, {50, 50}})},
                         {"mosaicPattern", 2}, {"mosaicColorMask", 256}, {"mosaicSeed", 3}});
  renderAnnotationsIntoImage(image, snapshotOf({pattern}), {0, 0}, 1, 1);
  int non_white = 0;
  for (int y = 52; y < 88; y += 4)
    for (int x = 12; x < 48; x += 4) non_white += isWhite(at(image, x, y)) ? 0 : 1;
  EXPECT_GT(non_white, 0);               // the blue ground shows between white squares
  EXPECT_TRUE(isWhite(at(image, 70, 30)));
  QImage none = whiteImage(100, 100);
  pattern = withStored(pattern, "mosaicPattern", 6);
  renderAnnotationsIntoImage(none, snapshotOf({pattern}), {0, 0}, 1, 1);
  EXPECT_TRUE(isWhite(at(none, 30, 70)));
}

TEST(RendererOutput, BadgeColoursAndShapes) {
  EXPECT_EQ(badgeNumberColor(0xFFFF2E1Fu, 0), QColor(Qt::white));
  EXPECT_NE(badgeNumberColor(0xFFFFFF00u, 0), QColor(Qt::white));
  EXPECT_EQ(badgeNumberColor(0xFFFFFF00u, 4), QColor(255, 255, 0));  // outlined: item colour
  EXPECT_EQ(badgeNumberColor(0xFFFFFF00u, 8), QColor(255, 255, 0));
  EXPECT_DOUBLE_EQ(badgeLineWidth(10, 10), 1.5);
  EXPECT_DOUBLE_EQ(badgeLineWidth(60, 60), 4);

  QImage image = whiteImage(100, 100);
  const AnnotationItem circle = storedItem(QVariantMap{{"tool", "badge"}, {"center", pointDictionary({25, 75})}, {"width", 30.0},
                              {"height", 30.0}, {"fontSize", 15.0}, {"badgeShape", 0}});
  AnnotationItem square = circle;
  square = withStored(square, "center", pointDictionary({75, 25}));
  square = withStored(square, "badgeShape", 12);  // out of range draws as a filled rounded square
  renderAnnotationsIntoImage(image, snapshotOf({circle, square}), {0, 0}, 1, 1);
  EXPECT_TRUE(isRed(at(image, 12, 25)));     // inside the circle, left of the digit
  EXPECT_TRUE(isWhite(at(image, 12, 12)));   // outside the circle's corner
  EXPECT_TRUE(isRed(at(image, 62, 62)));     // the square fills its corner area
}

TEST(RendererOutput, TextStartsAtTheTopLeftOfItsBoxAndStickersKeepTheirOrientation) {
  QImage image = whiteImage(200, 100);
  const AnnotationItem text = storedItem(QVariantMap{{"tool", "text"}, {"text", "MMMM"}, {"center", pointDictionary({50, 50})},
                            {"width", 80.0}, {"height", 80.0}, {"fontSize", 20.0},
                            {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
  QImage sticker_image(10, 10, QImage::Format_ARGB32_Premultiplied);
  sticker_image.fill(Qt::blue);
  QPainter(&sticker_image).fillRect(0, 0, 10, 5, Qt::green);  // green top half
  const AnnotationItem sticker = storedItem(QVariantMap{{"tool", "sticker"}, {"stickerImage", sticker_image}, {"center", pointDictionary({150, 50})},
                               {"width", 40.0}, {"height", 40.0}, {"opacity", 0.1}});
  renderAnnotationsIntoImage(image, snapshotOf({text, sticker}, QRectF(0, 0, 200, 100)), {0, 0}, 1, 1);
  int top_ink = 0, bottom_ink = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 90; ++x) (at(image, x, y).red() < 128 ? (y < 40 ? top_ink : bottom_ink) : top_ink) += 0;
  for (int x = 10; x < 90; ++x) {
    for (int y = 14; y < 30; ++y) top_ink += at(image, x, y).red() < 128;
    for (int y = 60; y < 90; ++y) bottom_ink += at(image, x, y).red() < 128;
  }
  EXPECT_GT(top_ink, 20);
  EXPECT_EQ(bottom_ink, 0);
  // Sticker at opacity 0.3: green on the top half, blue on the bottom half.
  const QColor top = at(image, 150, 40), bottom = at(image, 150, 60);
  EXPECT_LT(top.red(), 200);
  EXPECT_GT(top.green(), top.blue());
  EXPECT_GT(bottom.blue(), bottom.green());
  EXPECT_NEAR(bottom.red(), 178, 3);
}

TEST(RendererWatermark, TextPlacementAndOpacity) {
  QImage image(200, 100, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::black);
  RenderSnapshot snapshot = snapshotOf({}, QRectF(0, 0, 200, 100));
  vex::annotation::VexmoraWatermarkPreset preset;
  preset.opacity = 1.5;  // out of range: 0.35
  snapshot.watermark = {true, {preset}, 0, 1.0, QRectF(0, 0, 200, 100), {}};
  renderAnnotationsIntoImage(image, snapshot, {0, 0}, 1, 1);
  int bottom_right = 0, elsewhere = 0, brightest = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const int v = image.pixelColor(x, y).red();
      brightest = std::max(brightest, v);
      if (v > 30) (x > 100 && y > 60 ? bottom_right : elsewhere)++;
    }
  EXPECT_GT(bottom_right, 10);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_NEAR(brightest, 89, 4);  // white at 0.35
}

TEST(RendererWatermark, LayoutOfCellsTilesAndImageSize) {
  EXPECT_EQ(effectiveWatermarkPositions(0), 256u);
  EXPECT_EQ(effectiveWatermarkPositions(512), 256u);
  EXPECT_EQ(effectiveWatermarkPositions(0x10000 | 16), 16u);
  const auto corner = layoutWatermarkBoxes(1, 200, 100, 40, 10, 1, false);
  ASSERT_EQ(corner.origins.size(), 1);
  EXPECT_EQ(corner.origins[0], QPointF(16, 100 - 16 - 10));  // top left, y up
  const auto centre = layoutWatermarkBoxes(16, 200, 100, 40, 10, 1, false);
  EXPECT_EQ(centre.origins[0], QPointF(80, 45));
  const auto tiled = layoutWatermarkBoxes(511, 100000, 100000, 1, 1, 0.1, false);
  EXPECT_EQ(tiled.origins.size(), 300);
  // An image at scale 4 on a 100 x 60 selection is 0.42 x 60 = 25.2 square.
  QImage image(100, 60, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::black);
  QImage logo(8, 8, QImage::Format_ARGB32_Premultiplied);
  logo.fill(Qt::white);
  vex::annotation::VexmoraWatermarkPreset preset;
  preset.kind = 1;
  preset.opacity = 1.0;
  preset.positions = 64;  // bottom left
  RenderSnapshot snapshot = snapshotOf({}, QRectF(0, 0, 100, 60));
  snapshot.watermark = {true, {preset}, 5, 4.0, QRectF(0, 0, 100, 60), {{preset.identifier, logo}}};
  renderAnnotationsIntoImage(image, snapshot, {0, 0}, 1, 1);
  EXPECT_EQ(image.pixelColor(17, 60 - 17).red(), 255);
  EXPECT_EQ(image.pixelColor(40, 60 - 17).red(), 255);   // 16 + 25.2 = 41.2
  EXPECT_EQ(image.pixelColor(43, 60 - 17).red(), 0);
  EXPECT_EQ(image.pixelColor(17, 60 - 43).red(), 0);
}

TEST(RendererScreen, ChromeOnlyOnScreenAndNothingWithoutClip) {
  const AnnotationItem a = storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({20, 50})}, {"end", pointDictionary({80, 50})},
                         {"strokeWidth", 2.0}});
  RenderSnapshot snapshot = snapshotOf({a});
  snapshot.chrome.selectedArrowIndex = 0;
  QImage output = whiteImage(100, 100);
  renderAnnotationsIntoImage(output, snapshot, {0, 0}, 1, 1);
  EXPECT_TRUE(isRed(at(output, 20, 50)));  // the round tail cap, no handle

  QImage screen = whiteImage(100, 100);
  {
    QPainter p(&screen);
    beginYUpPainting(p, 100);
    VectorPath clip;
    clip.moveTo({0, 0}); clip.lineTo({100, 0}); clip.lineTo({100, 100}); clip.lineTo({0, 100}); clip.closeSubpath();
    drawAnnotationPreview(p, {0, 0}, snapshot, clip);
  }
  EXPECT_TRUE(isWhite(at(screen, 20, 50)));  // the handle's white fill covers the tail
  EXPECT_GT(at(screen, 20 - 6, 50).blue(), 200);

  QImage nothing = whiteImage(100, 100);
  {
    QPainter p(&nothing);
    beginYUpPainting(p, 100);
    drawAnnotationPreview(p, {0, 0}, snapshot, std::nullopt);
  }
  EXPECT_TRUE(isWhite(at(nothing, 50, 50)));
}

TEST(RendererScreen, ScreenMosaicShowsPreviewImageInsideTheItemOnly) {
  const AnnotationItem mosaic = storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{10, 10}, {40, 40}})}});
  RenderSnapshot snapshot = snapshotOf({mosaic});
  snapshot.previews.mosaicPreviewImage = QImage(100, 100, QImage::Format_RGBA8888_Premultiplied);
  snapshot.previews.mosaicPreviewImage.fill(Qt::green);
  QPainter(&snapshot.previews.mosaicPreviewImage).fillRect(0, 0, 100, 50, Qt::blue);  // top half blue
  snapshot.previews.mosaicPreviewSelectionRect = QRectF(0, 0, 100, 100);
  QImage screen = whiteImage(100, 100);
  {
    QPainter p(&screen);
    beginYUpPainting(p, 100);
    VectorPath clip;
    clip.moveTo({0, 0}); clip.lineTo({100, 0}); clip.lineTo({100, 100}); clip.lineTo({0, 100}); clip.closeSubpath();
    drawAnnotationPreview(p, {0, 0}, snapshot, clip);
  }
  EXPECT_EQ(at(screen, 25, 75), QColor(Qt::green));  // item y 25 = the preview's lower half
  EXPECT_TRUE(isWhite(at(screen, 70, 75)));
}

TEST(ShapePrimitivesTest, NumbersOfArrowsDashesAndChevrons) {
  const auto head_only = arrowGeometry({0, 0}, {5, 0}, {10, 0}, 8);
  ASSERT_TRUE(head_only);
  EXPECT_FALSE(head_only->hasShaft);
  EXPECT_NEAR(head_only->headHeight, 10, 1e-6);
  EXPECT_FALSE(arrowGeometry({3, 3}, {3, 3}, {3, 3}, 2));
  const auto straight = arrowGeometry({0, 0}, {50, 0}, {100, 0}, 4);
  EXPECT_NEAR(straight->length, 100, 1e-9);
  EXPECT_NEAR(straight->control.y(), 0, 1e-9);
  EXPECT_NEAR(straight->shaftEnd, (100 - 0.8660254 * 15) / 100, 1e-9);
  const auto bent = arrowGeometry({0, 0}, {50, 30}, {100, 0}, 4);
  EXPECT_NEAR(bent->control.y(), 60, 1e-9);  // the curve passes through the anchor at its middle

  const auto dashed = frameStyleDashPattern(1, 4 * 2);
  EXPECT_DOUBLE_EQ(dashed[0], 17.6);
  EXPECT_DOUBLE_EQ(dashed[1], 12);
  EXPECT_EQ(lineStyleDashPattern(1, 1), (std::vector<double>{2.5 > 2 ? 2.5 : 2, 2}));
  EXPECT_EQ(lineStyleDashPattern(0, 5), std::vector<double>{});
  EXPECT_EQ(chevronCentres(30, 15), std::vector<double>{15});
  EXPECT_EQ(chevronCentres(100, 10).size(), 7u);  // c = floor(90 / 13.5) = 6 -> 7 chevrons

  const VectorPath rounded = roundedRectPathWithRadii({50, 0, 0, 0}, QRectF(0, 0, 10, 80), 1, 1);
  const auto bounds = rounded.controlPointBounds();
  EXPECT_EQ(bounds->maxX, 10);
  // Radius 50 on a 10-wide rectangle is capped at 5: the path starts at the left edge's middle.
  EXPECT_EQ(rounded.elements()[0].points[0], (PathPoint{0, 40}));
  EXPECT_EQ(rounded.elements()[1].points[0], (PathPoint{0, 5}));
}

TEST(ShapePrimitivesTest, DegenerateShapesDrawNothing) {
  QImage image = whiteImage(50, 50);
  QPainter p(&image);
  const RenderMapping m;
  drawFrame(p, m, {10, 10}, {11, 40}, {0, 0, 0, 0}, 3, 0, Qt::red);
  drawEllipse(p, m, {10, 10}, {40, 40}, 0, 0, Qt::red);
  drawBrushPoints(p, m, {{10, 10}}, 3, Qt::red);
  drawLinePoints(p, m, {{10, 10}}, {}, 3, 0, Qt::red);
  p.end();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_TRUE(isWhite(at(image, x, y)));
}

TEST(RendererScreen, CachedPatternMosaicMatchesDirectDrawing) {
  const AnnotationItem pattern = storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{10, 10}, {70, 50}})},
                               {"mosaicPattern", 3}, {"mosaicColorMask", 0x1FF}, {"mosaicSeed", 11}});
  QImage direct = whiteImage(100, 100), cached = whiteImage(100, 100), again = whiteImage(100, 100);
  PatternMosaicCache cache;
  for (auto [image, cachePointer] : {std::pair{&direct, (PatternMosaicCache*)nullptr}, std::pair{&cached, &cache},
                                     std::pair{&again, &cache}}) {
    QPainter p(image);
    beginYUpPainting(p, 100);
    drawPatternMosaicItem(p, RenderMapping{}, pattern, cachePointer);
  }
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QColor a = direct.pixelColor(x, y), b = cached.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 || std::abs(a.blue() - b.blue()) > 2) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(cached, again);
  EXPECT_TRUE(isWhite(at(direct, 80, 80)));
}

TEST(RendererOutput, WorkerThreadRendersTheSameFromItsOwnSnapshot) {
  // A GIF export renders frames on a worker from a frozen copy of the state.
  RenderSnapshot snapshot = snapshotOf({frame({10, 10}, {60, 40}, 3),
                                        storedItem(QVariantMap{{"tool", "text"}, {"text", "GIF"}, {"center", pointDictionary({50, 70})},
                                         {"width", 60.0}, {"height", 30.0}, {"fontSize", 14.0}})});
  vex::annotation::VexmoraWatermarkPreset preset;
  snapshot.watermark = {true, {preset}, 0, 1.5, QRectF(0, 0, 100, 100), {}};
  QImage on_main = whiteImage(100, 100);
  renderAnnotationsIntoImage(on_main, snapshot, {0, 0}, 1, 1);
  QImage on_worker = whiteImage(100, 100);
  std::thread worker([&, frozen = snapshot] { renderAnnotationsIntoImage(on_worker, frozen, {0, 0}, 1, 1); });
  worker.join();
  EXPECT_EQ(on_main, on_worker);
}

TEST(TextFontsTest, MeasuringAndGeometryHelpers) {
  // An empty text measures as one line (its height follows the font's line spacing).
  const QSizeF empty = measureTextBlock(QString(), "", false, false, 18);
  EXPECT_EQ(empty.width(), 48);
  EXPECT_GE(empty.height(), 28);
  EXPECT_EQ(empty.height(), measureTextBlock("a", "", false, false, 18).height());
  EXPECT_EQ(measureTextBlock(QString(), "", false, false, 8), QSizeF(48, 28));
  const QSizeF one = measureTextBlock("Wide enough text here", "", false, false, 18);
  const QSizeF two = measureTextBlock("Wide enough text here\n", "", false, false, 18);
  EXPECT_GT(one.width(), 48);
  EXPECT_EQ(one.width(), two.width());
  EXPECT_GT(two.height(), one.height());  // a trailing line feed counts one more line
  const QFont fallback = fontForTextAnnotation("No Such Family 12345", true, false, 20);
  EXPECT_TRUE(fontHasTraits(&fallback, 2));
  EXPECT_FALSE(fontHasTraits(nullptr, 3));
  EXPECT_FALSE(storedItem(QVariantMap{{"tool", "text"}, {"fontFamily", 12}}).box()->fontFamily.has_value());
  const AnnotationItem item = storedItem(QVariantMap{{"center", pointDictionary({10, 20})}, {"width", 30.0},
                                                     {"height", 40.0}, {"rotationRadians", 0.3}, {"fontSize", 15.0}});
  const TextBox box = textBoxGeometry(item);
  EXPECT_EQ(box.centerY, -20);
  EXPECT_EQ(box.rotation, -0.3);
  AnnotationItem restored = item;
  storeTextBoxGeometry(box, restored);
  EXPECT_EQ(stored(restored), stored(item));
  const TextBox square{0, 0, 20, 10, 0, 12};
  EXPECT_EQ(textHandleOffset(square, 1), QPointF(-10, -5));
  EXPECT_EQ(textHandleOffset(square, 6), QPointF(10, 5));
  EXPECT_EQ(textHandleOffset(square, 9), QPointF(0, 0));
}

namespace {

int differingPixels(const QImage& a, const QImage& b);

// Dark pixels of a black-on-white rendering inside rows [top, bottom) and columns [left, right).
int inkIn(const QImage& image, int left, int top, int right, int bottom) {
  int ink = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
    for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) ink += image.pixelColor(x, y).red() < 128;
  return ink;
}

// Slope of the ink's centre line, as x moved per row going up (a shear of s leans s to the right).
double inkLean(const QImage& image) {
  std::vector<std::pair<double, double>> centres;  // (row, centre x)
  for (int y = 0; y < image.height(); ++y) {
    double weight = 0, sum = 0;
    for (int x = 0; x < image.width(); ++x) {
      const double dark = 1.0 - image.pixelColor(x, y).redF();
      if (dark > 0.02) {
        weight += dark;
        sum += dark * x;
      }
    }
    if (weight > 3) centres.push_back({double(y), sum / weight});
  }
  if (centres.size() < 20) return std::nan("");
  // Leave the ends out: antialiased top and bottom edges pull the centre.
  const size_t trim = centres.size() / 8;
  double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
  for (size_t i = trim; i + trim < centres.size(); ++i) {
    const auto [row, x] = centres[i];
    n += 1, sy += row, sx += x, syy += row * row, sxy += row * x;
  }
  return -(n * sxy - sy * sx) / (n * syy - sy * sy);
}

QImage renderText(const AnnotationItem& text, int w, int h) {
  QImage image = whiteImage(w, h);
  renderAnnotationsIntoImage(image, snapshotOf({text}, QRectF(0, 0, w, h)), {0, 0}, 1, 1);
  return image;
}

}  // namespace

TEST(RendererOutput, TextLineFeedsStartNewLinesWhereTheBoxWasMeasured) {
  // "a\nb" fits on one line of its box: only the line feed puts "b" below "a".
  const double size = 20;
  const QSizeF box = measureTextBlock("a\nb", "", false, false, size);
  const QFontMetricsF metrics(fontForTextAnnotation("", false, false, size), const_cast<QPaintDevice*>(referenceTextDevice()));
  const double spacing = metrics.lineSpacing();
  ASSERT_NEAR(box.height(), std::ceil(2 * spacing + 8), 1e-9);
  const AnnotationItem text = storedItem(QVariantMap{{"tool", "text"}, {"text", "a\nb"}, {"center", pointDictionary({100, 100})},
                            {"width", box.width()}, {"height", box.height()}, {"fontSize", size},
                            {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
  const QImage image = renderText(text, 200, 200);
  const int left = static_cast<int>(100 - box.width() / 2 + 6);
  const int top = static_cast<int>(std::round(100 - box.height() / 2 + 4));
  const int firstEnd = static_cast<int>(top + spacing), secondEnd = static_cast<int>(top + 2 * spacing);
  const int aRight = left + static_cast<int>(std::ceil(metrics.horizontalAdvance("a"))) + 1;
  struct Band {
    const char* what;
    int left, top, right, bottom;
    bool inked;
  } const bands[] = {
      {"a on the first line", left, top, aRight, firstEnd, true},
      {"nothing after a on the first line", aRight, top, 200, firstEnd, false},
      {"b on the second line", left, firstEnd, aRight + 2, secondEnd, true},
      {"nothing below the measured box", 0, secondEnd + 4, 200, 200, false},
  };
  for (const Band& band : bands) {
    const int ink = inkIn(image, band.left, band.top, band.right, band.bottom);
    EXPECT_EQ(ink > 5, band.inked) << band.what << ": " << ink << " dark pixels";
  }
}

namespace {

// A text item of the measured box, drawn at `scale` into a device of pixel
// ratio `ratio` as the screen and the copy draw it; and the same lines drawn
// one by one, unwrapped, at the places the box gives them: the reference a
// whole text must match.
struct DrawnText {
  QImage drawn, reference;
  int ink = 0;
};

DrawnText drawTextAndReference(const QString& text, bool bold, bool italic, double scale, double ratio,
                               double widthLimit = std::numeric_limits<double>::infinity()) {
  const double size = 24;
  const QSizeF box = measureTextBlock(text, "", bold, italic, size, widthLimit);
  const AnnotationItem item = storedItem(QVariantMap{{"tool", "text"}, {"text", text}, {"center", pointDictionary({200, 120})},
                                                     {"width", box.width()}, {"height", box.height()}, {"fontSize", size},
                                                     {"bold", bold}, {"italic", italic},
                                                     {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
  const QSize logical(int(400 * scale), int(240 * scale));
  const auto blank = [&] {
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
  };
  DrawnText out{blank(), blank()};
  {
    QPainter p(&out.drawn);
    beginYUpPainting(p, logical.height());
    drawTextAnnotation(p, RenderMapping{{0, 0}, scale, scale}, item, {});
  }
  QPainter p(&out.reference);
  const TextAnnotationFont resolved = resolveTextAnnotationFont("", bold, italic, size * scale);
  const QFont font = fontForDevice(resolved.font, &out.reference);
  const QFontMetricsF metrics(font, &out.reference);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const QPointF topLeft(200 * scale - box.width() * scale / 2 + 6, logical.height() - 120 * scale - box.height() * scale / 2 + 4);
  // The box's lines: its paragraphs, wrapped where the box was measured narrower.
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n')))
    for (const WrappedLine& line : textBoxLines(paragraph, "", bold, italic, size, box.width()))
      lines << paragraph.mid(line.start, line.length);
  for (int i = 0; i < lines.size(); ++i) {
    // A line's baseline lies its ascent below its top: that of the tallest
    // font in it (Chinese characters come from another font than Latin ones).
    QTextLayout measure(lines[i], font, &out.reference);
    measure.beginLayout();
    QTextLine line = measure.createLine();
    line.setLineWidth(1e6);
    const double ascent = line.ascent();
    measure.endLayout();
    const QPointF baseline = topLeft + QPointF(0, i * metrics.lineSpacing() + ascent);
    p.save();
    p.translate(baseline);
    p.setTransform(QTransform(1, 0, -resolved.shear, 1, 0, 0), true);
    p.drawText(QPointF(0, 0), lines[i]);
    p.restore();
  }
  for (int y = 0; y < out.reference.height(); ++y)
    for (int x = 0; x < out.reference.width(); ++x) out.ink += out.reference.pixelColor(x, y).red() < 128;
  return out;
}

}  // namespace

TEST(RendererOutput, MeasuredTextIsDrawnWholeOnItsOwnLinesAtEveryScale) {
  // Wide capitals, whose last glyph overhangs its advance, once lost every
  // word after the first: the line breaker took the measured width as one
  // pixel short. Scale 2 is the copy at twice the pixels, ratio 2 the screen
  // at twice the pixels; a half is a small preview.
  struct Case {
    const char* what;
    QString text;
    bool bold = false, italic = false;
  } const cases[] = {
      {"two words of wide capitals", "ALPHA BETA"},
      {"two other words", "HELLO AUDIT"},
      {"three words", "CLOUD MARKET AVA"},
      {"one long word", "WAVYVAULTAVATAR"},
      {"Chinese and English", QString::fromUtf8("直接复制测试 copy now")},
      {"a line break", "ALPHA BETA\nTAV WAY"},
      {"bold", "ALPHA BETA", true},
      {"italic", "ALPHA BETA", false, true},
  };
  for (const Case& c : cases)
    for (const double scale : {1.0, 2.0, 0.5})
      for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale) + ", pixel ratio " + std::to_string(ratio));
        const DrawnText t = drawTextAndReference(c.text, c.bold, c.italic, scale, ratio);
        ASSERT_GT(t.ink, 20);
        // A word wrapped away or cut off moves its whole ink: far more than the edges' shading.
        EXPECT_LT(differingPixels(t.drawn, t.reference), t.ink / 20);
      }
}

TEST(RendererOutput, ATextMeasuredWithinAWidthIsDrawnWholeOnItsWrappedLinesAtEveryScale) {
  // A text wrapped where it would pass the selection's edge: its box is no
  // wider than the room it had, and the screen and the copy draw the lines
  // the box was measured with, every one whole.
  struct Case {
    const char* what;
    QString text;
    double limit;
    bool bold = false;
  } const cases[] = {
      {"a sentence of fifteen words",
       "Every typed word stays inside the picture when a sentence runs past the right edge today", 220},
      {"wide capitals near the edge", "ALPHA BETA WAVY", 130},
      {"a word wider than the room", "WAVYVAULTAVATAR", 120},
      {"Chinese", QString::fromUtf8("直接复制测试直接复制测试"), 130},
      {"Chinese and English", QString::fromUtf8("直接复制测试 copy now 复制"), 150},
      {"bold, two paragraphs", "ALPHA BETA TAV\nWAY AUDIT", 140, true},
  };
  for (const Case& c : cases) {
    const QSizeF box = measureTextBlock(c.text, "", c.bold, false, 24, c.limit);
    EXPECT_LE(box.width(), c.limit) << c.what;
    EXPECT_GT(box.height(), measureTextBlock(c.text, "", c.bold, false, 24).height()) << c.what << " is not wrapped";
    EXPECT_TRUE(textFitsItsBox(c.text, "", c.bold, false, 24, box.width(), box.height())) << c.what;
    for (const double scale : {1.0, 2.0})
      for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale) + ", pixel ratio " + std::to_string(ratio));
        const DrawnText t = drawTextAndReference(c.text, c.bold, false, scale, ratio, c.limit);
        ASSERT_GT(t.ink, 20);
        EXPECT_LT(differingPixels(t.drawn, t.reference), t.ink / 20);
      }
  }
}

TEST(RendererOutput, ATextLargerThanItsBoxWrapsAndIsCutAtTheBottom) {
  // A stored box too small for its text (a font this machine lacks): the
  // lines wrap at the frame and what does not fit below is left out.
  const QSizeF word = measureTextBlock("ALPHA", "", false, false, 24);
  EXPECT_FALSE(textFitsItsBox("ALPHA BETA", "", false, false, 24, word.width(), word.height()));
  EXPECT_TRUE(textFitsItsBox("ALPHA", "", false, false, 24, word.width(), word.height()));
  const AnnotationItem text = storedItem(QVariantMap{{"tool", "text"}, {"text", "ALPHA BETA"}, {"center", pointDictionary({100, 100})},
                                                     {"width", word.width()}, {"height", word.height()}, {"fontSize", 24.0},
                                                     {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
  const QImage image = renderText(text, 200, 200);
  const int left = static_cast<int>(100 - word.width() / 2), right = static_cast<int>(100 + word.width() / 2) + 2;
  EXPECT_GT(inkIn(image, left, 0, right, 200), 40) << "the first word";
  EXPECT_EQ(inkIn(image, right, 0, 200, 200), 0) << "nothing right of the box";
  EXPECT_EQ(inkIn(image, 0, static_cast<int>(100 + word.height() / 2) + 2, 200, 200), 0) << "nothing below the box";
}

TEST(RendererOutput, ItalicWithoutAnItalicFaceIsShearedByTheFixedAmount) {
  const QString upright = QStringLiteral("Noto Sans CJK SC");
  if (!QFontDatabase::hasFamily(upright)) {
    vex::test::noteCannotRunHere();
    GTEST_SKIP() << "needs the Noto Sans CJK SC family";
  }
  ASSERT_FALSE(familyHasItalicFace(upright));
  const TextAnnotationFont slanted = resolveTextAnnotationFont(upright, false, true, 20);
  EXPECT_EQ(slanted.shear, kSyntheticItalicShear);
  EXPECT_FALSE(slanted.font.italic());  // no engine slant on top of the shear
  EXPECT_EQ(resolveTextAnnotationFont(upright, false, false, 20).shear, 0);

  struct Case {
    bool italic;
    double lean;
  } const cases[] = {{false, 0.0}, {true, 0.23}};
  for (const Case& c : cases) {
    const QSizeF box = measureTextBlock("I", upright, false, c.italic, 200);
    const AnnotationItem text = storedItem(QVariantMap{{"tool", "text"}, {"text", "I"}, {"center", pointDictionary({200, 200})},
                              {"width", box.width() + 100}, {"height", box.height()}, {"fontSize", 200.0},
                              {"fontFamily", upright}, {"italic", c.italic},
                              {"color", QVariant::fromValue<quint64>(0xFF000000u)}});
    EXPECT_NEAR(inkLean(renderText(text, 400, 400)), c.lean, 0.008) << "italic " << c.italic;
  }

  // A family with an italic face of its own uses that face.
  for (const QString& family : QFontDatabase::families()) {
    if (!familyHasItalicFace(family)) continue;
    const TextAnnotationFont own = resolveTextAnnotationFont(family, false, true, 20);
    EXPECT_EQ(own.shear, 0) << family.toStdString();
    EXPECT_TRUE(own.font.italic()) << family.toStdString();
    break;
  }
}

namespace {

int differingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > 2 || std::abs(p.green() - q.green()) > 2 || std::abs(p.blue() - q.blue()) > 2)
        ++differing;
    }
  return differing;
}

// One screen redraw while a pattern box is dragged from `start` to `current`.
QImage dragFrame(QPointF start, QPointF current, std::shared_ptr<PatternMosaicCache> cache) {
  RenderSnapshot snapshot = snapshotOf({}, QRectF(0, 0, 200, 200));
  snapshot.patternCache = std::move(cache);
  snapshot.tools.activeTool = kToolMosaic;
  snapshot.tools.mosaicMode = 1;
  snapshot.tools.mosaicPattern = 4;
  snapshot.tools.mosaicColorMask = 0x1FF;
  snapshot.tools.currentMosaicSeed = 9;
  snapshot.live.isAnnotating = true;
  snapshot.live.annotationStartPoint = start;
  snapshot.live.annotationCurrentPoint = current;
  QImage screen = whiteImage(200, 200);
  QPainter p(&screen);
  beginYUpPainting(p, 200);
  VectorPath clip;
  clip.moveTo({0, 0}); clip.lineTo({200, 0}); clip.lineTo({200, 200}); clip.lineTo({0, 200}); clip.closeSubpath();
  drawAnnotationPreview(p, {0, 0}, snapshot, clip);
  return screen;
}

}  // namespace

TEST(RendererScreen, DraggedPatternBoxIsRedrawnFromItsCacheWhileItsGridHolds) {
  auto cache = std::make_shared<PatternMosaicCache>();
  struct Frame {
    QPointF current;
    quint64 paintingsAfter;  // a new grid paints once more
  } const frames[] = {
      {{121, 91}, 1},
      {{123, 92}, 1},   // same columns and rows: the painted cells are reused
      {{124, 93}, 1},
      {{170, 140}, 2},  // more columns and rows: painted anew
  };
  for (const Frame& f : frames) {
    const QImage cached = dragFrame({20, 30}, f.current, cache);
    EXPECT_EQ(cache->insertCount(), f.paintingsAfter) << f.current.x();
    EXPECT_EQ(differingPixels(cached, dragFrame({20, 30}, f.current, nullptr)), 0) << f.current.x();
  }
  EXPECT_EQ(cache->entryCount(), 1);  // the item's earlier grid is not kept
}

TEST(RendererScreen, PatternMosaicMovedByWholePixelsReusesItsPaintedCells) {
  PatternMosaicCache cache;
  const auto box = [](QPointF origin, int seed) {
    return storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({origin, origin + QPointF(60, 40)})},
                          {"mosaicPattern", 5}, {"mosaicColorMask", 0x1FF}, {"mosaicSeed", seed}});
  };
  struct Case {
    QPointF origin;
    int seed;
    quint64 paintingsAfter;
  } const cases[] = {
      {{10, 10}, 11, 1},
      {{13, 27}, 11, 1},    // moved by whole pixels: the same painting
      {{30.5, 12}, 11, 2},  // half a pixel: painted for its own phase
      {{13, 27}, 12, 3},    // another item
  };
  for (const Case& c : cases) {
    QImage cached = whiteImage(100, 100), direct = whiteImage(100, 100);
    for (auto [image, cachePointer] : {std::pair{&cached, &cache}, std::pair{&direct, (PatternMosaicCache*)nullptr}}) {
      QPainter p(image);
      beginYUpPainting(p, 100);
      drawPatternMosaicItem(p, RenderMapping{}, box(c.origin, c.seed), cachePointer);
    }
    EXPECT_EQ(differingPixels(cached, direct), 0) << c.origin.x();
    EXPECT_EQ(cache.insertCount(), c.paintingsAfter) << c.origin.x();
  }
  EXPECT_EQ(cache.entryCount(), 2);  // one painting per item
}

TEST(RendererScreen, SpotlightRedrawsDrawTheMaskDirectlyAndReuseTheBorderLayer) {
  auto layer = std::make_shared<SpotlightBorderLayer>();
  const uchar* borderPixels = nullptr;
  // The spotlight moves between redraws: nothing of the earlier place may stay.
  for (QPointF start : {QPointF(20, 20), QPointF(50, 30), QPointF(10, 60)}) {
    const AnnotationItem spot = storedItem(QVariantMap{{"tool", "spotlightRect"}, {"start", pointDictionary(start)},
                              {"end", pointDictionary(start + QPointF(30, 25))}, {"strokeWidth", 3.0},
                              {"cornerRadius", 4.0}, {"opacity", 0.6}});
    QImage kept = whiteImage(120, 120), fresh = whiteImage(120, 120);
    for (auto [image, shared] : {std::pair{&kept, layer}, std::pair{&fresh, std::shared_ptr<SpotlightBorderLayer>()}}) {
      RenderSnapshot snapshot = snapshotOf({spot}, QRectF(0, 0, 120, 120));
      snapshot.spotlightBorderLayer = shared;
      QPainter p(image);
      beginYUpPainting(p, 120);
      VectorPath clip;
      clip.moveTo({0, 0}); clip.lineTo({120, 0}); clip.lineTo({120, 120}); clip.lineTo({0, 120}); clip.closeSubpath();
      drawAnnotationPreview(p, {0, 0}, snapshot, clip);
    }
    EXPECT_EQ(differingPixels(kept, fresh), 0) << start.x();
    // Darkened at 0.6 outside, untouched inside the hole (item y up, image rows down).
    const QPoint inside(static_cast<int>(start.x() + 15), static_cast<int>(120 - start.y() - 12));
    EXPECT_TRUE(isWhite(at(kept, inside.x(), inside.y()))) << start.x();
    EXPECT_NEAR(at(kept, 115, 3).red(), 102, 3) << start.x();
    if (!borderPixels) borderPixels = layer->border.constBits();
    EXPECT_EQ(layer->border.constBits(), borderPixels) << "the border layer is allocated once";
    ASSERT_EQ(layer->border.size(), QSize(120, 120));
    int left = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) left += qAlpha(reinterpret_cast<const QRgb*>(layer->border.constScanLine(y))[x]) != 0;
    EXPECT_EQ(left, 0) << "layer left dirty";
  }
}

TEST(RendererOutput, OutputReplaysTheSmartRemovalFillThePreviewComputed) {
  // The screen's preview applies removals to an RGBA copy of the selection;
  // the output draws in Qt's native order. Both see the same pixels.
  QImage selection(160, 120, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) selection.setPixelColor(x, y, QColor((x * 3 + y) & 0xFF, (x * y >> 3) & 0xFF, (y * 5) & 0xFF));
  const AnnotationItem removal = storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"}, {"points", pointList({{60, 50}, {80, 66}})}});
  auto results = std::make_shared<SmartRemovalResults>();
  QImage preview = selection.copy();
  RenderReport report;
  applySmartRemovalAnnotations(preview, RenderMapping{}, {removal}, &removal, &report, results.get());
  ASSERT_TRUE(report.messages.isEmpty());
  ASSERT_EQ(results->entryCount(), 1u);

  RenderSnapshot snapshot = snapshotOf({removal}, QRectF(0, 0, 160, 120));
  snapshot.smartRemovalResults = results;
  QImage output = selection.copy(), direct = selection.copy();
  renderAnnotationsIntoImage(output, snapshot, {0, 0}, 1, 1);
  EXPECT_EQ(results->replayCount(), 1u);
  snapshot.smartRemovalResults.reset();
  renderAnnotationsIntoImage(direct, snapshot, {0, 0}, 1, 1);
  EXPECT_EQ(output, direct);
  EXPECT_EQ(output.convertToFormat(QImage::Format_RGBA8888_Premultiplied), preview);
}

}  // namespace render_test

namespace render_test {

using namespace vex::annotation;

// The screen, the final image and the GIF frames take their snapshot from one
// builder; only the screen's snapshot carries chrome, the item being drawn and
// the corner read-out, and every target carries the picture of the watermark
// preset the renderer draws, also when the stored index is out of range.
TEST(EditSessionSnapshot, TargetsDifferOnlyInScreenChromeAndDrawTheSameWatermark) {
  const AnnotationItem arrow = storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({20, 30})},
                                                      {"end", pointDictionary({80, 30})}, {"strokeWidth", 2.0}});
  EditSession session;
  using Parts = EditSessionTestAccess;
  Parts::interaction(session).selection.select(SelectedItem::Arrow, 0);
  Parts::interaction(session).lineDraw = LineDraw::fresh(QPointF(10, 10));
  Parts::live(session).isAnnotating = true;
  Parts::cornerReadout(session) = CornerReadoutState{true, QStringLiteral("12"), QPointF(5, 5)};
  VexmoraWatermarkPreset text;
  text.positions = 1;  // top left, away from the pictures
  text.opacity = 1.0;
  VexmoraWatermarkPreset white, red;
  white.kind = red.kind = kWatermarkKindImage;
  white.identifier = QStringLiteral("white");
  red.identifier = QStringLiteral("red");
  white.positions = red.positions = 64;  // bottom left
  white.opacity = red.opacity = 1.0;
  Parts::watermark(session) = WatermarkSettingsState{true, 4.0, 0, {text, white, red}};

  struct Row {
    qint64 presetIndex;
    QString asked;  // the picture the builder asks for: the drawn preset's, when it is an image
    QColor bottomLeft;
  };
  const Row rows[] = {
      {-1, {}, Qt::black},                      // clamped to the text preset: no picture
      {0, {}, Qt::black},
      {1, QStringLiteral("white"), Qt::white},
      {2, QStringLiteral("red"), Qt::red},
      {9, QStringLiteral("red"), Qt::red},      // clamped to the last preset
  };
  for (const Row& row : rows) {
    for (const SnapshotTarget target : {SnapshotTarget::Screen, SnapshotTarget::Output}) {
      SCOPED_TRACE(testing::Message() << "index " << row.presetIndex << (target == SnapshotTarget::Screen ? " screen" : " output"));
      Parts::watermark(session).presetIndex = row.presetIndex;
      QStringList asked;
      SnapshotOptions options;
      options.target = target;
      options.selectedRect = QRectF(0, 0, 100, 60);
      options.captureMode = 3;
      options.backingScale = 2.0;
      options.watermarkImage = [&asked](const VexmoraWatermarkPreset& preset) {
        asked << preset.identifier;
        QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
        picture.fill(preset.identifier == QStringLiteral("red") ? Qt::red : Qt::white);
        return picture;
      };
      const RenderSnapshot snapshot = editSessionSnapshot({arrow}, ToolState{}, session, options);

      EXPECT_EQ(asked, row.asked.isEmpty() ? QStringList{} : QStringList{row.asked});
      EXPECT_EQ(snapshot.items.size(), 1);
      EXPECT_EQ(snapshot.selectedRect, options.selectedRect);
      EXPECT_EQ(snapshot.workingRect, options.selectedRect);
      EXPECT_EQ(snapshot.watermark.area, options.selectedRect);
      EXPECT_EQ(snapshot.captureMode, 3);
      EXPECT_EQ(snapshot.backingScale, 2.0);
      const bool screen = target == SnapshotTarget::Screen;
      EXPECT_EQ(snapshot.chrome.selectedArrowIndex, screen ? 0 : kNoIndex);
      EXPECT_EQ(snapshot.chrome.lineDrawing, screen);
      EXPECT_EQ(snapshot.live.isAnnotating, screen);
      EXPECT_EQ(snapshot.cornerReadout.visible, screen);

      RenderSnapshot watermarkOnly = snapshot;
      watermarkOnly.items.clear();
      QImage image(100, 60, QImage::Format_RGBA8888_Premultiplied);
      image.fill(Qt::black);
      renderAnnotationsIntoImage(image, watermarkOnly, {0, 0}, 1, 1);
      EXPECT_EQ(image.pixelColor(17, 60 - 17), row.bottomLeft);
    }
  }
}

}  // namespace render_test
