/*
 * Turns the toolkit's monitors into plain rectangles for placement, and applies a chosen rectangle
 * to a window.
 */
#include "app/placement/screen_areas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vex::app {

std::vector<ScreenArea> screenAreas(const QScreen* first) {
  std::vector<ScreenArea> areas;
  if (!first) first = QGuiApplication::primaryScreen();
  if (first) areas.push_back(screenAreaOf(first->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != first) areas.push_back(screenAreaOf(screen->availableGeometry()));
  return areas;
}

void moveWindowToPlace(QWidget& window, const ScreenArea& place) {
  window.resize(place.width, place.height);
  // move() places the frame, not the content: content due at y 40 puts the frame's top at 0.
  window.move(place.x, place.y - kWindowTitleBarRoom);
}

}  // namespace vex::app
