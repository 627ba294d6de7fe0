#pragma once
// The toolbar's monochrome vector icons, drawn by code in any rectangle.
// Icons are designed on an 18 x 18 grid, x to the right and y down from the
// top edge; Qt's widget space is y-down too, so grid points map straight in.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <string_view>
#include <vector>

namespace vex::toolbar {

// The toolbar window's styles an icon follows when no variant is given.
struct ToolbarIconState {
  int64_t badgeShape = 0;
  int64_t arrowStyle = 0;
  int64_t lineStyle = 0;
  int64_t frameStyle = 0;
  int64_t ellipseStyle = 0;
  int64_t eraserMode = 0;
  int64_t mosaicMode = 0;
  int64_t mosaicPattern = 0;
  uint32_t whiteboardBackgroundColor = 0;
};

QPointF iconGridPoint(const QRectF& rect, double x, double y);
QRectF iconGridRect(const QRectF& rect, double x, double y, double w, double h);

// The single colour of an icon: accent blue when emphasized with selection
// tint, white when emphasized, white 0.92 when enabled, white 0.28 disabled.
QColor toolbarIconColor(bool emphasized, bool enabled, bool selectionTint);

// The tapered arrow outline (seven points) from start to end with width w;
// empty when w or the scale is not positive or the arrow has no length.
std::vector<QPointF> arrowIconOutline(QPointF start, QPointF end, double width, double scale);

// Draws the icon of an action identifier (table rows, whiteboard rows and the
// frame family "frame", "ellipse", "spotlight", "spotlight-rect", plus
// "confirm"). A negative variant follows `state`. Unknown identifiers draw
// nothing, but the painter's pen and brush are still set to the icon colour.
void drawToolbarIcon(QPainter& painter, std::string_view action, const QRectF& rect, bool emphasized, bool enabled,
                     int64_t variantIndex, bool selectionTint, const ToolbarIconState& state);

}  // namespace vex::toolbar
