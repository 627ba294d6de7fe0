#pragma once
// Conversion of the shared path type to Qt's painter path, for drawing only.

#include <QPainterPath>

#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

QPainterPath toPainterPath(const VectorPath& path, Qt::FillRule fillRule = Qt::OddEvenFill);
// Qt keeps curves as cubics, so a path read back from Qt has no quadratic elements.
VectorPath fromPainterPath(const QPainterPath& path);

}  // namespace vex::annotation
