#pragma once
// Hit tests of annotation items shared by the pointer handlers, the hover and
// the cursor: the six handles and the box of text-like items, the handles of
// an arrow, and the parts of frame-family items with the rotation ring of
// their corners. Points are document points (y up); items are read as typed
// values (annotation_codec.h), so a damaged item is simply not hit.

#include <QList>

#include "annotation/hit_testing/annotation_hit_testing_plane.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_value.h"
#include "annotation/render/text_fonts.h"

namespace vex::annotation {

// Text-like items: handles 1..6, tested in this order, each within 13 pt.
inline constexpr int kTextHandleTestOrder[6] = {1, 4, 5, 6, 2, 3};
inline constexpr double kTextHandleHitRadius = 13.0;
inline constexpr int kTextHandleRotate = 1;
inline constexpr int kTextHandleMoveTop = 2;
inline constexpr int kTextHandleMoveBottom = 3;
inline constexpr int kTextHandleDelete = 4;
inline constexpr int kTextHandleDuplicate = 5;
inline constexpr int kTextHandleResize = 6;

// Arrow handles for the hover cursor.
inline constexpr double kArrowEndpointHitRadius = 6.0;
inline constexpr double kArrowControlHitRadius = 7.0;

// Frame family as the cursor and the press use it.
inline constexpr double kFrameHandleRadius = 6.0;
inline constexpr double kFrameRotateRingInnerOffset = 12.0;  // ring from 18 pt ...
inline constexpr double kFrameRotateRingOuterOffset = 16.0;  // ... to 22 pt from a corner
inline constexpr double kFrameHitTolerance = 6.0;

// Hit parts of frame-family items.
inline constexpr int kFramePartNone = 0;
inline constexpr int kFramePartOutline = 1;
inline constexpr int kFramePartCornerMinMin = 2;  // (minX, minY)
inline constexpr int kFramePartCornerMaxMin = 3;  // (maxX, minY)
inline constexpr int kFramePartCornerMaxMax = 4;  // (maxX, maxY)
inline constexpr int kFramePartCornerMinMax = 5;  // (minX, maxY)

inline PlanePoint toPlanePoint(QPointF p) { return {p.x(), p.y()}; }
inline QPointF toQPointF(PlanePoint p) { return {p.x, p.y}; }
inline PlaneRect toPlaneRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QRectF toQRectF(const PlaneRect& r) { return {r.x, r.y, r.width, r.height}; }

// The handle of the box under the point (first hit in the order 1, 4, 5, 6,
// 2, 3 within 13 pt), 0 for none. The box is in its y-down working frame.
int textHandleAtPoint(const TextBox& box, PlanePoint documentPoint);
// Inside the rotated box, edges included, no tolerance.
bool textBoxContainsPoint(const TextBox& box, PlanePoint documentPoint);

// The text-like item whose handles the hover uses: the item being edited when
// there is one, else the selected item when its index is valid and it is a
// text, badge or sticker; none otherwise.
std::optional<AnnotationItem> textHoverItem(const QList<AnnotationItem>& annotations,
                                            const AnnotationItem* editingTextAnnotation,
                                            qint64 selectedTextIndex);
// hoveredTextHandle for a document point: 0 without an item or hit.
int textHoverHandleAtPoint(const QList<AnnotationItem>& annotations,
                           const AnnotationItem* editingTextAnnotation, qint64 selectedTextIndex,
                           PlanePoint documentPoint);

// An arrow's grabbable points for the hover cursor: within 6 pt of its start or
// end, or within 7 pt of its control point.
bool arrowHandleHitAtPoint(const AnnotationValue& arrow, PlanePoint documentPoint);

// Rotation ring of a corner of the rect spanned by start and end: the first
// corner (0 minX/minY, 1 maxX/minY, 2 maxX/maxY, 3 minX/maxY) whose distance
// d satisfies g + a < d <= g + b; -1 for none or an empty ring.
int frameRotateCornerAtPoint(PlanePoint point, PlanePoint start, PlanePoint end, double handleRadius,
                             double ringInnerOffset, double ringOuterOffset);
// 0 none, 1 the outline, 2..5 a corner handle; the inside is never a hit.
int ellipseFrameHitPart(PlanePoint point, PlanePoint start, PlanePoint end, double tolerance);
int rectFrameHitPart(PlanePoint point, PlanePoint start, PlanePoint end, double tolerance);

// The point turned into the item's unrotated frame: its rotation
// about the centre of its start and end undone.
PlanePoint pointInUnrotatedFrame(const AnnotationValue& item, PlanePoint documentPoint);

// Hover of a selected frame or ellipse item with the cursor's constants.
struct FrameHover {
  int rotateCorner = -1;  // ring hit, -1 none
  int hitPart = kFramePartNone;
};
FrameHover frameHoverAtPoint(const AnnotationValue& item, PlanePoint documentPoint);

// The item at an index when the index is valid, else none.
std::optional<AnnotationItem> annotationAtIndex(const QList<AnnotationItem>& annotations, qint64 index);

}  // namespace vex::annotation
