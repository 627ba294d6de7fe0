/*
 * Connects the self-test runner to the running program. A table of hooks is filled with lambdas
 * that reach the delegate, its child objects and its service slots; the runner built from that
 * table is then offered through four automation slots. Hooks that need the tray, the capture
 * triggers or the updater look them up when called, so the order of installation does not matter
 * to them, and a missing part gives a null, empty or false answer, or no action.
 */
#include "main/app_delegate_self_test.h"

#include "app/tray/tray_controller.h"
#include "app/update/update_controller.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_window.h"
#include "main/app_delegate.h"
#include "main/program_entry.h"
#include "selftest/self_test_runner.h"
#include "main/pins/app_delegate_pins.h"
#include "settings/settings_window.h"
#include "history/smart_paste/smart_paste_target_folder.h"

#include <QMenu>
#include <QPointer>

namespace vex::app {

namespace {

// Null both when the slot is empty and when the slot itself answers null, so callers need a single
// test.
TrayController* trayOf(AppDelegate& delegate) {
  const auto& tray = delegate.services().shell.trayController;
  return tray ? tray() : nullptr;
}

}  // namespace

void installSelfTests(AppDelegate& delegate) {
  selftest::SelfTestHooks hooks;
  // The hooks keep this raw pointer, so the delegate must outlive the runner that holds them.
  AppDelegate* d = &delegate;
  hooks.terminate = [d] { d->quitApp(); };
  hooks.processLaunchTime = [] { return processLaunchTime(); };
  hooks.presentOverlaysWithMode = [d](int64_t mode) {
    auto* triggers = d->findChild<capture::CaptureTriggers*>();
    return triggers && triggers->presentOverlaysWithMode(mode);
  };
  // Windows already destroyed show up as null QPointers and are dropped. The answer holds raw
  // pointers, so it should be used at once and not kept while windows may close.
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
  // The flag is set before the menu item is refreshed, so that the refresh works from the new
  // state.
  hooks.setUpdateAvailable = [d](bool available) {
    auto* updates = d->findChild<UpdateController*>();
    if (!updates) return;
    updates->setUpdateAvailable(available);
    updates->updateUpdateMenuItem();
  };
  hooks.currentSelection.request = [d](qint64 processIdentifier, bool isFileManager,
                                       std::function<void(const selftest::SelectionReadResult&)> completion) {
    // The reader is created first, because a request without a reader is refused.
    HistoryServices& history = d->services().history;
    if (history.createCurrentSelectionReader) history.createCurrentSelectionReader();
    const bool started =
        history.requestCurrentSelection &&
        history.requestCurrentSelection(int32_t(processIdentifier), isFileManager,
                                        [completion](bool answered, const QString& text, bool textTooLong) {
                                          // The kind keeps its default when nothing was answered,
                                          // or when the text is empty without being too long.
                                          // Empty text marked as too long still counts as a
                                          // selection.
                                          selftest::SelectionReadResult result;
                                          // Linux file managers publish no selected files: text only.
                                          if (answered && (!text.isEmpty() || textTooLong)) result.kind = 1;
                                          result.text = text;
                                          result.textTooLong = textTooLong;
                                          completion(result);
                                        });
    // A request that did not start brings no answer later, so the completion is called here with a
    // default result; otherwise the test would wait for nothing.
    if (!started) completion(selftest::SelectionReadResult{});
  };
  // The process identifier is ignored; the window class alone decides.
  hooks.currentSelection.isFileManager = [](qint64, const QString& windowClass) {
    platform::PasteFocus focus;
    focus.wmInstance = windowClass.toUtf8();
    return history::isFileManagerWindow(focus);
  };
  hooks.settingsController = [d] { return d->findChild<settings::SettingsController*>(); };
  hooks.presentClipboardPinImage = [](const QImage& image, const std::optional<history::VexmoraPinContentData>& content,
                                       QScreen* screen, int pageIndex) {
    return presentClipboardPinImage(image, content, screen, pageIndex);
  };

  // Every alert and small dialog a user can meet, for the text-fit diagnostic.
  addSelfTestAlerts(delegate, hooks.alerts);

  // The hooks are moved into the runner, so each hook, the alerts included, must be set before
  // this line.
  auto* runner = new selftest::SelfTestRunner(std::move(hooks), &delegate);
  AutomationServices& automation = delegate.services().automation;
  automation.runSelfTestIfRequested = [runner] { runner->runSelfTestIfRequested(); };
  automation.runTrayMenuSelfTest = [runner] { runner->runTrayMenuSelfTest(); };
  automation.runCurrentSelectionSelfTest = [runner] { runner->runCurrentSelectionSelfTest(); };
  automation.runUIElementRecognitionSelfTest = [runner] { runner->runUIElementRecognitionSelfTest(); };
}

}  // namespace vex::app
