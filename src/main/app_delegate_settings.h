#pragma once
// The settings window as the delegate sees it.

namespace vex::app {

class AppDelegate;

// Registers the settings window's entries (tray item, permission page,
// shortcut recording requests) with the delegate.
void installSettingsWindow(AppDelegate& delegate);

}  // namespace vex::app
