#pragma once
// Whether assistive technologies may read other applications: the AT-SPI
// accessibility bus reports itself enabled (org.a11y.Status.IsEnabled on the
// session bus). Asks without prompting and without changing anything.

namespace vex::platform {

// False when the session bus or the accessibility bus cannot be reached
// within the time-out, or the answer is not a boolean.
bool isAccessibilityBusEnabled(int timeoutMilliseconds = 500);

}  // namespace vex::platform
