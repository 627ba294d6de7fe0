/*
 * Turns arrows, polylines, frames, ellipses and brush strokes, given in item coordinates, into
 * antialiased paths on a painter. Points pass through the render mapping first, and stroke widths
 * are multiplied by the larger of its two scales. For arrows, one geometry step works out the
 * curve, the head triangle and where the shaft must stop, and the chosen style then strokes or
 * fills from those values. Each drawing function saves the painter before changing it and restores
 * it afterwards, and draws nothing for input that is too small or degenerate. No state is kept
 * between calls.
 */
#include "annotation/render/shape_primitives.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <cmath>

#include "annotation/geometry/polyline_geometry.h"
#include "annotation/render/vector_path_painter.h"

namespace vex::annotation {

namespace {

constexpr double kSqrt3Half = 0.8660254;

double len(QPointF v) { return std::hypot(v.x(), v.y()); }

// Dash lengths are passed in the same units as the width: at width 4, {10, 7.2} becomes Qt's {2.5,
// 1.8}. A zero width skips the pattern, which would otherwise divide by zero.
QPen makePen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
             const std::vector<double>& dash = {}) {
  QPen pen(color);
  pen.setWidthF(width);
  pen.setCapStyle(cap);
  pen.setJoinStyle(join);
  pen.setMiterLimit(10);
  if (!dash.empty() && width > 0) {
    // Qt measures dashes in pen widths; the patterns here are absolute lengths.
    QList<qreal> pattern;
    for (double d : dash) pattern.append(d / width);
    pen.setDashPattern(pattern);
  }
  return pen;
}

QPointF quadPoint(const ArrowGeometry& g, double t) {
  const double u = 1 - t;
  return u * u * g.tail + 2 * u * t * g.control + t * t * g.tip;
}

// At t = 1 this is twice the step from control point to tip, the vector arrowGeometry uses for the
// head's direction.
QPointF quadDerivative(const ArrowGeometry& g, double t) {
  return 2 * (1 - t) * (g.control - g.tail) + 2 * t * (g.tip - g.control);
}

// The exact cubic of the part [a, b] of the quadratic.
void addQuadPart(QPainterPath& path, const ArrowGeometry& g, double a, double b) {
  const QPointF p0 = quadPoint(g, a);
  const QPointF p3 = quadPoint(g, b);
  // The inner control points of a cubic lie a third of its parameter span along the end tangents,
  // hence the division by 3. The moveTo below starts a new subpath, so two parts added to one path
  // stay separate.
  const double span = (b - a) / 3.0;
  path.moveTo(p0);
  path.cubicTo(p0 + span * quadDerivative(g, a), p3 - span * quadDerivative(g, b), p3);
}

QPolygonF headTriangle(const ArrowGeometry& g) { return QPolygonF({g.tip, g.baseLeft, g.baseRight}); }

void fillPolygon(QPainter& p, const QPolygonF& polygon, const QColor& color) {
  QPainterPath path;
  path.addPolygon(polygon);
  path.closeSubpath();
  p.fillPath(path, color);
}

void drawBar(QPainter& p, const ArrowGeometry& g, const QColor& color) {
  const double half = 0.75 * std::max(0.9 * g.headSide, 3 * g.lineWidth);
  const QPointF centre = g.tip + g.direction * std::max(0.75 * g.lineWidth, 2.0);
  const QPointF normal(-g.direction.y(), g.direction.x());
  p.setPen(makePen(color, 0.5 * g.lineWidth, Qt::FlatCap, Qt::MiterJoin));
  p.drawLine(centre - normal * half, centre + normal * half);
}

}  // namespace

// The 0.05 * w entries are nearly zero length, so the round caps of drawLinePoints turn them into
// dots. Those caps also lengthen each dash by half a width at both ends: at w = 4 the 7.2 gap of
// style 1 shows as 3.2. The lower bounds keep thin lines from closing up. Style 4 is drawn as
// chevrons and takes no pattern.
std::vector<double> lineStyleDashPattern(int lineStyle, double w) {
  switch (lineStyle) {
    case 1: return {std::max(2.0, 2.5 * w), std::max(2.0, 1.8 * w)};
    case 2: return {std::max(0.1, 0.05 * w), std::max(2.0, 2 * w)};
    case 3: return {std::max(2.0, 2.5 * w), std::max(2.0, 1.5 * w), std::max(0.1, 0.05 * w), std::max(2.0, 1.5 * w)};
    default: return {};
  }
}

