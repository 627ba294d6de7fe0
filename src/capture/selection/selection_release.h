#pragma once
// The pointer release of a capture view: which interaction it ends (the first
// state that holds, in a fixed order), and how a selection drag ends — the
// freehand path closed or dropped, a click taking the highlighted window, the
// new rectangle clamped into the view and what follows it.

#include <cstdint>

#include "annotation/model/annotation_item.h"
#include "capture/selection/selection_shape.h"

namespace vex::capture {

inline constexpr double kClickMovementLimit = 5.0;  // under 5 pt on both axes is a click

struct ReleaseState {
  bool delayCaptureActive = false;
  bool isAdjustingSelection = false;
  bool ocrTextSelecting = false;
  int32_t activeTextHandle = 0;
  int32_t activeArrowHandle = 0;
  qint64 activeLineAnchorIndex = annotation::kNoIndex;
  bool frameRotating = false;
  int32_t activeFrameCorner = -1;
  bool frameMoving = false;
  bool isDraggingPenAnchor = false;
  bool lineDrawing = false;
  bool isAnnotating = false;
  bool draggingWhiteboardSource = false;
  bool isDragging = false;
};

enum class ReleaseRoute {
  Ignored,               // a timed capture counts down and no adjustment runs
  OcrTextSelection,
  TextInteraction,
  ArrowInteraction,
  LineInteraction,
  FrameRotation,
  FrameInteraction,
  PenAnchorDrag,
  LineDrawing,           // a polyline goes on with the next click
  Annotation,
  WhiteboardSourceDrag,
  SelectionAdjustment,
  SelectionDrag,
  Nothing,
};
ReleaseRoute releaseRouteForState(const ReleaseState& state);

// The picked state after a selection adjustment driven by handle h ends.
struct AdjustmentEnd {
  bool selectionSelected = false;  // h was 100 (a move)
  int64_t selectedEdge = -1;       // h when 1, 3, 5 or 7
  int64_t selectedCorner = -1;     // h when 0, 2, 4 or 6
  bool updatesColorHud = false;    // h was 0..7 or 100
};
AdjustmentEnd adjustmentEndForHandle(int64_t activeHandle);

// A new selection in mode 1 starts a fresh open path at the press point (the
// view's top-left coordinates) and forgets the pen anchors; a freehand drag
// adds a line to each current point. The points are view points of a view
// that high.
void beginIrregularSelectionPath(SelectionShape& shape, double viewHeight, PlanePoint startPoint);
void extendFreehandPath(SelectionShape& shape, double viewHeight, PlanePoint currentPoint);

// Freehand release: the path's subpath is closed; a path that spans an area
// of at least 2 × 2 pt stays and its box becomes the selection (true), any
// other is dropped with the selection (false).
bool finishFreehandPath(SelectionShape& shape, double viewHeight);

// The rectangle a finished drag selects, clamped into the view: the
// highlighted rect (its square in mode 4) for a click, else the dragged rect
// (its square in mode 4).
PlaneRect selectionRectForDragEnd(const SelectionShapeState& state, PlanePoint startPoint, PlanePoint currentPoint,
                                  const PlaneRect& highlightedRect, PlanePoint releasePoint);

enum class SelectionFollowUp {
  None,                  // under 2 × 2 pt, or a whiteboard already configured
  ConfigureWhiteboard,   // mode 6
  ShowCapturePanel,      // scrolling, GIF and timed captures
  CompleteSelection,     // toolbar or automation output
};
SelectionFollowUp followUpForNewSelection(int64_t mode, const PlaneRect& selection, bool whiteboardConfigured);

}  // namespace vex::capture
