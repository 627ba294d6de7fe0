/*
 * Converts between a long image's pixels, its size in points and the scroll offset of the viewport
 * over it. The pixels per point give the document size, the offset and that size give the visible
 * share, and the share gives the source pixels to paint. Wheel and scroller input produce new
 * offsets, clamped to the document. The functions keep no state, so callers pass the current
 * offset in and store the result.
 */
#include "capture/overlay/state/long_editing_viewport.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

// Rejects NaN and infinity as well as zero and negatives.
bool positive(double v) { return std::isfinite(v) && v > 0; }

double clampAxis(double value, double document, double selection) {
  if (!positive(value) || !positive(document) || !positive(selection)) return 0;
  // With a document of 1000 and a selection of 400, 700 becomes 600. A document smaller than the
  // selection gives 0.
  return std::min(value, std::max(0.0, document - selection));
}

}  // namespace

double longEditingPixelsPerPoint(QSizeF imagePixels, QSizeF viewSize, bool horizontal, double backingScale) {
  // An image 1600 pixels wide in an 800 point view gives 2. The floor of 1 avoids a division by
  // zero for a view not yet laid out.
  const double ppp = horizontal ? imagePixels.height() / std::max(1.0, viewSize.height())
                                : imagePixels.width() / std::max(1.0, viewSize.width());
  if (positive(ppp)) return ppp;
  return std::isfinite(backingScale) ? std::max(1.0, backingScale) : 1.0;
}

QSizeF longEditingDocumentSize(QSizeF imagePixels, double pixelsPerPoint, QSizeF pinnedLogicalSize,
                               bool editingPinned) {
  if (editingPinned) return pinnedLogicalSize;
  // At 2 pixels per point, 1600 x 2000 pixels become 800 x 1000 points.
  return imagePixels / pixelsPerPoint;
}

QRectF longEditingContentsRect(QPointF offset, QSizeF documentSize, QSizeF selectionSize) {
  if (!positive(documentSize.width()) || !positive(documentSize.height())) return {};
  // For a height of 1000, an offset of 600 and a selection of 400 give y 0.6 and height 0.4, the
  // top of the image.
  return {offset.x() / documentSize.width(), offset.y() / documentSize.height(),
          std::min(1.0, selectionSize.width() / documentSize.width()),
          std::min(1.0, selectionSize.height() / documentSize.height())};
}

QRectF longEditingSourcePixels(const QRectF& contentsRect, QSizeF imagePixels) {
  const double w = imagePixels.width(), h = imagePixels.height();
  // Flips y, since image rows count from the top: y 0.6 and height 0.4 of 2000 rows give 1 - 0.6 -
  // 0.4 = 0, so rows 0 to 800.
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
    // Subtracts where the vertical case adds, because x grows away from the start while y grows
    // towards it.
    offset.setX(clampAxis(offset.x() - delta, documentSize.width(), selectionSize.width()));
  } else {
    // Offsets grow upwards: turning the wheel up shows what lies above.
    offset.setY(clampAxis(offset.y() + delta, documentSize.height(), selectionSize.height()));
  }
  return offset;
}

QPointF longEditingInitialOffset(QSizeF documentSize, QSizeF selectionSize, bool horizontal) {
  if (horizontal) return {};
  // The full range is the top: 600 for a document of 1000 and a selection of 400.
  return {0, longEditingScrollRange(documentSize, selectionSize, false)};
}

double longEditingScrollRange(QSizeF documentSize, QSizeF selectionSize, bool horizontal) {
  const double document = horizontal ? documentSize.width() : documentSize.height();
  const double selection = horizontal ? selectionSize.width() : selectionSize.height();
  if (!positive(document) || !std::isfinite(selection)) return 0;
  // A negative selection counts as 0, so the range never exceeds the document.
  return std::max(0.0, document - std::max(0.0, selection));
}

LongEditingScrollerState longEditingScrollerState(QPointF offset, QSizeF documentSize, QSizeF selectionSize,
                                                  bool horizontal) {
  LongEditingScrollerState s;
  const double document = horizontal ? documentSize.width() : documentSize.height();
  const double selection = horizontal ? selectionSize.width() : selectionSize.height();
  const double m = longEditingScrollRange(documentSize, selectionSize, horizontal);
  s.knobProportion = positive(document) ? std::min(1.0, std::max(0.0, selection) / document) : 1.0;
  // Returning here keeps the hidden defaults and avoids dividing by a zero range below.
  if (!(m > 0)) return s;
  s.enabled = true;
  // Measured from the start, so vertical offsets are reversed: with a range of 600, an offset of
  // 450 lies 150 from the top, value 0.25.
  const double along = horizontal ? offset.x() : m - offset.y();
  s.value = std::clamp(along / m, 0.0, 1.0);
  return s;
}

QPointF longEditingOffsetForScroller(QPointF offset, LongEditingScrollerPart part, double value,
                                     QSizeF documentSize, QSizeF selectionSize, bool horizontal) {
  const double m = longEditingScrollRange(documentSize, selectionSize, horizontal);
  // Less than a full viewport, so consecutive pages overlap: a selection of 400 moves by 340.
  const double page = 0.85 * (horizontal ? selectionSize.width() : selectionSize.height());
  // Positions measured from the document's start (top or left).
  double along = horizontal ? offset.x() : m - offset.y();
  switch (part) {
    case LongEditingScrollerPart::PageTowardsStart: along -= page; break;
    case LongEditingScrollerPart::PageTowardsEnd: along += page; break;
    case LongEditingScrollerPart::Knob: along = m * (std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0); break;
  }
  // NaN would pass through clamp, so it is replaced first. Two pages down from the top make 680,
  // held at the range of 600.
  along = std::clamp(std::isfinite(along) ? along : 0.0, 0.0, m);
  // Turns the distance from the start back into an offset: 340 of 600 becomes y 260.
  if (horizontal) offset.setX(along); else offset.setY(m - along);
  // Also brings the other axis, which the switch never touched, within the document.
  return clampLongEditingOffset(offset, documentSize, selectionSize);
}

// With frames 0 to 1440 and 1440 to 2880, x 1440 is in the second. Where frames overlap, as with
// mirrored screens, the earlier one wins.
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
