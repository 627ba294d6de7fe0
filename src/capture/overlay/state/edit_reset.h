#pragma once
// The one reset of a capture's edit. A new selection, the switch of the
// irregular capture's sub-mode, the return to the capture's start and the
// whiteboard's clear button are the same reset; what they do differently is a
// row of one table, so that a change of any of them is made here, on purpose.

#include "capture/overlay/state/overlay_view_state.h"

namespace vex::capture {

enum class EditReset { InitialCapture, NewSelection, IrregularSubMode, WhiteboardClear };

struct EditResetRule {
  EditReset reset;
  // The selection goes with the items: its rectangle, the gesture on it, its
  // corner radii and wheel, the toolbar and the text being typed.
  bool selection;
  // The irregular shape goes in every mode; otherwise only in an irregular
  // capture (another mode's new selection leaves it as it was stored).
  bool shapeInEveryMode;
  // The mosaic preview of the old pixels is dropped at once.
  bool mosaicPreview;
  ActiveToolOnClear tool;
};

const EditResetRule& editResetRule(EditReset reset);

// The selection's half of a reset, on the plain states (nothing when the rule
// keeps the selection).
void resetSelectionState(OverlayWindowState& window, SelectionEditingState& selection, const EditResetRule& rule);

}  // namespace vex::capture
