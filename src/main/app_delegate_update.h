#pragma once
// The update check, download and installation as the delegate sees them.

namespace vex::app {

class AppDelegate;

// Registers the update commands: the launch check, the tray's version item
// and the installer that replaces the running program's install tree.
void installUpdates(AppDelegate& delegate);

}  // namespace vex::app
