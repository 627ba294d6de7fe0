#include "main/program_entry_subsystems.h"

#include "main/app_delegate.h"
#include "main/capture/app_delegate_capture.h"
#include "main/history/app_delegate_history.h"
#include "main/app_delegate_desktop_tools.h"
#include "main/app_delegate_settings.h"
#include "main/app_delegate_help.h"
#include "main/app_delegate_update.h"
#include "main/pins/app_delegate_pins.h"
#include "main/automation/app_delegate_automation.h"
#include "main/app_delegate_self_test.h"

namespace vex::app {

InstalledSubsystems installSubsystems(AppDelegate& delegate) {
  const QObjectList before = delegate.children();
  // Each subsystem adds its registration here as it is built, e.g.
  //   installTray(delegate);
  installPins(delegate);
  installCaptureOverlay(delegate);
  installCaptureHistory(delegate);
  installDesktopTools(delegate);
  installSettingsWindow(delegate);
  installUpdates(delegate);
  installHelp(delegate);
  // Last: automation calls into every subsystem above.
  installAutomation(delegate);
  installSelfTests(delegate);
  InstalledSubsystems installed;
  for (QObject* child : delegate.children())
    if (!before.contains(child)) installed.emplace_back(child);
  return installed;
}

void releaseSubsystems(AppDelegate& delegate, InstalledSubsystems& installed) {
  // The pins were made after every subsystem (restored once the launch was
  // done, or made since): they go first, while what they use still exists.
  if (const auto& releasePins = delegate.services().pins.releasePins) releasePins();
  for (auto it = installed.rbegin(); it != installed.rend(); ++it) delete it->data();
  installed.clear();
  // The shell's own services stay until the shell parts are released.
  AppServices& services = delegate.services();
  ShellParts shell = std::move(services.shell);
  services = {};
  services.shell = std::move(shell);
}

}  // namespace vex::app
