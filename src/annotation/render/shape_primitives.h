#pragma once
// Drawing of the stroked kinds (arrows, polylines, frames, ellipses, brush) in
// render space. The caller sets the painter's opacity; the colour is passed in.

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <optional>
#include <vector>

#include "annotation/render/render_mapping.h"
#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

// Dash patterns in render units (absolute lengths), empty for solid.
std::vector<double> lineStyleDashPattern(int lineStyle, double lineWidth);
std::vector<double> frameStyleDashPattern(int frameStyle, double lineWidth);

// Rounded rectangle in render units; corners 0 (minX, minY), 1 (maxX, minY), 2 (maxX, maxY), 3 (minX, maxY).
VectorPath roundedRectPathWithRadii(const std::array<double, 4>& radii, const QRectF& renderRect, double scaleX,
                                    double scaleY);

// Geometry of an arrow in render units; none when the tip coincides with the tail.
struct ArrowGeometry {
  QPointF tail, control, tip;  // quadratic from tail to tip with `control`
  double lineWidth = 0;
  double length = 0;           // 32-chord length
  double headSide = 0;         // g
  double headHeight = 0;       // k
  double shaftEnd = 0;         // t1
  QPointF direction;           // unit direction at the tip
  QPointF baseCentre;
  QPointF baseLeft, baseRight;
  bool hasShaft = false;
};
std::optional<ArrowGeometry> arrowGeometry(QPointF tail, QPointF anchor, QPointF tip, double lineWidth);

void drawArrow(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, QPointF curveAnchor,
               double strokeWidth, int style, const QColor& color);
void drawLinePoints(QPainter& p, const RenderMapping& m, const std::vector<QPointF>& points,
                    const std::vector<double>& cornerRadii, double strokeWidth, int style, const QColor& color);
void drawFrame(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, const std::array<double, 4>& radii,
               double strokeWidth, int style, const QColor& color);
void drawEllipse(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, double strokeWidth, int style,
                 const QColor& color);
void drawBrushPoints(QPainter& p, const RenderMapping& m, const std::vector<QPointF>& points, double strokeWidth,
                     const QColor& color);

// Chevron centres along a path of length L for chevron length D (the chevron line style).
std::vector<double> chevronCentres(double pathLength, double chevronLength);

}  // namespace vex::annotation
