#pragma once
// Stacking levels of the windows a capture shows, bottom to top: the capture
// windows, the passive hints (usage guide, toasts, colour HUD, tips), then the
// controls (toolbar, pickers, capture panel) by their own levels above the
// capture. A control therefore always stands in front of every hint.

#include "platform/windows/window_stacking_order.h"

namespace vex::capture {

inline constexpr int kCaptureHintLevel = platform::kScreenSaverWindowLevel + 1;
// A control `aboveCapture` levels above the capture windows.
constexpr int captureControlLevel(int aboveCapture) { return kCaptureHintLevel + aboveCapture; }

}  // namespace vex::capture
