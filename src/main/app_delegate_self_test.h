#pragma once
// The self-test mode as the delegate wires it.

namespace vex::app {

class AppDelegate;

// Registers the dispatcher and the launch-time tests in the delegate's
// services, with the capture windows, the tray and the update item they reach.
void installSelfTests(AppDelegate& delegate);

}  // namespace vex::app
