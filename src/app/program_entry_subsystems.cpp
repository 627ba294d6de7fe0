#include "app/program_entry_subsystems.h"

#include "app/app_delegate.h"

namespace vex::app {

void installSubsystems(AppDelegate& delegate) {
  // Each subsystem adds its registration here as it is built, e.g.
  //   installTray(delegate);
  (void)delegate;
}

}  // namespace vex::app
