#pragma once
// Geometry of everything drawn around a selection: the dimming with its hole,
// the border and its colour, the resize handles and vertex dots, the picked
// edge and handle, the hover ring of a corner, the annotation canvas frame,
// the size readout's text and place, and the toolbar's place. Plain values in
// view points (y up); selection_chrome_painter draws them with Qt.

#include <array>
#include <cstdint>
#include <optional>

#include "annotation/hit_testing/whiteboard_viewport.h"
#include "capture/selection/selection_shape.h"

namespace vex::capture {

inline constexpr double kSelectionHandleHitRadius = 8.5;  // squared 72.25
inline constexpr double kSelectionHandleSquareSide = 7.0;
inline constexpr double kSelectionVertexDotDiameter = 7.0;
inline constexpr double kSelectionHoverRingDiameter = 13.0;
inline constexpr double kAnnotationCanvasOutset = 16.0;
inline constexpr double kSelectionDimAlpha = 0.4;
inline constexpr double kReadoutMargin = 6.0;
inline constexpr double kReadoutMaximumHeight = 24.0;
inline constexpr double kReadoutHorizontalPadding = 18.0;
inline constexpr double kReadoutFontSize = 11.0;
inline constexpr double kToolbarGap = 10.0;
// activeHandle while the whole selection moves.
inline constexpr int64_t kSelectionMoveHandle = 100;

// Handle indices: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right,
// 5 bottom, 6 bottom-left, 7 left.
std::array<PlanePoint, 8> selectionHandlePoints(const PlaneRect& rect);
// Lowest handle index within 8.5 pt, −1 for none or an empty rect.
int64_t selectionHandleAtPoint(PlanePoint point, const PlaneRect& rect);

// The square a fixed-shape drag makes: anchored at start, towards the drag,
// limited by the room to the bounds; the plain drag rect below 2 pt.
PlaneRect squareDragRect(PlanePoint start, PlanePoint current, const PlaneRect& bounds);
bool rectsNearlyEqual(const PlaneRect& a, const PlaneRect& b, double tolerance = 0.5);
// The largest square in a highlighted rect, centred on the pointer and kept
// inside it; the rect unchanged when it is (nearly) the whole bounds or too small.
PlaneRect squareInHighlightedRect(const PlaneRect& rect, PlanePoint pointer, const PlaneRect& bounds);

struct ChromeColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const ChromeColor&, const ChromeColor&) = default;
};
ChromeColor selectionBorderColor(int64_t mode, bool selectionSelected);
inline constexpr ChromeColor kPickedChromeColor{1.0, 0.88, 0.36, 1.0};

// What the resize handles depend on.
struct ResizeHandleConditions {
  int64_t currentMode = 0;
  PlaneRect selectedRect;
  bool editingPinnedArtifact = false;
  bool selectionSizeLocked = false;
  bool longCaptureActive = false;
  bool longEditingActive = false;
  bool gifCaptureActive = false;
  bool isDragging = false;
};
bool shouldShowResizeHandles(const ResizeHandleConditions& conditions);

// Everything the chrome is derived from.
struct SelectionChromeInput {
  SelectionShapeState shape;  // carries the mode, selection, radii, paths and isDragging
  PlanePoint startPoint, currentPoint;  // of a creation drag
  PlaneRect highlightedRect;
  PlanePoint pointerInView;  // mouseLocationInView
  bool selectionSelected = false;
  int64_t selectedEdge = -1;
  int64_t selectedCorner = -1;
  int64_t activeHandle = -1;
  bool isAdjustingSelection = false;
  int64_t hoveredCornerIndex = -1;
  int64_t shellStyle = 0;
  bool delayCaptureActive = false;
  bool longCaptureActive = false;
  bool gifCaptureActive = false;
  bool longEditingActive = false;
  bool editingPinnedArtifact = false;
  bool selectionSizeLocked = false;
  std::optional<annotation::WhiteboardViewport> whiteboard;  // set while a whiteboard is configured
  bool hasCanvasContent = false;  // annotations, an item being drawn, a text edited, or an active watermark
  double backingScale = 1.0;
};

struct SelectionChrome {
  double dimAlpha = kSelectionDimAlpha;
  VectorPath dimPath;  // even-odd: the view bounds plus the selection shape
  VectorPath borderPath;
  bool borderVisible = true;
  ChromeColor borderColor;
  VectorPath selectedEdgePath;
  VectorPath handlePath;  // squares and dots, stroked in the border colour, filled white
  VectorPath selectedHandlePath;
  VectorPath hoverRingPath;
  PlaneRect canvasFrame;
  bool everythingHidden = false;  // editing inside a pin: no shape layers, no readout
};

// The rectangle the shape is drawn around outside mode 1 (none: empty rect).
PlaneRect selectionChromeRect(const SelectionChromeInput& input);
SelectionChrome buildSelectionChrome(const SelectionChromeInput& input);
bool showsDeviceFrame(int64_t shellStyle);

// Frame of the annotation canvas: the selection grown by 16 pt and snapped
// outwards to the device pixel grid (the whiteboard's document rect grown,
// unsnapped); empty when there is nothing to draw.
PlaneRect annotationCanvasFrame(const SelectionChromeInput& input);

// The size readout.
struct SelectionReadout {
  bool visible = false;
  bool manualEndText = false;  // "ESC 手动结束" during a scrolling capture
  long width = 0;              // whole points for "%ld x %ld pt"
  long height = 0;
  PlaneRect selection;         // the rectangle read out
};
SelectionReadout selectionReadoutContent(const SelectionChromeInput& input);
// The readout's frame in view points for a measured text width; none when it
// does not fit the view.
std::optional<PlaneRect> selectionReadoutFrame(double textWidth, const PlaneRect& selection, PlaneSize viewSize,
                                               bool scrollingCapture);

// Toolbar or capture panel frame in screen points (y up): right edge on the
// selection's right edge, 10 pt below it (centred 10 pt above the bottom of
// the visible frame on a whiteboard), then clamped into the visible frame.
PlaneRect toolbarFrameForSelection(PlaneSize size, const PlaneRect& selectionInScreen, const PlaneRect& visibleFrame,
                                   bool whiteboardToolbar);
// Capture-panel layout for a capture mode: 1 for GIF, 2 for timed, else 0.
int capturePanelModeForCaptureMode(int64_t mode);

// Closed subpaths for the chrome's marks.
void addRectSubpath(VectorPath& path, const PlaneRect& rect);
void addCircleSubpath(VectorPath& path, PlanePoint centre, double radius);

}  // namespace vex::capture
