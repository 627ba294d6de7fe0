#pragma once
// Launch at login through the desktop's XDG autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/vexmora.desktop runs the absolute path of the
// running executable. An entry of the same name in a system autostart folder
// ($XDG_CONFIG_DIRS, default /etc/xdg) counts too, unless the user's own
// entry hides it. Called on the main thread.

#include <QString>

namespace vex::app {

enum class LaunchAtLoginStatus : unsigned {
  Off = 0,
  On = 1,
  // Registered but awaiting the user's approval. Linux has no approval step,
  // so this value never comes back from launchAtLoginStatus().
  RequiresApproval = 2,
};

struct LaunchAtLoginError {
  QString domain;
  int code = 0;
  QString message;  // the user-facing description, in the UI language
  QString detail;   // what went wrong on the system (English, for the log)
};

inline constexpr char kLaunchAtLoginErrorDomain[] = "NSOSStatusErrorDomain";

LaunchAtLoginStatus launchAtLoginStatus();
// True when an active autostart entry (the user's or a system one) runs this
// executable.
bool legacyLoginItemExists();
// True for On and RequiresApproval.
bool isLaunchAtLoginEnabled();
// Switches launch at login on or off. On failure answers false and fills the
// error when one is asked for.
bool setLaunchAtLogin(bool enabled, LaunchAtLoginError* error = nullptr);

// Where the user's entry lives, and the program an entry should run.
QString userAutostartEntryPath();
QString runningExecutablePath();

}  // namespace vex::app
