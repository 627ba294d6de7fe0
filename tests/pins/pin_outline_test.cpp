// The outline a shaped pin keeps: the window pixels its picture covers, as the
// pin draws the picture turned, mirrored and with the focus band.

#include "pins/pin_outline.h"

#include <gtest/gtest.h>

namespace vex::pins {

namespace pin_outline_test {
namespace {

// 20 x 10 with its left quarter transparent, as a shaped capture leaves the
// pixels outside its outline.
QImage leftQuarterCutAway() {
  QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(200, 30, 30));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, 0);
  return image;
}

// The same pixels, however the region's rectangles are cut.
bool samePixels(const std::optional<QRegion>& a, const QRegion& b) { return a && a->xored(b).isEmpty(); }

TEST(PinOutline, KeepsThePixelsThePictureCoversAsItIsDrawn) {
  struct Case {
    const char* name;
    PinPictureLayout layout;
    QRegion kept;
  } const cases[] = {
      {"as taken", {QSize(40, 30), QRectF(10, 10, 20, 10), 0, false, 0}, QRegion(15, 10, 15, 10)},
      {"mirrored", {QSize(40, 30), QRectF(10, 10, 20, 10), 0, true, 0}, QRegion(10, 10, 15, 10)},
      {"a quarter turn", {QSize(40, 30), QRectF(15, 5, 10, 20), 90, false, 0}, QRegion(15, 10, 10, 15)},
      {"with the focus band", {QSize(40, 30), QRectF(10, 10, 20, 10), 0, false, 2}, QRegion(13, 8, 19, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QRegion> kept = pictureOutlineRegion(leftQuarterCutAway(), c.layout);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(samePixels(kept, c.kept)) << kept->boundingRect().x() << "," << kept->boundingRect().y() << " "
                             << kept->boundingRect().width() << "x" << kept->boundingRect().height();
  }
}

TEST(PinOutline, APictureWithoutTransparentPixelsHasNoOutline) {
  QImage opaque(20, 10, QImage::Format_ARGB32_Premultiplied);
  opaque.fill(QColor(10, 20, 30));
  QImage withoutAlpha(20, 10, QImage::Format_RGB32);
  withoutAlpha.fill(QColor(10, 20, 30));
  const PinPictureLayout layout{QSize(40, 30), QRectF(10, 10, 20, 10), 0, false, 0};
  for (const QImage& image : {opaque, withoutAlpha}) EXPECT_FALSE(pictureOutlineRegion(image, layout));
  PinOutline outline;
  EXPECT_FALSE(outline.regionFor(opaque, layout));
}

// The cached outline follows the picture's layout and the picture itself.
TEST(PinOutline, TheCachedOutlineFollowsLayoutAndPicture) {
  PinOutline outline;
  const QImage shaped = leftQuarterCutAway();
  PinPictureLayout layout{QSize(40, 30), QRectF(10, 10, 20, 10), 0, false, 0};
  EXPECT_TRUE(samePixels(outline.regionFor(shaped, layout), QRegion(15, 10, 15, 10)));
  layout.mirrored = true;
  EXPECT_TRUE(samePixels(outline.regionFor(shaped, layout), QRegion(10, 10, 15, 10)));
  QImage filled = shaped;
  filled.fill(QColor(1, 2, 3));
  EXPECT_FALSE(outline.regionFor(filled, layout));
}

}  // namespace
}  // namespace pin_outline_test

}  // namespace vex::pins
