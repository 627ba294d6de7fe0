#pragma once
// The capture's half of the editable state: what the state keeps of the
// capture (its selection, the selection's shape, the long image's scroll
// position, a whiteboard's view) read off the view and its window, and what a
// read state gives back applied to them in one place. Main thread only.

#include <QByteArray>

#include "annotation/model/editable_state.h"

namespace vex::capture {

class OverlayView;

// The capture as its editable state keeps it, with the pictures of the image
// watermarks among `watermark`'s presets that carry no bytes of their own.
annotation::EditableCapture editableCaptureOf(OverlayView& view, const annotation::WatermarkSettingsState& watermark);

// Applies what a read state says of the capture, in the order it lists it.
void applyRestoredCapture(OverlayView& view, const annotation::RestoredCapture& restored);

// Reads a state into the view's editor and gives the capture the selection
// shape and scroll position it holds; false, with nothing changed, when the
// view has no editor or the state is refused.
bool restoreEditableState(OverlayView& view, const QByteArray& data);

}  // namespace vex::capture
