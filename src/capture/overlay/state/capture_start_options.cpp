/*
 * Trims start options: one function wipes what a single start uses up, another makes the copy for
 * one window, and both drop the initial selection through clearInitialSelection.
 */
#include "capture/overlay/state/capture_start_options.h"

namespace vex::capture {

void clearInitialSelection(CaptureStartOptions& options) {
  options.hasInitialSelectionSize = false;
  options.initialSelectionSizeInPixels = false;
  options.selectionSizeLocked = false;
  options.selectionRatioWidth = options.selectionRatioHeight = 0;
}

void resetOneShotCaptureOptions(CaptureStartOptions& options) {
  clearInitialSelection(options);
  options.automationOutput = 0;
  options.automationHorizontalLongCapture = false;
  options.automationTargetPath.clear();
}

CaptureStartOptions windowStartOptions(const CaptureStartOptions& pending, bool getsInitialSelection) {
  // Works on a copy, so trimming it for one screen leaves the pending set whole for the next.
  CaptureStartOptions options = pending;
  if (!getsInitialSelection) clearInitialSelection(options);
  return options;
}

}  // namespace vex::capture
