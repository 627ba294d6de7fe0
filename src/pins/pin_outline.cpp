/*
 * Turns a picture with fully transparent pixels into the window region it covers: the picture is
 * painted at window size, and the pixels whose alpha is not zero are gathered into rectangles. The
 * class keeps the last answer, keyed by the image's cache key and the layout, and calls the free
 * function when either differs. An empty optional means that no shape applies, which is not the
 * same as a region holding nothing.
 */
#include "pins/pin_outline.h"

#include "pins/model/pin_geometry.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace vex::pins {
namespace {

bool hasUncoveredPixels(const QImage& image) {
  if (!image.hasAlphaChannel()) return false;
  // One fixed 32-bit format lets the rows be read as QRgb whatever format the picture came in.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) == 0) return true;
  }
  return false;
}

// Runs of covered pixels, row by row, rows with the same runs joined: the
// banded rectangles a region is made of.
QRegion coveredRegion(const QImage& drawn) {
  std::vector<QRect> rects;
  std::vector<QRect> row, previousRow;
  size_t previousStart = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    row.clear();
    int start = -1;
    // x runs one past the last pixel so that a run touching the right edge is closed too: with
    // width 5 and pixels 2 to 4 covered, x = 5 emits left 2, width 3.
    for (int x = 0; x <= drawn.width(); ++x) {
      const bool covered = x < drawn.width() && qAlpha(pixels[x]) != 0;
      if (covered && start < 0) start = x;
      if (!covered && start >= 0) {
        row.emplace_back(start, y, x - start, 1);
        start = -1;
      }
    }
    const bool sameRuns = !row.empty() && row.size() == previousRow.size() &&
                          std::equal(row.begin(), row.end(), previousRow.begin(), [](const QRect& a, const QRect& b) {
                            return a.left() == b.left() && a.right() == b.right();
                          });
    if (sameRuns) {
      for (size_t i = previousStart; i < rects.size(); ++i) rects[i].setBottom(y);
    } else {
      // An empty row also lands here and adds nothing, so a gap ends the band and equal runs below
      // it start new rectangles.
      previousStart = rects.size();
      rects.insert(rects.end(), row.begin(), row.end());
    }
    previousRow = row;
  }
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

QRegion grown(const QRegion& region, int band) {
  if (band <= 0) return region;
  QRegion result = region;
  for (int dx : {-band, 0, band})
    for (int dy : {-band, 0, band})
      if (dx != 0 || dy != 0) result += region.translated(dx, dy);
  return result;
}

}  // namespace

std::optional<QRegion> pictureOutlineRegion(const QImage& image, const PinPictureLayout& layout) {
  if (image.isNull() || layout.window.isEmpty() || !hasUncoveredPixels(image)) return std::nullopt;
  QImage drawn(layout.window, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    // As the pin draws it: about the picture's centre, turned, then mirrored.
    QPainter p(&drawn);
    p.translate(layout.picture.center());
    p.rotate(layout.rotation);
    if (layout.mirrored) p.scale(-1, 1);
    QSizeF size = layout.picture.size();
    // layout.picture is measured after the turn, while drawImage works before it: a picture
    // filling 200x300 at 90 degrees is drawn as 300x200.
    if (isQuarterTurnRotation(layout.rotation)) size.transpose();
    p.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image);
  }
  return grown(coveredRegion(drawn), layout.band);
}

std::optional<QRegion> PinOutline::regionFor(const QImage& image, const PinPictureLayout& layout) {
  if (image.cacheKey() != imageKey_ || !shaped_) {
    imageKey_ = image.cacheKey();
    // Depends on the pixels alone, so a change of layout does not scan the picture again.
    shaped_ = hasUncoveredPixels(image);
    region_.reset();
    layout_ = {};
  }
  if (!*shaped_) return std::nullopt;
  if (!region_ || !(layout == layout_)) {
    region_ = pictureOutlineRegion(image, layout);
    layout_ = layout;
  }
  return region_;
}

}  // namespace vex::pins
