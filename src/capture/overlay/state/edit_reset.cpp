/*
 * Looks up what a given reset clears and applies the selection part of it. editResetRule turns the
 * reset kind into a table row, and resetSelectionState follows that row on the window's and the
 * view's plain states. The row's other columns are only carried to the caller.
 */
#include "capture/overlay/state/edit_reset.h"

#include "capture/overlay/state/overlay_view_input_geometry.h"
#include "capture/selection/pen_path_selection.h"

namespace vex::capture {

namespace {

constexpr EditResetRule kEditResets[] = {
    //                          selection  shapeInEveryMode  mosaicPreview  tool
    {EditReset::InitialCapture, true, true, false, ActiveToolOnClear::Drop},
    {EditReset::NewSelection, true, false, false, ActiveToolOnClear::Drop},
    {EditReset::IrregularSubMode, true, true, true, ActiveToolOnClear::Drop},
    // The whiteboard's canvas is its selection: only the drawing goes.
    {EditReset::WhiteboardClear, false, false, true, ActiveToolOnClear::Keep},
};

}  // namespace

const EditResetRule& editResetRule(EditReset reset) {
  for (const EditResetRule& rule : kEditResets)
    if (rule.reset == reset) return rule;
  // A kind without a row falls back to the first one, so InitialCapture has to stay at the top of
  // the table.
  return kEditResets[0];
}

void resetSelectionState(OverlayWindowState& window, SelectionEditingState& selection, const EditResetRule& rule) {
  if (!rule.selection) return;
  window.shape.selectedRect = {};
  selection.isDragging = selection.isAdjustingSelection = selection.selectionSelected = false;
  selection.isDraggingPenAnchor = false;
  // Here -1 means none; 0 would be a valid index.
  selection.activeHandle = selection.selectedEdge = selection.selectedCorner = -1;
  selection.activePenAnchorIndex = -1;
  selection.hoveredCornerIndex = -1;
  resetCornerScrollState(selection);
  // NewSelection has shapeInEveryMode false, so it clears the pen path in irregular mode and keeps
  // it in long mode.
  if (rule.shapeInEveryMode || window.shape.currentMode == kModeIrregular) {
    resetPenPath(window.shape);
  }
  resetCornerRadiiForCurrentMode(window);
}

}  // namespace vex::capture
