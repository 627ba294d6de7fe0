/*
 * Draws the icon as vector shapes on a 64 by 64 grid, back to front: the tile, four corner
 * strokes, then the centre dot.
 */
#include "app/tray/program_icon.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>

namespace vex::app {

void paintProgramIcon(QPainter& p, double size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Later numbers are grid units, pen width included: at size 32 the factor is 0.5, so the 6-unit
  // stroke comes out 3 wide.
  p.scale(size / 64.0, size / 64.0);
  // A rounded tile with viewfinder corners and a dot: "capture".
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x6f, 0xeb));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  QPen pen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double a = 14, b = 50, l = 12;
  p.drawPolyline(QPolygonF({{a, a + l}, {a, a}, {a + l, a}}));
  p.drawPolyline(QPolygonF({{b - l, a}, {b, a}, {b, a + l}}));
  p.drawPolyline(QPolygonF({{b, b - l}, {b, b}, {b - l, b}}));
  p.drawPolyline(QPolygonF({{a + l, b}, {a, b}, {a, b - l}}));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(32, 32), 6, 6);
  p.restore();
}

}  // namespace vex::app
