#include "main/capture/capture_start_options.h"

namespace vex::app {

void takeOverPendingCaptureOptions(const CaptureStartOptions& from, capture::PendingCaptureOptions& to) {
  to.captureMode = from.captureMode;
  to.irregularMode = from.irregularMode;
  to.fixedPolygonSides = from.fixedPolygonSides;
  to.initialSelectionSize = from.initialSelectionSize;
  to.hasInitialSelectionSize = from.hasInitialSelectionSize;
  to.selectionSizeLocked = from.selectionSizeLocked;
  to.selectionRatioWidth = from.selectionRatioWidth;
  to.selectionRatioHeight = from.selectionRatioHeight;
  to.automationOutput = from.automationOutput;
  to.horizontalLongCapture = from.horizontalLongCapture;
  to.automationTargetPath = from.automationTargetPath;
}

void resetOneShotCaptureOptions(CaptureStartOptions& options) {
  options.hasInitialSelectionSize = false;
  options.selectionSizeLocked = false;
  options.selectionRatioWidth = 0;
  options.selectionRatioHeight = 0;
  options.automationOutput = 0;
  options.horizontalLongCapture = false;
  options.automationTargetPath.clear();
}

bool applyCustomSizeTrigger(CaptureStartOptions& options, double width, double height) {
  if (!(width >= 2 && height >= 2)) return false;
  options.captureMode = 0;
  options.fixedPolygonSides = 4;
  options.initialSelectionSize = QSizeF(width, height);
  options.hasInitialSelectionSize = true;
  options.selectionSizeLocked = true;
  options.selectionRatioWidth = options.selectionRatioHeight = 0;
  return true;
}

bool applyRatioTrigger(CaptureStartOptions& options, qint64 ratioWidth, qint64 ratioHeight) {
  if (ratioWidth <= 0 || ratioHeight <= 0) return false;
  options.captureMode = 0;
  options.fixedPolygonSides = 4;
  options.initialSelectionSize = QSizeF(double(ratioWidth), double(ratioHeight));
  options.hasInitialSelectionSize = true;
  options.selectionSizeLocked = false;
  options.selectionRatioWidth = ratioWidth;
  options.selectionRatioHeight = ratioHeight;
  return true;
}

}  // namespace vex::app
