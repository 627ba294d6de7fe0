#pragma once
// The pen path of an irregular capture: anchors clicked one after another
// form a polygon, closed by clicking the first anchor again or by a
// double-click; anchors can be dragged at any time, and the undo shortcut
// removes the last one. The state lives in the capture window's selection
// shape (SelectionShape); these operations change it in place and tell the
// view what to do next (dismiss the toolbar, refresh, show the toolbar or the
// output).

#include <cstdint>

#include "capture/selection/selection_shape.h"

namespace vex::capture {

inline constexpr double kPenAnchorHitRadius = 8.5;       // squared 72.25
inline constexpr double kPenCloseClickTolerance = 3.0;   // squared 9
inline constexpr size_t kPenMinimumClosedAnchors = 3;
inline constexpr double kPenAnchorDotDiameter = 7.0;

// An anchor drag of the view.
struct PenAnchorDrag {
  bool isDraggingPenAnchor = false;
  int64_t activePenAnchorIndex = -1;
  PlanePoint penAnchorMouseDownPoint;
};

enum class PenPathOutcome {
  NotHandled,      // not the pen path, or a click on a closed path away from its anchors
  Unchanged,       // nothing to do (closing with two anchors or fewer)
  AnchorAdded,     // dismiss the toolbar, refresh the chrome
  FirstAnchorAdded,  // as AnchorAdded, and reset the corner wheel and the hover ring first
  AnchorGrabbed,   // an anchor drag began: closed-hand cursor
  AnchorMoved,     // refresh; reposition the toolbar when the path is closed
  Closed,          // refresh, then complete the selection (toolbar or automation output)
  ClosedTooSmall,  // closed, but the anchors span under 2 × 2 pt: refresh, no output
  CloseRefused,    // the anchors lie on one line: the path stays open, refresh
};

// The anchor within 8.5 pt (the most recent where anchors overlap), −1 for
// none or outside the pen path.
int64_t penAnchorIndexAtPoint(const SelectionShape& shape, PlanePoint viewPoint);

// A press in the pen path with the event's click count.
PenPathOutcome handlePenPathClickAtPoint(SelectionShape& shape, const SelectionViewFrame& view, PenAnchorDrag& drag,
                                         PlanePoint viewPoint, int64_t clickCount);
// Moves an anchor (clamped into the view); a closed path updates its
// selection and radii. False for an index outside the list.
bool setPenAnchorAtIndex(SelectionShape& shape, const SelectionViewFrame& view, int64_t index, PlanePoint viewPoint);
// The release of an anchor drag: closes the path when the first anchor of an
// open path of three or more was clicked without moving (≤ 3 pt), else moves
// the anchor to the release point. Clears the drag either way.
PenPathOutcome finishPenAnchorDrag(SelectionShape& shape, const SelectionViewFrame& view, PenAnchorDrag& drag,
                                   PlanePoint releasePoint);

// The irregular path through the anchors, in the top-left coordinates of a
// view that high.
void rebuildPenIrregularPath(SelectionShape& shape, double viewHeight);
void updateClosedPenSelection(SelectionShape& shape);
// Closing: Closed, ClosedTooSmall, CloseRefused, or Unchanged with two anchors or fewer.
PenPathOutcome closePenPath(SelectionShape& shape, const SelectionViewFrame& view);
// The undo shortcut: reopens the path and removes the last anchor; false
// outside the pen path or without anchors.
bool undoPenPathAnchor(SelectionShape& shape, double viewHeight);

// Anchors emptied and the path dropped, as a new selection begins.
void resetPenPath(SelectionShape& shape);

PlanePoint clampPointToRect(PlanePoint point, const PlaneRect& rect);

}  // namespace vex::capture
