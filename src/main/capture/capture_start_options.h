#pragma once
// The tray's triggers that set a selection size or ratio on the delegate's
// pending capture options.

#include "main/app_delegate_services.h"

namespace vex::app {

// A fixed size from the tray: a region capture whose first selection is
// width x height pixels of its screen (the sizes are typed and named in
// pixels) and keeps that size. False (nothing changed) below 2 x 2.
bool applyCustomSizeTrigger(PendingCaptureOptions& options, double width, double height);
// An aspect ratio from the tray: a region capture whose selection keeps
// ratioWidth:ratioHeight. False (nothing changed) unless both are above 0.
bool applyRatioTrigger(PendingCaptureOptions& options, qint64 ratioWidth, qint64 ratioHeight);

}  // namespace vex::app
