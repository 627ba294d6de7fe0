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
// The offset after a wheel delta along the scroll axis (the other axis keeps its value).
QPointF longEditingOffsetAfterWheel(QPointF offset, double delta, bool horizontal, QSizeF documentSize,
                                    QSizeF selectionSize);

// The first frame (global screen points) that holds the point, -1 for none.
int screenIndexContainingPoint(const std::vector<QRectF>& screenFrames, QPointF point);

}  // namespace vex::capture
