#include "capture/overlay/whiteboard_pick_cursor.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vex::capture {

namespace {

constexpr double kSide = kWhiteboardPickCursorSize;

// The pencil is drawn in y-up points (origin bottom-left); the image is y down.
QPointF up(double x, double y) { return {x, kSide - y}; }

QPainterPath polygon(std::initializer_list<QPointF> yUpPoints) {
  QPainterPath path;
  bool first = true;
  for (QPointF p : yUpPoints) {
    const QPointF q = up(p.x(), p.y());
    if (first) path.moveTo(q); else path.lineTo(q);
    first = false;
  }
  path.closeSubpath();
  return path;
}

// A linear gradient across the path's bounds at an angle in degrees measured
// anticlockwise in y-up space, spanning the bounds' corners.
QLinearGradient gradientAcross(const QPainterPath& path, double degrees, const QColor& from, const QColor& to) {
  const QRectF b = path.boundingRect();
  const double radians = degrees * M_PI / 180.0;
  // y-up angle into y-down image space: the y component flips.
  const QPointF u(std::cos(radians), -std::sin(radians));
  const QPointF c = b.center();
  double extent = 0;
  for (QPointF corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
    extent = std::max(extent, std::abs((corner - c).x() * u.x() + (corner - c).y() * u.y()));
  QLinearGradient g(c - u * extent, c + u * extent);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  return g;
}

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
QColor white(double w, double a = 1.0) { return rgb(w, w, w, a); }

void strokeLine(QPainter& p, QPointF from, QPointF to, double width, const QColor& color) {
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(up(from.x(), from.y()), up(to.x(), to.y()));
}

}  // namespace

QImage whiteboardPickCursorImage(double pixelsPerPoint) {
  const double scale = std::max(1.0, pixelsPerPoint);
  const int pixels = static_cast<int>(std::lround(kSide * scale));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(scale);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Shaft: a dark outline under the wood colour, then a thin highlight.
  strokeLine(p, {34, 35}, {20, 21}, 9, rgb(0.18, 0.12, 0.09, 0.96));
  strokeLine(p, {34, 35}, {20, 21}, 6, rgb(0.78, 0.42, 0.18));
  strokeLine(p, {32.5, 35.2}, {20.5, 23.2}, 1.2, rgb(1.0, 0.88, 0.68, 0.62));

  const QPainterPath ferrule = polygon({{16, 25}, {24, 17}, {17, 10}, {9, 18}});
  p.fillPath(ferrule, gradientAcross(ferrule, -45, white(0.98), white(0.5)));
  p.strokePath(ferrule, QPen(white(0.2), 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));

  const QPainterPath tip = polygon({{9, 18}, {17, 10}, {11, 3}, {6, 2}, {3, 5}, {5, 12}});
  p.fillPath(tip, gradientAcross(tip, 55, rgb(0.47, 0.3, 0.17), rgb(0.15, 0.09, 0.06)));
  p.strokePath(tip, QPen(rgb(0.13, 0.08, 0.05), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.end();
  return image;
}

const QCursor& whiteboardPickCursor() {
  static const QCursor cursor = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? std::ceil(screen->devicePixelRatio()) : 1.0;
    // The hot spot is in points from the top-left; Qt scales it with the pixmap's ratio.
    return QCursor(QPixmap::fromImage(whiteboardPickCursorImage(scale)), 4, 30);
  }();
  return cursor;
}

}  // namespace vex::capture
