#pragma once
// Plain rules behind the wheel and modifier input of a capture view and the
// release of what a finished capture leaves behind: which toolbar actions the
// Alt (Option) wheel changes the opacity of, the Alt toggle of the colour HUD
// while a pinned capture is edited, the whiteboard zoom delta, and which GIF
// file a closing capture deletes.

#include "annotation/model/toolbar_action.h"
#include "capture/overlay/state/overlay_view_state.h"

#include <QString>

#include <optional>

namespace vex::capture {

// Alt and the wheel over the selection change the opacity of these actions' items.
bool isOpacityWheelAction(annotation::ToolbarActionId action);
// The opacity rule applies: Alt held, the pointer inside the selection and an opacity action active.
bool opacityWheelApplies(bool altHeld, bool pointerInsideSelection, annotation::ToolbarActionId activeAction);

// The gesture phase of a wheel event as the annotation adjusters count it:
// 1 began, 4 changed, 8 ended, 16 cancelled (a momentum event counts as
// cancelled, so it only clears an accumulator), 0 for a plain wheel notch.
enum WheelPhaseBits : int { kWheelPhaseBegan = 1, kWheelPhaseChanged = 4, kWheelPhaseEnded = 8, kWheelPhaseCancelled = 16 };
int wheelPhaseBits(int qtScrollPhase);

// The whiteboard zoom counts wheel lines: a notch is one, touchpad pixels are
// divided down first.
double whiteboardZoomDelta(double delta, bool precise);

// An Alt (Option) key changed while a pinned capture is edited: records the new
// state and, on a press (down now, up before), toggles the pinned colour
// picker. Answers the new enabled state when it toggled; none otherwise (and
// nothing changes outside pin editing).
std::optional<bool> pinnedColorPickerFlagsChanged(ColorPickerState& state, bool editingPinnedArtifact,
                                                  bool optionDown);

// What a closing capture does with the GIF recorded into a pending file: the
// pending file is deleted unless a different file is the window's recording;
// when it is the recording itself, the window forgets it too.
struct PendingGifCleanup {
  bool deletePendingFile = false;
  bool clearRecordedFile = false;
  friend bool operator==(const PendingGifCleanup&, const PendingGifCleanup&) = default;
};
PendingGifCleanup pendingGifCleanup(const QString& pendingPath, const QString& recordedPath);

}  // namespace vex::capture
