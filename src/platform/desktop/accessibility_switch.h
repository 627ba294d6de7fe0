#pragma once
// Turns the desktop's accessibility bus on (org.a11y.Status.IsEnabled = true
// on the session bus): the user's own choice from the settings window.
namespace vex::platform {
// True when the bus accepted the change within the time-out.
bool enableAccessibilityBus(int timeoutMilliseconds = 1000);
}  // namespace vex::platform
