#pragma once
// Conversions between the coordinate spaces the model code keeps and Qt's
// y-down spaces. Model and geometry code keeps y-up coordinates so that its
// numbers hold as designed; conversion happens only at the widget boundary,
// through these helpers.
//
// Spaces:
// - screen points ("global screen points"): origin at the bottom-left corner
//   of the primary screen, y upwards;
// - display points ("global display coordinates"): origin at the top-left
//   corner of the primary screen, y downwards;
// - Qt global: Qt's virtual-desktop coordinates (device-independent pixels),
//   y downwards, origin wherever the X screen's origin is;
// - view points: origin at the bottom-left of a view, y upwards;
// - widget points: Qt's widget coordinates, origin top-left, y downwards.
//
// Each conversion takes the primary screen's Qt geometry (or the view's
// height) explicitly; the overloads without it ask the running application.

#include <QPointF>
#include <QRectF>

namespace vex::platform {

// The primary screen's geometry in Qt global coordinates; empty without a
// QGuiApplication or screen.
QRectF primaryScreenGeometry();

QPointF screenPointToQtGlobal(const QPointF& screenPoint, const QRectF& primaryGeometry);
QPointF qtGlobalToScreenPoint(const QPointF& qtGlobalPoint, const QRectF& primaryGeometry);
QRectF screenRectToQtGlobal(const QRectF& screenRect, const QRectF& primaryGeometry);
QRectF qtGlobalToScreenRect(const QRectF& qtGlobalRect, const QRectF& primaryGeometry);

QPointF displayPointToQtGlobal(const QPointF& displayPoint, const QRectF& primaryGeometry);
QPointF qtGlobalToDisplayPoint(const QPointF& qtGlobalPoint, const QRectF& primaryGeometry);
QRectF displayRectToQtGlobal(const QRectF& displayRect, const QRectF& primaryGeometry);
QRectF qtGlobalToDisplayRect(const QRectF& qtGlobalRect, const QRectF& primaryGeometry);

// Screen points (y up) <-> display points (y down), both anchored at the
// primary screen.
QPointF screenPointToDisplayPoint(const QPointF& screenPoint, double primaryHeight);
QPointF displayPointToScreenPoint(const QPointF& displayPoint, double primaryHeight);
QRectF screenRectToDisplayRect(const QRectF& screenRect, double primaryHeight);
QRectF displayRectToScreenRect(const QRectF& displayRect, double primaryHeight);

QPointF screenPointToQtGlobal(const QPointF& screenPoint);
QPointF qtGlobalToScreenPoint(const QPointF& qtGlobalPoint);
QRectF screenRectToQtGlobal(const QRectF& screenRect);
QRectF qtGlobalToScreenRect(const QRectF& qtGlobalRect);
QPointF displayPointToQtGlobal(const QPointF& displayPoint);
QPointF qtGlobalToDisplayPoint(const QPointF& qtGlobalPoint);
QRectF displayRectToQtGlobal(const QRectF& displayRect);
QRectF qtGlobalToDisplayRect(const QRectF& qtGlobalRect);

// View (y up) <-> widget (y down) of one view of the given height. The same
// formula works both ways; two names keep the direction readable at the call.
QPointF viewPointToWidget(const QPointF& viewPoint, double viewHeight);
QPointF widgetPointToView(const QPointF& widgetPoint, double viewHeight);
QRectF viewRectToWidget(const QRectF& viewRect, double viewHeight);
QRectF widgetRectToView(const QRectF& widgetRect, double viewHeight);

}  // namespace vex::platform
