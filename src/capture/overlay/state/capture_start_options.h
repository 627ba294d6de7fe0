#pragma once
// What a trigger asks of the capture it starts, beside the mode: the shape
// tool, the initial selection and what the capture does when finished. The
// hot keys, the tray and automation fill one set; the capture triggers hand it
// to the windows they open, and every capture window keeps what it was started
// with as part of its own state.

#include <QSizeF>
#include <QString>

#include <cstdint>

namespace vex::capture {

inline constexpr int64_t kIrregularFreehand = 0;
inline constexpr int64_t kIrregularPen = 1;

struct CaptureStartOptions {
  int64_t irregularMode = kIrregularPen;
  int64_t fixedPolygonSides = 4;
  QSizeF initialSelectionSize;  // points (pixels, see below), or the two ratio terms
  bool hasInitialSelectionSize = false;
  // The initial size is in pixels of the screen that gets it, not points: the
  // tray's sizes name the picture they give ("512 x 512" is 512 pixels on a
  // screen of any scale).
  bool initialSelectionSizeInPixels = false;
  bool selectionSizeLocked = false;  // the initial selection keeps its size
  int64_t selectionRatioWidth = 0;   // both above 0: resizing keeps this ratio
  int64_t selectionRatioHeight = 0;
  int64_t automationOutput = 0;  // 0 interactive, 1 copy, 2 save, 3 pin, 4 history only
  bool automationHorizontalLongCapture = false;
  QString automationTargetPath;  // where an automation save writes; never overwritten
};

// No initial selection, no size lock, no ratio: a capture the user selects.
void clearInitialSelection(CaptureStartOptions& options);
// What one capture start uses up: the initial selection's flag, its lock and
// ratio, the automation output, the horizontal flag and the target path. The
// shape tool, the side count and the initial size stay for later captures.
void resetOneShotCaptureOptions(CaptureStartOptions& options);
// What the window of one screen takes from a start's options: all of them,
// but the initial selection (its flag, lock and ratio) only on the one screen
// that gets it; the size itself goes to every window.
CaptureStartOptions windowStartOptions(const CaptureStartOptions& pending, bool getsInitialSelection);

}  // namespace vex::capture
