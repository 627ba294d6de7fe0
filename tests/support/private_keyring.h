#pragma once
// Starts a private gnome-keyring-daemon for the current (private) D-Bus session,
// with HOME and XDG_RUNTIME_DIR in a temporary folder and an unlocked default
// collection, so that no unlock prompt can ever appear. Tests that use it run
// with ENV display, which gives them their own session bus.

#include <string>

namespace vex::testing {

// Returns an empty string on success, else what went wrong.
std::string startPrivateKeyring();
void stopPrivateKeyring();

}  // namespace vex::testing
