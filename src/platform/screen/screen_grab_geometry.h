#pragma once
// Where a rectangle of Qt's desktop lies in root-window pixels.
//
// With mixed device-pixel ratios Qt's device-independent desktop is not one
// scaling of the root window: each screen keeps its native top-left corner
// (its position in root pixels) and only its size is divided by its ratio. A
// point is therefore mapped through the screen it lies on:
//   root = screen top-left + (point - screen top-left) x ratio.
// Root pixels have their origin at the top-left of the whole root window.

#include "platform/screen/screen_grab.h"

#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

namespace vex::platform {

struct ScreenPixelLayout {
  QRectF geometry;              // QScreen::geometry(): Qt global, device-independent
  double devicePixelRatio = 1;  // QScreen::devicePixelRatio()
};

// Halves away from zero, as every pixel size of a capture is rounded.
long long roundHalfAwayFromZero(double value);

// The backing scale to use for a reported ratio: the value when it is finite
// and within 1..4, else 1.
double sanitizedBackingScale(double reported);

// Index of the frame that overlaps the rectangle with the largest area
// (strictly larger than every earlier one, starting from 0); none when no
// frame meets it.
std::optional<size_t> indexOfLargestOverlap(const std::vector<QRectF>& frames, const QRectF& rect);

// The root-pixel rectangle of a Qt global rectangle mapped through one screen:
// the origin and the size are each rounded (halves away from zero), and a
// non-empty size is at least 1 x 1. An empty or non-finite input gives an empty
// rectangle.
RootPixelRect rootPixelRectForQtGlobalRect(const QRectF& qtGlobalRect, const ScreenPixelLayout& screen);

// The whole screen in root pixels.
RootPixelRect rootPixelRectOfScreen(const ScreenPixelLayout& screen);
// The same as a rectangle in global pixels, for `grabGlobalPixels`.
QRect globalPixelRectOfScreen(const ScreenPixelLayout& screen);

}  // namespace vex::platform
