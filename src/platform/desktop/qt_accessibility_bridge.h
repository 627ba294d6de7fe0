#pragma once
// Qt's own AT-SPI bridge lets screen readers read our windows. Left to
// itself it asks the session's accessibility bus launcher whether assistive
// technologies are on with blocking calls (up to 25 s each) on the thread
// that first shows a window, and again on that thread whenever the launcher
// appears: a launcher still starting under load, or hanging, stalls the
// main thread and with it the tray, the hot keys and the first window.
//
// So the program asks instead, on a worker (AccessibilityStatusMonitor).
// Before the application object exists Qt is told that assistive
// technologies are on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), so its bridge never
// asks and only fetches the accessibility bus's address, without blocking.
// Once the bridge exists its own on-switch is cut, and the bridge is switched
// on when the monitor reads IsEnabled or ScreenReaderEnabled and the
// accessibility bus is connected, off when both go off. A user who set
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON or AT_SPI_BUS_ADDRESS keeps Qt's own way.

namespace vex::platform {

// Before the QApplication is made (reads and sets the environment).
void prepareQtAccessibilityBridge();
// Right after the QApplication is made, on the main thread. False when the
// bridge could not be taken over: it then stays on while the accessibility
// bus is connected, as Qt's "always on" does.
bool driveQtAccessibilityBridge();

}  // namespace vex::platform
