#pragma once
// The help window and the two settings shortcuts that live beside it.

namespace vex::app {

class AppDelegate;

// Registers the tray's Help item.
void installHelp(AppDelegate& delegate);

// The settings window on General (0) or About (5), without a shortcut capture.
void showSettings(AppDelegate& delegate);
void showAbout(AppDelegate& delegate);

}  // namespace vex::app
