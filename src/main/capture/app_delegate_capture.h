#pragma once
// The capture overlay as the delegate sees it.

#include <cstdint>
#include <functional>
#include <memory>

namespace vex::capture {
struct OverlayCollaborators;
}

namespace vex::toolbar {
class ToolbarLiveCaptures;
}

namespace vex::app {

class AppDelegate;

// Registers the capture commands (triggerScreenshotWithMode, the desktop-tool
// toggle, the close observer) in the delegate's services.
void installCaptureOverlay(AppDelegate& delegate);
// The toolbar of a finished selection and the capture's outputs (copy, save,
// pin, history), with the delegate's feedback and the in-app shortcut slots,
// put into the seams the captures are opened with (with the text recognition,
// the live modes and the scrolling capture's wheel).
void addCaptureToolbarAndOutputs(AppDelegate& delegate, capture::OverlayCollaborators& seams);
// The capture panel, the timed capture and the GIF recording, put into the
// seams; the result carries the panel's actions for the toolbar dispatch.
std::shared_ptr<toolbar::ToolbarLiveCaptures> makeLiveCaptureActions(capture::OverlayCollaborators& seams);
// While a capture window holds the keyboard, global hot keys arrive as keys
// of the capture view; they are handed to `deliver` as hot-key events.
void forwardCaptureHotkeysTo(std::function<void(uint32_t signature, uint32_t id, bool pressed)> deliver,
                             std::function<bool(uint32_t nativeKeycode, uint32_t time)> repeatsAHeldKey = nullptr);

}  // namespace vex::app
