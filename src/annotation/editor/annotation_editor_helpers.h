#pragma once
// Small helpers the annotation editor's interaction files share.

#include <QPointF>
#include <QRectF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vex::annotation {

// The point of `r` nearest to `p` (for an inverted rectangle, its top-left).
inline QPointF clampInto(QPointF p, const QRectF& r) {
  return {std::clamp(p.x(), r.left(), std::max(r.left(), r.right())),
          std::clamp(p.y(), r.top(), std::max(r.top(), r.bottom()))};
}

inline double pointDistance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Badge shapes 3 and 7 are labels: sized by their height, drawn wider.
inline bool isLabelShape(qint64 shape) { return shape == 3 || shape == 7; }

}  // namespace vex::annotation
