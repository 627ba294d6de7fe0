#pragma once
// The self-test mode as the delegate wires it.

#include <vector>

namespace vex::selftest {
struct AlertHook;
}

namespace vex::app {

class AppDelegate;

// Registers the dispatcher and the launch-time tests in the delegate's
// services, with the capture windows, the tray and the update item they reach.
void installSelfTests(AppDelegate& delegate);
// The alerts and small dialogs of the program, each raised through the code
// that raises it for the user.
void addSelfTestAlerts(AppDelegate& delegate, std::vector<selftest::AlertHook>& alerts);

}  // namespace vex::app
