#pragma once
// The capture history as the delegate sees it.

namespace vex::app {

class AppDelegate;

// Registers the history store's part in the tray (whether any entry exists)
// and in the shutdown order (quit waits until every queued write is on disk).
void installCaptureHistory(AppDelegate& delegate);

}  // namespace vex::app
