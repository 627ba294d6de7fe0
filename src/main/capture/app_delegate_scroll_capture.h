#pragma once
// The scrolling capture's place in the application: the panel's start and
// finish items, and its Esc, copy and save hot keys on the shell's global hot keys.

#include "toolbar/capture_toolbar_seams.h"

#include <memory>

namespace vex::platform {
class GlobalHotkeys;
}

namespace vex::app {

// The live captures with the scrolling capture's start and finish; every other
// item goes to `others` (the capture panel's own implementation, if any).
std::shared_ptr<toolbar::ToolbarLiveCaptures> withScrollingCapture(
    std::shared_ptr<toolbar::ToolbarLiveCaptures> others);
// The capture registers and releases Esc and the copy and save keys through
// these hot keys (which outlive it).
void installScrollingCaptureHotkeys(platform::GlobalHotkeys* hotkeys);
// The hot-key handler's "VXLE" presses.
void endScrollingCaptureFromHotkey(uint32_t hotkeyId);

}  // namespace vex::app
