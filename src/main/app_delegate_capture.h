#pragma once
// The capture overlay as the delegate sees it.

#include <cstdint>
#include <functional>

namespace vex::app {

class AppDelegate;

// Registers the capture commands (triggerScreenshotWithMode, the desktop-tool
// toggle, the close observer) in the delegate's services.
void installCaptureOverlay(AppDelegate& delegate);
// The toolbar of a finished selection and the capture's outputs (copy, save,
// pin, history), with the delegate's feedback and the in-app shortcut slots.
void installCaptureToolbarAndOutputs(AppDelegate& delegate);
// While a capture window holds the keyboard, global hot keys arrive as keys
// of the capture view; they are handed to `deliver` as hot-key events.
void forwardCaptureHotkeysTo(std::function<void(uint32_t signature, uint32_t id, bool pressed)> deliver);

}  // namespace vex::app
