/*
 * Both triggers write the same set of mode, size, lock and ratio fields, so whichever runs last
 * fully replaces the other's choice.
 */
#include "main/capture/capture_start_options.h"

namespace vex::app {

bool applyCustomSizeTrigger(PendingCaptureOptions& options, double width, double height) {
  // Written as a negated test so that a NaN size is refused too.
  if (!(width >= 2 && height >= 2)) return false;
  options.captureMode = 0;
  options.fixedPolygonSides = 4;
  options.initialSelectionSize = QSizeF(width, height);
  options.hasInitialSelectionSize = true;
  options.initialSelectionSizeInPixels = true;
  options.selectionSizeLocked = true;
  options.selectionRatioWidth = options.selectionRatioHeight = 0;
  return true;
}

bool applyRatioTrigger(PendingCaptureOptions& options, qint64 ratioWidth, qint64 ratioHeight) {
  if (ratioWidth <= 0 || ratioHeight <= 0) return false;
  options.captureMode = 0;
  options.fixedPolygonSides = 4;
  // For 16:9 this stores 16 x 9 as a shape, hence the pixel flag is false below.
  options.initialSelectionSize = QSizeF(double(ratioWidth), double(ratioHeight));
  options.hasInitialSelectionSize = true;
  options.initialSelectionSizeInPixels = false;
  options.selectionSizeLocked = false;
  options.selectionRatioWidth = ratioWidth;
  options.selectionRatioHeight = ratioHeight;
  return true;
}

}  // namespace vex::app
