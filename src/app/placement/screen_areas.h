#pragma once
// The monitors' visible areas as the window placement reads them.

#include "app/placement/window_placement.h"

#include <QRect>

#include <vector>

class QScreen;
class QWidget;

namespace vex::app {

inline ScreenArea screenAreaOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Every monitor's visible area, `first`'s first (the primary monitor's when none).
std::vector<ScreenArea> screenAreas(const QScreen* first = nullptr);

// Sizes `window` to content of `place` and moves it there, its frame's top
// (the title bar a window manager adds) above the content.
void moveWindowToPlace(QWidget& window, const ScreenArea& place);

}  // namespace vex::app
