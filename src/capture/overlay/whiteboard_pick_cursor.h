#pragma once
// The pointer shown over a whiteboard capture before its region is picked: a
// pencil pointing to the lower left, 40 x 40 points, hot spot at its tip.

#include <QCursor>
#include <QImage>

namespace vex::capture {

inline constexpr int kWhiteboardPickCursorSize = 40;

// Built once per process at the primary screen's pixel density.
const QCursor& whiteboardPickCursor();
// The cursor's picture at a given density (pixels per point), transparent
// around the pencil; the cursor uses it.
QImage whiteboardPickCursorImage(double pixelsPerPoint);

}  // namespace vex::capture
