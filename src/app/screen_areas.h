#pragma once
// The monitors' visible areas as the window placement reads them.

#include "app/window_placement.h"

#include <QRect>

#include <vector>

class QWidget;

namespace vex::app {

inline ScreenArea screenAreaOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Every monitor's visible area, the primary monitor's first.
std::vector<ScreenArea> screenAreas();

// Sizes `window` to content of `place` and moves it there, its frame's top
// (the title bar a window manager adds) above the content.
void moveWindowToPlace(QWidget& window, const ScreenArea& place);

}  // namespace vex::app
