#pragma once
// How the delegate's pending capture options reach a capture: the triggers
// that set a selection size or ratio, the hand-over to the capture windows'
// own copy, and the reset of what applies to one capture only.

#include "capture/overlay/capture_triggers.h"
#include "main/app_delegate_services.h"

namespace vex::app {

// Copies every pending option into the capture's own set.
void takeOverPendingCaptureOptions(const CaptureStartOptions& from, capture::PendingCaptureOptions& to);
// Clears the initial selection, size lock, ratio, automation output,
// horizontal flag and target path; the mode, shape tool and sides stay.
void resetOneShotCaptureOptions(CaptureStartOptions& options);
// A fixed size from the tray: a region capture whose first selection is
// width x height and keeps that size. False (nothing changed) below 2 x 2.
bool applyCustomSizeTrigger(CaptureStartOptions& options, double width, double height);
// An aspect ratio from the tray: a region capture whose selection keeps
// ratioWidth:ratioHeight. False (nothing changed) unless both are above 0.
bool applyRatioTrigger(CaptureStartOptions& options, qint64 ratioWidth, qint64 ratioHeight);

}  // namespace vex::app
