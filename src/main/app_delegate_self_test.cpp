#include "main/app_delegate_self_test.h"

#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_window.h"
#include "main/app_delegate.h"
#include "main/program_entry.h"
#include "selftest/self_test_runner.h"

#include <QMenu>
#include <QPointer>

namespace vex::app {

namespace {

TrayController* trayOf(AppDelegate& delegate) {
  const auto& tray = delegate.services().shell.trayController;
  return tray ? tray() : nullptr;
}

}  // namespace

void installSelfTests(AppDelegate& delegate) {
  selftest::SelfTestHooks hooks;
  AppDelegate* d = &delegate;
  hooks.terminate = [d] { d->quitApp(); };
  hooks.processLaunchTime = [] { return processLaunchTime(); };
  hooks.presentOverlaysWithMode = [d](int64_t mode) {
    auto* triggers = d->findChild<capture::CaptureTriggers*>();
    return triggers && triggers->presentOverlaysWithMode(mode);
  };
  hooks.overlayWindows = [d] {
    std::vector<capture::OverlayWindow*> windows;
    if (auto* triggers = d->findChild<capture::CaptureTriggers*>())
      for (const QPointer<capture::OverlayWindow>& window : triggers->overlayWindows())
        if (window) windows.push_back(window.data());
    return windows;
  };
  hooks.trayMenu = [d]() -> QMenu* {
    TrayController* tray = trayOf(*d);
    return tray ? tray->trayMenu() : nullptr;
  };
  hooks.trayMenuModel = [d] {
    TrayController* tray = trayOf(*d);
    return tray ? tray->menuModel() : TrayMenuModel();
  };
  hooks.trayMenuWillOpen = [d] {
    if (TrayController* tray = trayOf(*d)) tray->menuWillOpen();
  };
  hooks.trayMenuDidClose = [d] {
    if (TrayController* tray = trayOf(*d)) tray->menuDidClose();
  };
  hooks.trayActionWithTag = [d](int tag) -> QAction* {
    TrayController* tray = trayOf(*d);
    return tray ? tray->actionWithTag(tag) : nullptr;
  };
  hooks.setUpdateAvailable = [d](bool available) {
    auto* updates = d->findChild<UpdateController*>();
    if (!updates) return;
    updates->setUpdateAvailable(available);
    updates->updateUpdateMenuItem();
  };
  // The current-selection reader's slot stays empty until the reader is
  // wired: the selection diagnostic then reports it unavailable.
  // The Markdown renderer's slot stays empty until the renderer is wired:
  // the Markdown diagnostic then reports it missing.

  auto* runner = new selftest::SelfTestRunner(std::move(hooks), &delegate);
  AutomationServices& automation = delegate.services().automation;
  automation.runSelfTestIfRequested = [runner] { runner->runSelfTestIfRequested(); };
  automation.runTrayMenuSelfTest = [runner] { runner->runTrayMenuSelfTest(); };
  automation.runCurrentSelectionSelfTest = [runner] { runner->runCurrentSelectionSelfTest(); };
  automation.runUIElementRecognitionSelfTest = [runner] { runner->runUIElementRecognitionSelfTest(); };
}

}  // namespace vex::app