std::vector<double> frameStyleDashPattern(int frameStyle, double w) {
  if (frameStyle == 1) return {2.2 * w, 1.5 * w};
  return {};
}

// The rectangle is already in render units while the radii are in item units, so only the radii
// are scaled. Using the larger scale for both axes keeps the corners circular. The radii follow
// the order of the corner array below, starting at the smallest x and y.
VectorPath roundedRectPathWithRadii(const std::array<double, 4>& radii, const QRectF& rect, double scaleX,
                                    double scaleY) {
  const double s = std::max(scaleX, scaleY);
  const QRectF r = rect.normalized();
  // Limiting each radius to half the shorter side keeps neighbouring corners from overlapping: in
  // a 100 by 40 rectangle a scaled radius of 30 becomes 20.
  const double cap = std::min(r.width(), r.height()) / 2;
  const PathPoint corners[4] = {{r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}};
  VectorPath path;
  // Starting halfway up the left side gives the first corner a direction to come from and lets the
  // closing line run along a straight edge.
  PathPoint current{r.left(), (r.top() + r.bottom()) / 2};
  path.moveTo(current);
  constexpr double kKappa = 0.5522847498;  // cubic approximation of a quarter circle
  for (int k = 0; k < 4; ++k) {
    const double radius = std::min(std::max(0.0, radii[k] * s), cap);
    const PathPoint c = corners[k];
    const PathPoint next = corners[(k + 1) % 4];
    auto unit = [](PathPoint from, PathPoint to) {
      const double d = std::hypot(to.x - from.x, to.y - from.y);
      return d > 0 ? PathPoint{(to.x - from.x) / d, (to.y - from.y) / d} : PathPoint{0, 0};
    };
    const PathPoint in = unit(c, current);  // back towards where we come from
    const PathPoint out = unit(c, next);
    if (radius <= 0) {
      path.lineTo(c);
    } else {
      const PathPoint a{c.x + in.x * radius, c.y + in.y * radius};
      const PathPoint b{c.x + out.x * radius, c.y + out.y * radius};
      path.lineTo(a);
      path.cubicTo({a.x - in.x * radius * kKappa, a.y - in.y * radius * kKappa},
                   {b.x - out.x * radius * kKappa, b.y - out.y * radius * kKappa}, b);
    }
    // This stores the corner itself, not the end of its curve; only the direction back along the
    // edge is needed, and it is the same from both.
    current = c;
  }
  path.closeSubpath();
  return path;
}

// The anchor is the point the curve passes through at t = 0.5, not its control point. Returns
// nothing when no direction can be found, that is when tail, control point and tip practically
// coincide.
std::optional<ArrowGeometry> arrowGeometry(QPointF tail, QPointF anchor, QPointF tip, double lineWidth) {
  ArrowGeometry g;
  g.tail = tail;
  g.tip = tip;
  // Solves the curve equation at t = 0.5 for the control point: tail (0, 0), tip (10, 0) and
  // anchor (5, 3) give control (5, 6), and the curve's middle is then at height 3.
  g.control = 2 * anchor - (tail + tip) / 2;
  g.lineWidth = lineWidth;
  QPointF dir = 2 * (tip - g.control);
  // When the control point falls on the tip the tangent there vanishes, so the straight line from
  // the tail gives the direction.
  if (len(dir) <= 0.0001) dir = tip - tail;
  if (len(dir) <= 0.0001) return std::nullopt;
  g.direction = dir / len(dir);
  double chords[33] = {0};
  QPointF prev = tail;
  for (int k = 1; k <= 32; ++k) {
    const QPointF next = quadPoint(g, k / 32.0);
    chords[k] = len(next - prev);
    g.length += chords[k];
    prev = next;
  }
  // Caps the head so that its height never exceeds the curve's length. At line width 4 and length
  // 100 the side is 15 and the height about 13; at length 10 the side is about 11.5, the head
  // fills the whole arrow and no shaft remains.
  g.headSide = std::min(3.75 * lineWidth, g.length / kSqrt3Half);
  g.headHeight = kSqrt3Half * g.headSide;
  g.baseCentre = tip - g.direction * g.headHeight;
  const QPointF normal(-g.direction.y(), g.direction.x());
  g.baseLeft = g.baseCentre + normal * (g.headSide / 2);
  g.baseRight = g.baseCentre - normal * (g.headSide / 2);
  g.hasShaft = g.length > g.headHeight + 0.0001;
  // Walk back from the tip along the chords until the head's height is used up.
  double acc = 0;
  // For a straight, evenly spaced curve of length 32 and a head height of 12.99, twelve chords are
  // used up whole and 0.99 of the next, giving about 0.594. The value stays 0 if rounding leaves
  // the chords just short of the head's height.
  g.shaftEnd = 0;
  for (int k = 32; k >= 1; --k) {
    if (acc + chords[k] >= g.headHeight) {
      const double remaining = g.headHeight - acc;
      const double fraction = chords[k] > 0 ? remaining / chords[k] : 0;
      g.shaftEnd = k / 32.0 - fraction / 32.0;
      break;
    }
    acc += chords[k];
  }
  return g;
}

