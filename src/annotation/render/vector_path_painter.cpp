/*
 * Converts paths between VectorPath and QPainterPath, element by element and in order. A round
 * trip keeps the shape but not the element types: QPainterPath stores a quadratic as a cubic and a
 * close as a line to the subpath's start.
 */
#include "annotation/render/vector_path_painter.h"

namespace vex::annotation {

namespace {
QPointF toQt(const PathPoint& p) { return {p.x, p.y}; }
}  // namespace

QPainterPath toPainterPath(const VectorPath& path, Qt::FillRule fillRule) {
  QPainterPath result;
  result.setFillRule(fillRule);
  for (const auto& e : path.elements()) {
    switch (e.type) {
      case PathElementType::MoveTo: result.moveTo(toQt(e.points[0])); break;
      case PathElementType::LineTo: result.lineTo(toQt(e.points[0])); break;
      // Control points come first and the end point last, as in QPainterPath's own calls.
      case PathElementType::QuadTo: result.quadTo(toQt(e.points[0]), toQt(e.points[1])); break;
      case PathElementType::CubicTo:
        result.cubicTo(toQt(e.points[0]), toQt(e.points[1]), toQt(e.points[2]));
        break;
      case PathElementType::Close: result.closeSubpath(); break;
    }
  }
  return result;
}

VectorPath fromPainterPath(const QPainterPath& path) {
  VectorPath result;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement: result.moveTo({e.x, e.y}); break;
      case QPainterPath::LineToElement: result.lineTo({e.x, e.y}); break;
      case QPainterPath::CurveToElement:
        // Qt spreads a cubic over three elements: this one holds the first control point, the next
        // two the second control and the end. Skipping those two keeps them from being read again,
        // and an incomplete curve is dropped.
        if (i + 2 < path.elementCount()) {
          const auto c2 = path.elementAt(i + 1);
          const auto end = path.elementAt(i + 2);
          result.cubicTo({e.x, e.y}, {c2.x, c2.y}, {end.x, end.y});
          i += 2;
        }
        break;
      case QPainterPath::CurveToDataElement: break;
    }
  }
  return result;
}

}  // namespace vex::annotation
