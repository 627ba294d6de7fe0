/*
 * Flips points and rectangles between y-up and y-down by subtracting from a height, and moves
 * between Qt global and the primary screen by shifting by that screen's top-left corner. The short
 * overloads look the primary screen up at each call and forward to the explicit ones; without a
 * screen, height and offset are zero.
 */
#include "platform/screen/coordinate_spaces.h"

#include <QGuiApplication>
#include <QScreen>

namespace vex::platform {
namespace {

// A y-up rectangle's bottom edge becomes a y-down rectangle's top edge.
QRectF flipRect(const QRectF& rect, double height) {
  // With a height of 1080, a rectangle at y 100 and 200 tall lands at 780. A second flip restores
  // it, so both directions share this.
  return QRectF(rect.x(), height - (rect.y() + rect.height()), rect.width(), rect.height());
}

}  // namespace

QRectF primaryScreenGeometry() {
  // The instance may be null or a plain QCoreApplication, neither of which has screens.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->geometry()) : QRectF();
}

// For a primary screen at 1920, 0 and 1080 tall, the point 10, 100 becomes 1930, 980.
QPointF screenPointToQtGlobal(const QPointF& p, const QRectF& primary) {
  return QPointF(primary.left() + p.x(), primary.top() + primary.height() - p.y());
}

QPointF qtGlobalToScreenPoint(const QPointF& p, const QRectF& primary) {
  return QPointF(p.x() - primary.left(), primary.top() + primary.height() - p.y());
}

QRectF screenRectToQtGlobal(const QRectF& r, const QRectF& primary) {
  return flipRect(r, primary.height()).translated(primary.topLeft());
}

QRectF qtGlobalToScreenRect(const QRectF& r, const QRectF& primary) {
  // The offset has to come off before the flip; flipping first would apply the vertical offset
  // with the wrong sign.
  return flipRect(r.translated(-primary.topLeft()), primary.height());
}

// Both spaces run downwards, so a shift is enough.
QPointF displayPointToQtGlobal(const QPointF& p, const QRectF& primary) { return p + primary.topLeft(); }
QPointF qtGlobalToDisplayPoint(const QPointF& p, const QRectF& primary) { return p - primary.topLeft(); }
QRectF displayRectToQtGlobal(const QRectF& r, const QRectF& primary) { return r.translated(primary.topLeft()); }
QRectF qtGlobalToDisplayRect(const QRectF& r, const QRectF& primary) { return r.translated(-primary.topLeft()); }

// h - y is its own inverse, so both directions use one formula.
QPointF screenPointToDisplayPoint(const QPointF& p, double h) { return QPointF(p.x(), h - p.y()); }
QPointF displayPointToScreenPoint(const QPointF& p, double h) { return QPointF(p.x(), h - p.y()); }
QRectF screenRectToDisplayRect(const QRectF& r, double h) { return flipRect(r, h); }
QRectF displayRectToScreenRect(const QRectF& r, double h) { return flipRect(r, h); }

QPointF screenPointToQtGlobal(const QPointF& p) { return screenPointToQtGlobal(p, primaryScreenGeometry()); }
QPointF qtGlobalToScreenPoint(const QPointF& p) { return qtGlobalToScreenPoint(p, primaryScreenGeometry()); }
QRectF screenRectToQtGlobal(const QRectF& r) { return screenRectToQtGlobal(r, primaryScreenGeometry()); }
QRectF qtGlobalToScreenRect(const QRectF& r) { return qtGlobalToScreenRect(r, primaryScreenGeometry()); }
QPointF displayPointToQtGlobal(const QPointF& p) { return displayPointToQtGlobal(p, primaryScreenGeometry()); }
QPointF qtGlobalToDisplayPoint(const QPointF& p) { return qtGlobalToDisplayPoint(p, primaryScreenGeometry()); }
QRectF displayRectToQtGlobal(const QRectF& r) { return displayRectToQtGlobal(r, primaryScreenGeometry()); }
QRectF qtGlobalToDisplayRect(const QRectF& r) { return qtGlobalToDisplayRect(r, primaryScreenGeometry()); }

QPointF viewPointToWidget(const QPointF& p, double h) { return QPointF(p.x(), h - p.y()); }
QPointF widgetPointToView(const QPointF& p, double h) { return QPointF(p.x(), h - p.y()); }
QRectF viewRectToWidget(const QRectF& r, double h) { return flipRect(r, h); }
QRectF widgetRectToView(const QRectF& r, double h) { return flipRect(r, h); }

}  // namespace vex::platform
