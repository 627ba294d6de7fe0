#pragma once
// Where a rectangle of Qt's desktop lies in global pixels.
//
// With mixed device-pixel ratios Qt's device-independent desktop is not one
// scaling of the desktop's pixels: each screen keeps its native top-left
// corner (its position in pixels) and only its size is divided by its ratio.
// A point is therefore mapped through the screen it lies on:
//   pixel = screen top-left + (point - screen top-left) x ratio.
// Global pixels have their origin at the top-left of the whole desktop.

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

// The global-pixel rectangle of a Qt global rectangle mapped through one
// screen: the origin and the size are each rounded (halves away from zero),
// and a non-empty size is at least 1 x 1. An empty or non-finite input gives
// an empty rectangle.
QRect globalPixelRectThroughScreen(const QRectF& qtGlobalRect, const ScreenPixelLayout& screen);
// The same through the screen that overlaps the rectangle most; none when no
// screen meets it or the rectangle is empty.
std::optional<QRect> globalPixelRectThroughScreens(const std::vector<ScreenPixelLayout>& screens,
                                                   const QRectF& qtGlobalRect);

// The whole screen in global pixels.
QRect globalPixelRectOfScreen(const ScreenPixelLayout& screen);

}  // namespace vex::platform