void drawArrow(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, QPointF curveAnchor, double strokeWidth,
               int style, const QColor& color) {
  // The width is clamped in item units before scaling, so the limits look the same at each output
  // scale.
  const double w = std::clamp(strokeWidth, 1.0, 24.0) * m.s();
  const auto geometry = arrowGeometry(m.renderPoint(from), m.renderPoint(curveAnchor), m.renderPoint(to), w);
  if (!geometry) return;
  const ArrowGeometry& g = *geometry;
  if (style < 0 || style > 11) style = 0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  if (style == 0 || style == 1 || style == 3) {
    QPainterPath shaft;
    if (g.hasShaft) {
      shaft.moveTo(g.tail);
      // This control point splits the quadratic exactly at shaftEnd. The added line to the base
      // centre closes the small gap a curved shaft leaves, because the head is laid along the
      // straight tip direction.
      shaft.quadTo(g.tail + g.shaftEnd * (g.control - g.tail), quadPoint(g, g.shaftEnd));
      shaft.lineTo(g.baseCentre);
    }
    if (style == 1) {
      const double thin = std::max(0.25 * w, 0.75);
      QPen pen = makePen(color, thin, Qt::RoundCap, Qt::RoundJoin);
      if (g.hasShaft) {
        QPainterPathStroker stroker;
        stroker.setWidth(w);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The shaft is first widened to an outline, and simplifying merges its overlaps so that
        // the thin pen traces only the outer contour.
        p.strokePath(stroker.createStroke(shaft).simplified(), pen);
      }
      QPainterPath head;
      head.addPolygon(headTriangle(g));
      head.closeSubpath();
      p.strokePath(head, pen);
    } else {
      if (g.hasShaft) {
        p.strokePath(shaft, makePen(color, w, Qt::RoundCap, Qt::RoundJoin,
                                    style == 3 ? std::vector<double>{2.2 * w, 1.5 * w} : std::vector<double>{}));
      }
      fillPolygon(p, headTriangle(g), color);
    }
  } else if (style == 2) {
    const double s = m.s();
    // Half widths at the tail and at the head end. With w = 4, scale 1 and head side 15 they are
    // 0.35 and 2.2; the limits tied to the head side shrink the taper on short arrows.
    const double w0 = std::min(std::max(0.08 * w, 0.35 * s), 0.04 * g.headSide);
    const double w1 = std::min(std::max(0.55 * w, w0 + 0.45 * s), 0.275 * g.headSide);
    QPolygonF left, right;
    for (int i = 0; i <= 16; ++i) {
      const double t = (i / 16.0) * g.shaftEnd;
      const QPointF d = quadDerivative(g, t);
      if (len(d) <= 0.0001) continue;
      const QPointF normal = QPointF(-d.y(), d.x()) / len(d);
      const double half = w0 + (w1 - w0) * (i / 16.0);
      const QPointF c = quadPoint(g, t);
      left << c + normal * half;
      right << c - normal * half;
    }
    // Left edge forwards, head, then right edge backwards: the order makes one closed outline, so
    // shaft and head are filled together without a seam.
    QPolygonF polygon = left;
    polygon << g.baseLeft << g.tip << g.baseRight;
    for (qsizetype i = right.size() - 1; i >= 0; --i) polygon << right[i];
    fillPolygon(p, polygon, color);
  } else {
    // Swapping the ends yields the head at the tail. Its shaftEnd is measured from the tip, hence
    // the 1 - shaftEnd below. Styles 4 to 9 have heads at both ends, 8 and 9 add bars to both, and
    // 10 and 11 have only a bar at the tail, so their shaft starts at 0. Odd styles are dashed.
    const auto tail_geometry = arrowGeometry(g.tip, m.renderPoint(curveAnchor), g.tail, w);
    if (tail_geometry) {
      const double t0 = (style >= 10) ? 0.0 : 1.0 - tail_geometry->shaftEnd;
      const double t1 = g.shaftEnd;
      const bool dashed = style % 2 == 1;
      QPainterPath shaft;
      if (style == 6 || style == 7) {
        // Half the middle gap, as a curve parameter: w = 4 and length 100 give 0.05, so the shaft
        // is left out from 0.45 to 0.55. The cap of 0.22 keeps the gap under half of a short
        // arrow.
        const double c = std::min(std::max(2.5 * w, 8.0) / (2 * g.length), 0.22);
        const double a_end = std::max(t0, 0.5 - c);
        const double b_start = std::min(t1, 0.5 + c);
        if (a_end > t0) addQuadPart(shaft, g, t0, a_end);
        if (t1 > b_start) addQuadPart(shaft, g, b_start, t1);
      } else if (t1 > t0) {
        addQuadPart(shaft, g, t0, t1);
      }
      p.strokePath(shaft, makePen(color, w, Qt::FlatCap, Qt::MiterJoin,
                                  dashed ? std::vector<double>{2.2 * w, 1.5 * w} : std::vector<double>{}));
      fillPolygon(p, headTriangle(g), color);
      if (style <= 9) fillPolygon(p, headTriangle(*tail_geometry), color);
      if (style >= 8) drawBar(p, *tail_geometry, color);
      if (style == 8 || style == 9) drawBar(p, g, color);
    }
  }
  p.restore();
}

