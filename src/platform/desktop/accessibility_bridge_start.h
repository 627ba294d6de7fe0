#pragma once
// Qt's AT-SPI bridge is made on the first question about accessibility, on
// the main thread. When the accessibility bus launcher (org.a11y.Bus) owns
// its name, the bridge then reads the launcher's two status switches and
// waits for each answer (25 s each): a launcher still starting on a busy
// machine, or hung, stalls the whole launch. So the launcher is asked on a
// worker first; the bridge is made before any window, either as Qt makes it
// (the launcher has answered, or owns no name) or, while the launcher is
// silent or the bus has not said whether it is there, with Qt's environment
// switch QT_LINUX_ACCESSIBILITY_ALWAYS_ON (listed with the AT-SPI2 variables
// that force a program's accessibility on) set for that moment: the bridge
// then skips the status reads and connects whenever the launcher hands out
// the bus's address, so a screen reader started later still finds the
// program.

class QDBusMessage;

namespace vex::platform {

// How the bridge was made.
enum class AccessibilityBridgeStart {
  AsQtMakesIt,          // the launcher answered or is not there: Qt reads the status itself
  WithoutStatusReads,   // the launcher was silent: connects once it gives the address
  ChosenByEnvironment,  // the session set the bus address or the switch itself
};

// What the session bus said, when asked whether the launcher owns its name.
// Only a plain "no" means there is no launcher: a bus that did not answer in
// time (or answered with an error) leaves it unknown.
enum class LauncherName { Owned, NotOwned, Unknown };
LauncherName launcherNameFromReply(const QDBusMessage& reply);

// Puts Qt's switch in the environment before the process's first thread, for
// the bridge to use or take away once the launcher's answer is known: adding a
// variable while other threads run moves the array that libdbus's getenv
// reads on the session bus's thread (a crash seen at launch), while taking
// one away only shifts pointers in place. A session that set the switch or
// the bus address itself keeps its own. Call once, before any thread exists;
// a process that makes no bridge (a second instance) releases it.
void reserveAccessibilitySwitch();
void releaseAccessibilitySwitch();

// Asks the launcher on a worker thread. Call once, right after the
// application object exists.
void askAccessibilityBusLauncher();

// Makes Qt's bridge now, on the main thread, before any window exists.
// Waits at most `answerWaitMilliseconds` for the worker's answer, never for
// the launcher itself.
AccessibilityBridgeStart startQtAccessibilityBridge(int answerWaitMilliseconds);

}  // namespace vex::platform
