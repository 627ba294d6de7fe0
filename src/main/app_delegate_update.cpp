/*
 * Creates the update controller and connects it both ways: hooks let it reach the tray's version
 * item and quit the program, and the delegate's command slots lead the launch check and the menu
 * to it. The delegate is the controller's parent, which keeps the plain pointer in the slots valid
 * while the delegate lives.
 */
#include "main/app_delegate_update.h"

#include "app/update/update_controller.h"
#include "main/app_delegate.h"

#include <QAction>
#include <QCoreApplication>

namespace vex::app {

void installUpdates(AppDelegate& delegate) {
  UpdateHooks hooks;
  hooks.installedVersion = delegate.applicationVersion();
  hooks.programPath = QCoreApplication::applicationFilePath();
  hooks.programPid = QCoreApplication::applicationPid();
  AppDelegate* d = &delegate;
  // Looked up at each call; the answer is null while the tray has not registered the slot.
  hooks.versionItem = [d]() -> QAction* {
    const auto& item = d->services().shell.trayVersionItem;
    return item ? item() : nullptr;
  };
  hooks.quitApp = [d] { d->quitApp(); };
  auto* controller = new UpdateController(std::move(hooks), &delegate);

  ShellCommands& commands = delegate.services().commands;
  // Notification actions travel with each notification here: nothing to
  // register ahead.
  commands.registerUpdateNotificationCategory = [] {};
  commands.checkForUpdatesAutomatically = [controller](bool automatic) {
    controller->checkForUpdatesAutomatically(automatic);
  };
  commands.checkForUpdatesFromMenu = [controller] { controller->checkForUpdatesFromMenu(); };
  commands.updateUpdateMenuItem = [controller](QMenu&, QAction& item) { controller->updateUpdateMenuItem(item); };
}

}  // namespace vex::app