// Spreads chevrons of length D so that the first and last touch the line's ends, with centres at
// least 1.35 * D apart. L = 100 and D = 20 give 10, 50 and 90; L = 40 has room for one, at 20. D
// must be above zero, which the caller checks.
std::vector<double> chevronCentres(double L, double D) {
  std::vector<double> centres;
  const double c = std::floor((L - D) / (1.35 * D));
  if (c < 1) {
    centres.push_back(L / 2);
  } else {
    for (int i = 0; i <= static_cast<int>(c); ++i) centres.push_back(D / 2 + i * (L - D) / c);
  }
  return centres;
}

void drawLinePoints(QPainter& p, const RenderMapping& m, const std::vector<QPointF>& points,
                    const std::vector<double>& cornerRadii, double strokeWidth, int style, const QColor& color) {
  if (points.size() < 2) return;
  const double s = m.s();
  std::vector<PathPoint> mapped;
  for (const QPointF& pt : points) {
    const QPointF r = m.renderPoint(pt);
    mapped.push_back({r.x(), r.y()});
  }
  std::vector<double> radii;
  for (double r : cornerRadii) radii.push_back(r * s);
  const double w = strokeWidth * s;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (style != 4) {
    QPainterPath path;
    path.moveTo(mapped[0].x, mapped[0].y);
    // Only inner vertices can be rounded; the two end points are joined as they are.
    for (size_t i = 1; i + 1 < mapped.size(); ++i) {
      const PolylineCorner c = polylineCorner(mapped, radii, i);
      if (c.sharp) {
        path.lineTo(c.vertex.x, c.vertex.y);
      } else {
        path.lineTo(c.q1.x, c.q1.y);
        path.quadTo(c.vertex.x, c.vertex.y, c.q2.x, c.q2.y);
      }
    }
    path.lineTo(mapped.back().x, mapped.back().y);
    if (w > 0) p.strokePath(path, makePen(color, w, Qt::RoundCap, Qt::RoundJoin, lineStyleDashPattern(style, w)));
  } else {
    const std::vector<PathPoint> sampled = roundedPolylinePoints(mapped, radii, 12);
    std::vector<double> cumulative{0};
    for (size_t i = 1; i < sampled.size(); ++i) {
      cumulative.push_back(cumulative.back() + std::hypot(sampled[i].x - sampled[i - 1].x, sampled[i].y - sampled[i - 1].y));
    }
    const double L = cumulative.back();
    const double D = std::min(std::max(10 * s, 5 * w), L);
    if (L > 0.0001 && D > 0.0001 && sampled.size() >= 2) {
      const double h = std::min(std::max(5 * s, 2.4 * w), 0.7 * D);
      const double H = D / 2;
      for (double centre : chevronCentres(L, D)) {
        // Finds the segment holding the centre; stopping at the last one keeps the index valid
        // when rounding puts a centre at or past the end.
        size_t seg = 1;
        while (seg + 1 < sampled.size() && cumulative[seg] < centre) ++seg;
        const PathPoint a = sampled[seg - 1];
        const PathPoint b = sampled[seg];
        const double seg_len = cumulative[seg] - cumulative[seg - 1];
        const double t = seg_len > 0 ? (centre - cumulative[seg - 1]) / seg_len : 0;
        const QPointF at(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        QPointF dir(b.x - a.x, b.y - a.y);
        dir = len(dir) > 0 ? dir / len(dir) : QPointF(1, 0);
        const QPointF across(-dir.y(), dir.x());
        auto local = [&](double x, double y) { return at + dir * x + across * y; };
        // Local x runs along the line and y across it. For D = 20 the back corners are at -10, the
        // shoulders at -2.2, the rear notch at 2.4 and the point at 10.
        fillPolygon(p,
                    QPolygonF({local(-H, -h), local(0.39 * D - H, -h), local(H, 0), local(0.39 * D - H, h),
                               local(-H, h), local(0.62 * D - H, 0)}),
                    color);
      }
    }
  }
  p.restore();
}

void drawFrame(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, const std::array<double, 4>& radii,
               double strokeWidth, int style, const QColor& color) {
  // The minimum size of 2 is tested in item units, before scaling, so a shape is kept or dropped
  // alike on each output.
  if (strokeWidth <= 0 || std::abs(to.x() - from.x()) < 2 || std::abs(to.y() - from.y()) < 2) return;
  const QRectF rect = m.renderRect(QRectF(from, to).normalized());
  const double w = strokeWidth * m.s();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.strokePath(toPainterPath(roundedRectPathWithRadii(radii, rect, m.scaleX, m.scaleY)),
               makePen(color, w, Qt::FlatCap, Qt::RoundJoin, frameStyleDashPattern(style, w)));
  p.restore();
}

void drawEllipse(QPainter& p, const RenderMapping& m, QPointF from, QPointF to, double strokeWidth, int style,
                 const QColor& color) {
  if (strokeWidth <= 0 || std::abs(to.x() - from.x()) < 2 || std::abs(to.y() - from.y()) < 2) return;
  const QRectF rect = m.renderRect(QRectF(from, to).normalized());
  const double w = strokeWidth * m.s();
  QPainterPath path;
  path.addEllipse(rect);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.strokePath(path, makePen(color, w, Qt::FlatCap, Qt::RoundJoin, frameStyleDashPattern(style, w)));
  p.restore();
}

// The whole stroke is painted as one path, so a translucent colour does not darken at each joint.
// A single point draws nothing.
void drawBrushPoints(QPainter& p, const RenderMapping& m, const std::vector<QPointF>& points, double strokeWidth,
                     const QColor& color) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.moveTo(m.renderPoint(points[0]));
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(m.renderPoint(points[i]));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.strokePath(path, makePen(color, std::clamp(strokeWidth, 1.0, 24.0) * m.s(), Qt::RoundCap, Qt::RoundJoin));
  p.restore();
}

}  // namespace vex::annotation
