/*
 * Turns Qt's screens into plain rectangles for the placement code and applies a chosen rectangle
 * to a window.
 */
#include "app/screen_areas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vex::app {

std::vector<ScreenArea> screenAreas() {
  // Without any screen the list comes back empty, so a caller cannot count on a first element.
  std::vector<ScreenArea> areas;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas.push_back(screenAreaOf(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != primary) areas.push_back(screenAreaOf(screen->availableGeometry()));
  return areas;
}

void moveWindowToPlace(QWidget& window, const ScreenArea& place) {
  window.resize(place.width, place.height);
  window.move(place.x, place.y - kWindowTitleBarRoom);
}

}  // namespace vex::app
