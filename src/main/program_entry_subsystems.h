#pragma once

namespace vex::app {

class AppDelegate;

// Lets every built subsystem register its services with the delegate before
// launch; one line per subsystem in program_entry_subsystems.cpp.
void installSubsystems(AppDelegate& delegate);

}  // namespace vex::app
