#pragma once
// The viewport maths of a long image edited in a capture window: how many
// image pixels a view point holds, the document's size in points, the part of
// the image the viewport shows, and the scroll offset a wheel event or an
// explicit offset gives. Offsets are view points with y growing upwards, so
// (0, 0) is the document's lower-left corner. Also the screen an editing
// window opens on.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace vex::capture {

// Image pixels per view point across the scroll axis (the image height over
// the view height for horizontal captures, the widths otherwise; extents below
// 1 count as 1); `backingScale` (at least 1) when that is not a positive number.
double longEditingPixelsPerPoint(QSizeF imagePixels, QSizeF viewSize, bool horizontal, double backingScale);
// The whole long image in points; a pinned edit keeps the pin's logical size.
QSizeF longEditingDocumentSize(QSizeF imagePixels, double pixelsPerPoint, QSizeF pinnedLogicalSize,
                               bool editingPinned);

// The part of the image shown, in the image's unit square (origin lower-left).
QRectF longEditingContentsRect(QPointF offset, QSizeF documentSize, QSizeF selectionSize);
// The same part in image pixels, rows counted from the top, within the image.
QRectF longEditingSourcePixels(const QRectF& contentsRect, QSizeF imagePixels);

// An offset kept on the document: each axis within 0..max(0, document - selection),
// 0 when the value or an extent is not positive.
QPointF clampLongEditingOffset(QPointF offset, QSizeF documentSize, QSizeF selectionSize);
// The offset after a wheel delta along the scroll axis (the other axis keeps
// its value). The delta has the wheel's sign: positive turns towards the top
// (or the left), so the content moves down (or right) as in any scroll view.
QPointF longEditingOffsetAfterWheel(QPointF offset, double delta, bool horizontal, QSizeF documentSize,
                                    QSizeF selectionSize);

// The offset a vertical long image opens at: its top (offsets grow upwards).
QPointF longEditingInitialOffset(QSizeF documentSize, QSizeF selectionSize, bool horizontal);

// How far the viewport can travel along the scroll axis: max(0, document - selection).
double longEditingScrollRange(QSizeF documentSize, QSizeF selectionSize, bool horizontal);

// The scroller beside the viewport. Its value runs 0..1 from the document's
// start: the top of a vertical image, the left of a horizontal one.
struct LongEditingScrollerState {
  bool enabled = false;         // false: hidden (nothing to scroll)
  double knobProportion = 1;    // the visible share of the document
  double value = 0;             // the knob's place, 0 at the start
};
LongEditingScrollerState longEditingScrollerState(QPointF offset, QSizeF documentSize, QSizeF selectionSize,
                                                  bool horizontal);

// A press on the scroller: a page towards the start, a page towards the end
// (85 % of the viewport), or the knob dragged to `value`.
enum class LongEditingScrollerPart { PageTowardsStart, PageTowardsEnd, Knob };
QPointF longEditingOffsetForScroller(QPointF offset, LongEditingScrollerPart part, double value,
                                     QSizeF documentSize, QSizeF selectionSize, bool horizontal);

// The first frame (global screen points) that holds the point, -1 for none.
int screenIndexContainingPoint(const std::vector<QRectF>& screenFrames, QPointF point);

}  // namespace vex::capture
