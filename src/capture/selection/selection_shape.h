#pragma once
// The selection of a capture window as one closed path, whatever the capture
// mode: the on-screen shape (view points, y up), the stored irregular path
// (the view's top-left coordinates), and the clip path of the output bitmap.
// Also the corner vertices the per-corner radii belong to, their hit test and
// clamping, and whether a point lies inside the selection. The capture window
// keeps the state; these functions read it and never keep anything.

#include <cstdint>
#include <optional>
#include <vector>

#include "annotation/hit_testing/whiteboard_viewport.h"
#include "automation/automation_types.h"
#include "capture/selection/selection_geometry.h"

namespace vex::capture {

using CaptureMode = automation::CaptureMode;
using IrregularMode = automation::IrregularMode;

inline constexpr int64_t modeNumber(CaptureMode mode) { return static_cast<int64_t>(mode); }

// The selection's shape as the capture window keeps it: the mode, the shape
// tool and side count, the rectangle, the radii, the pen anchors and the
// irregular path. The window holds one and the operations below change it in
// place.
struct SelectionShape {
  int64_t currentMode = 0;                                   // CaptureMode
  int64_t irregularMode = static_cast<int64_t>(IrregularMode::PenPath);
  int64_t fixedPolygonSides = 4;
  PlaneRect selectedRect;                                    // view points
  std::vector<double> cornerRadii;                           // one per corner vertex
  std::optional<VectorPath> irregularPath;                   // view top-left coordinates
  std::vector<PlanePoint> irregularAnchorPoints;             // pen anchors, view points
  bool irregularPathClosed = false;
};

// What the view adds to the shape when drawing or hit-testing it.
struct SelectionViewFrame {
  double viewWidth = 0.0;   // the view's bounds: (0, 0, viewWidth, viewHeight)
  double viewHeight = 0.0;
  bool isDragging = false;  // a new selection is being dragged out
  // Frozen copies of a running GIF export with annotations.
  bool gifExportActive = false;
  PlaneRect gifExportSelectedRect;
  std::vector<double> gifExportCornerRadii;
};

// A copy of the shape with the view's frame, for the code that only reads it.
struct SelectionShapeState : SelectionShape, SelectionViewFrame {};

bool isPenPathMode(const SelectionShape& shape);
PlaneRect selectionViewBounds(const SelectionViewFrame& view);

// The irregular selection in the view's top-left coordinates, the pen
// polygon's corners rounded; none without a usable path.
std::optional<VectorPath> createDisplayIrregularPath(const SelectionShapeState& state);
// The selection shape in view points; none below 2 × 2 pt.
std::optional<VectorPath> createSelectionPathInViewCoordinates(const SelectionShapeState& state);
// The shape in an output bitmap of width × height pixels whose origin is its
// bottom-left corner, y up (flip it for a top-row-first QImage).
std::optional<VectorPath> createOutputSelectionPath(const SelectionShapeState& state, uint32_t width,
                                                    uint32_t height);

// Corner vertices of the current shape in view points (the radii belong to
// them index for index); empty when the shape has none.
std::vector<PlanePoint> cornerVertices(const SelectionShape& shape, const SelectionViewFrame& view);
inline std::vector<PlanePoint> cornerVertices(const SelectionShapeState& state) { return cornerVertices(state, state); }
// Index of the vertex within 8.5 pt (the higher index where areas overlap), −1.
int64_t cornerVertexIndexAtPoint(const SelectionShapeState& state, PlanePoint viewPoint);
// Makes cornerRadii one per vertex (appending zeros, trimming the end) and
// limits each to what its corner holds; no change when there are no vertices.
void clampCornerRadiiForCurrentShape(SelectionShape& shape, const SelectionViewFrame& view);

// True everywhere on a configured whiteboard; false for an open irregular path.
bool selectionContainsPoint(const SelectionShapeState& state, PlanePoint viewPoint, bool whiteboardConfigured);
bool shouldHandleAnnotationAtPoint(const SelectionShapeState& state, PlanePoint viewPoint, int64_t activeTool,
                                   bool whiteboardConfigured);
// The rectangle annotations live in: the document rect of the whole view on a
// configured whiteboard, else the selection.
PlaneRect annotationWorkingRect(const SelectionShapeState& state, const annotation::WhiteboardViewport* whiteboard,
                                const PlaneRect& viewBounds);

// Zeros for a fresh selection: four in modes 0, 3 and 5, one per side in mode
// 4, none otherwise (the pen path appends one per anchor).
std::vector<double> initialCornerRadiiForMode(int64_t mode, int64_t fixedPolygonSides);

}  // namespace vex::capture
