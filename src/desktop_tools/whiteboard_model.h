#pragma once
// The whiteboard tool's image placement and strokes in view points (y up):
// keep-visible rule, zoom about the pointer, strokes glued to the image,
// toolbar cells and the pin frame. Plain logic, no Qt.

#include <cstdint>
#include <vector>

#include "desktop_tools/tool_geometry.h"

namespace vex::desktop_tools {

using WhiteboardStroke = std::vector<Vec2>;

struct WhiteboardState {
  Box sourceRect;
  double sourceScale = 1;
  std::vector<WhiteboardStroke> strokes;
  int activeStroke = -1;
  int mode = 0;  // 0 move, 1 pen
  uint32_t backgroundColor = 0xFF000000;
  Vec2 dragStart;
  Box dragStartRect;
  bool draggingSource = false;
};

inline constexpr int kWhiteboardToolbarCells = 9;
// The design's cell; a label that needs more room widens every cell.
inline constexpr double kWhiteboardToolbarCellWidth = 62;
Box whiteboardToolbarRect(double viewWidth, double cellWidth = kWhiteboardToolbarCellWidth);
int whiteboardToolbarIndexAtPoint(double viewWidth, Vec2 p, double cellWidth = kWhiteboardToolbarCellWidth);

// Shifts the rectangle so at least 32 pt of it stay inside the view on each axis.
Box keepVisible(Box rect, double viewWidth, double viewHeight);
void transformStrokes(std::vector<WhiteboardStroke>& strokes, const Box& from, const Box& to);
// One wheel step (up when delta > 0) about the point; false when nothing changed.
bool whiteboardZoom(WhiteboardState& s, Vec2 p, double verticalDelta, double viewWidth, double viewHeight);
void whiteboardDragTo(WhiteboardState& s, Vec2 p, double viewWidth, double viewHeight);
uint32_t toggledBackground(uint32_t argb);

// The pin frame's size for a composed image inside a visible frame (points).
struct PinSize { double width = 0, height = 0; };
PinSize whiteboardPinSize(double imagePixelWidth, double imagePixelHeight, double visibleWidth, double visibleHeight);

}  // namespace vex::desktop_tools
