#pragma once
// The render mapping every drawing method shares: item coordinates (points,
// y up) to render units, p -> ((p.x - offset.x) * scaleX, (p.y - offset.y) * scaleY).
// Render space is y up too; the one flip to a y-down QImage or widget is set
// on the painter by the caller (see beginYUpPainting).

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <cstdint>

namespace vex::annotation {

struct RenderMapping {
  QPointF offset;
  double scaleX = 1.0;
  double scaleY = 1.0;

  double s() const { return std::max(scaleX, scaleY); }
  QPointF renderPoint(QPointF p) const { return {(p.x() - offset.x()) * scaleX, (p.y() - offset.y()) * scaleY}; }
  QRectF renderRect(const QRectF& r) const {
    const QPointF origin = renderPoint(r.topLeft());
    return QRectF(origin.x(), origin.y(), r.width() * scaleX, r.height() * scaleY);
  }
};

// Sets a y-up coordinate system on a painter over a y-down device of the given height.
inline void beginYUpPainting(QPainter& painter, double deviceHeight) {
  painter.translate(0, deviceHeight);
  painter.scale(1, -1);
}

inline QColor colorFromARGB(uint32_t argb) {
  return QColor::fromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

}  // namespace vex::annotation
