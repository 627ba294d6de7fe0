#pragma once
// The live region of a capture window: while a timed, GIF or scrolling capture
// runs, the window's bounding and input shapes leave a rectangle out, so the
// desktop below shows there without a compositor and takes the pointer, while
// the window's chrome and dimmed picture stay around it.

#include <vector>

class QWindow;

namespace vex::platform {

// A rectangle in a window's own pixels (origin top-left, y down).
struct WindowPixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool isEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const WindowPixelRect&, const WindowPixelRect&) = default;
};

// The bands (at most four: above, left, right, below) that cover a window of
// the given size except the hole, which is first clipped to the window. A hole
// that misses the window leaves the whole window; one covering it, nothing.
std::vector<WindowPixelRect> rectanglesAroundHole(int windowWidth, int windowHeight, WindowPixelRect hole);

// Cuts the hole out of the window's bounding and input shapes.
// False when there is no display or no shape extension.
bool cutLiveRegionOutOfWindow(QWindow* window, int windowWidth, int windowHeight, WindowPixelRect hole);
// Gives the window back its plain rectangular shapes.
bool restoreWindowShapes(QWindow* window);

// Takes the hole out of the window's bounding shape as it stands (the input
// shape is clipped by it too); doing it again changes nothing.
bool subtractFromWindowBounding(QWindow* window, WindowPixelRect hole);
// Sets the bounding shape to the rectangles, or to the plain window when
// `rectangles` is empty.
bool setWindowBounding(QWindow* window, const std::vector<WindowPixelRect>& rectangles);

// The bounding and input rectangles the server holds for the window now
// (tests and diagnostics); false without a display.
struct WindowShapes {
  std::vector<WindowPixelRect> bounding;
  std::vector<WindowPixelRect> input;
};
bool queryWindowShapes(QWindow* window, WindowShapes* shapes);

}  // namespace vex::platform
