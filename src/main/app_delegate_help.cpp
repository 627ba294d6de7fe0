/*
 * Connects the Help command to the help window and opens the settings window at a fixed section,
 * doing nothing while the settings service is unset.
 */
#include "main/app_delegate_help.h"

#include "app/help/help_window.h"
#include "main/app_delegate.h"

namespace vex::app {

void installHelp(AppDelegate& delegate) { delegate.services().commands.showHelp = [] { vex::app::showHelp(); }; }

void showSettings(AppDelegate& delegate) {
  const auto& show = delegate.services().settings.showSettingsSection;
  if (show) show(0, false, false);
}

void showAbout(AppDelegate& delegate) {
  const auto& show = delegate.services().settings.showSettingsSection;
  if (show) show(5, false, false);
}

}  // namespace vex::app
