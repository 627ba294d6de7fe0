#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

namespace vex::app {

class AppDelegate;

// The objects the subsystems hung on the delegate, in the order they were built.
using InstalledSubsystems = std::vector<QPointer<QObject>>;

// Lets every built subsystem register its services with the delegate before
// launch; one line per subsystem in program_entry_subsystems.cpp.
InstalledSubsystems installSubsystems(AppDelegate& delegate);

// Destroys the subsystems in the reverse order of their installation while
// the application object still exists (each may watch windows or the
// application of the ones built before it), and drops the services they
// registered, so that nothing later calls into a destroyed subsystem.
void releaseSubsystems(AppDelegate& delegate, InstalledSubsystems& installed);

}  // namespace vex::app
