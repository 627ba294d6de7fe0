/*
 * Turns a scroll position over a long image into the part of the image to paint. Pixels per point
 * give the document's size in points, offsets are clamped against that size, and the clamped
 * offset becomes a unit-square rectangle and then a pixel rectangle. The functions keep no state,
 * so clamping and the contents rectangle agree only when given the same document and selection
 * sizes.
 */
#include "capture/overlay/long_editing_viewport.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0; }

double clampAxis(double value, double document, double selection) {
  if (!positive(value) || !positive(document) || !positive(selection)) return 0;
  // A document of 1000 with a selection of 300 turns 900 into 700; a selection longer than the
  // document leaves no room to scroll and gives 0.
  return std::min(value, std::max(0.0, document - selection));
}

}  // namespace

double longEditingPixelsPerPoint(QSizeF imagePixels, QSizeF viewSize, bool horizontal, double backingScale) {
  const double ppp = horizontal ? imagePixels.height() / std::max(1.0, viewSize.height())
                                : imagePixels.width() / std::max(1.0, viewSize.width());
  if (positive(ppp)) return ppp;
  return std::isfinite(backingScale) ? std::max(1.0, backingScale) : 1.0;
}

QSizeF longEditingDocumentSize(QSizeF imagePixels, double pixelsPerPoint, QSizeF pinnedLogicalSize,
                               bool editingPinned) {
  if (editingPinned) return pinnedLogicalSize;
  // Divides unguarded, so the scale must not be 0; longEditingPixelsPerPoint gives only positive
  // ones.
  return imagePixels / pixelsPerPoint;
}

QRectF longEditingContentsRect(QPointF offset, QSizeF documentSize, QSizeF selectionSize) {
  if (!positive(documentSize.width()) || !positive(documentSize.height())) return {};
  return {offset.x() / documentSize.width(), offset.y() / documentSize.height(),
          std::min(1.0, selectionSize.width() / documentSize.width()),
          std::min(1.0, selectionSize.height() / documentSize.height())};
}

QRectF longEditingSourcePixels(const QRectF& contentsRect, QSizeF imagePixels) {
  const double w = imagePixels.width(), h = imagePixels.height();
  // The unit square counts y from the bottom, pixel rows from the top: offset 0 with a height of
  // 0.25 starts at row 3000 of 4000.
  const QRectF pixels(contentsRect.x() * w, (1.0 - contentsRect.y() - contentsRect.height()) * h,
                      contentsRect.width() * w, contentsRect.height() * h);
  // Rounding must never reach outside the image (painters draw nothing then).
  return pixels.intersected(QRectF(0, 0, w, h));
}

QPointF clampLongEditingOffset(QPointF offset, QSizeF documentSize, QSizeF selectionSize) {
  return {clampAxis(offset.x(), documentSize.width(), selectionSize.width()),
          clampAxis(offset.y(), documentSize.height(), selectionSize.height())};
}

QPointF longEditingOffsetAfterWheel(QPointF offset, double delta, bool horizontal, QSizeF documentSize,
                                    QSizeF selectionSize) {
  if (horizontal) {
    // A positive delta lowers the offset: from 100, a delta of 30 gives 70 and one of 130 gives 0.
    offset.setX(clampAxis(offset.x() - delta, documentSize.width(), selectionSize.width()));
  } else {
    offset.setY(clampAxis(offset.y() - delta, documentSize.height(), selectionSize.height()));
  }
  return offset;
}

int screenIndexContainingPoint(const std::vector<QRectF>& screenFrames, QPointF point) {
  for (size_t i = 0; i < screenFrames.size(); ++i) {
    const QRectF& f = screenFrames[i];
    // Half-open, as a point on a shared edge belongs to the screen it starts.
    if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom())
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vex::capture
