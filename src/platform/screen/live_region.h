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

// The bounding and input rectangles the server holds for a window.
struct WindowShapes {
  std::vector<WindowPixelRect> bounding;
  std::vector<WindowPixelRect> input;
};

// A window's shapes on the display server, from the display backend
// (`DisplayBackend::windowShaping`). Every call is false when there is no
// display, no native window or no way to shape windows.
class WindowShaping {
 public:
  virtual ~WindowShaping() = default;
  // Cuts the hole out of the window's bounding and input shapes.
  virtual bool cutLiveRegionOutOfWindow(QWindow* window, int windowWidth, int windowHeight, WindowPixelRect hole) = 0;
  // Gives the window back its plain rectangular shapes.
  virtual bool restoreWindowShapes(QWindow* window) = 0;
  // Takes the hole out of the window's bounding shape as it stands (the input
  // shape is clipped by it too); doing it again changes nothing.
  virtual bool subtractFromWindowBounding(QWindow* window, WindowPixelRect hole) = 0;
  // Sets the bounding shape to the rectangles, or to the plain window when
  // `rectangles` is empty.
  virtual bool setWindowBounding(QWindow* window, const std::vector<WindowPixelRect>& rectangles) = 0;
  // The shapes the server holds for the window now (tests and diagnostics).
  virtual bool queryWindowShapes(QWindow* window, WindowShapes* shapes) = 0;
};

// A server that cannot shape windows.
class UnsupportedWindowShaping final : public WindowShaping {
 public:
  bool cutLiveRegionOutOfWindow(QWindow*, int, int, WindowPixelRect) override { return false; }
  bool restoreWindowShapes(QWindow*) override { return false; }
  bool subtractFromWindowBounding(QWindow*, WindowPixelRect) override { return false; }
  bool setWindowBounding(QWindow*, const std::vector<WindowPixelRect>&) override { return false; }
  bool queryWindowShapes(QWindow*, WindowShapes*) override { return false; }
};

}  // namespace vex::platform
