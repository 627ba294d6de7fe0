#include "main/app_delegate.h"

#include "app/system/single_instance.h"
#include "app/update/update_configuration.h"
#include "platform/base/main_queue.h"
#include "platform/base/system_log.h"

#include <QPointer>

#include <cstdio>

namespace vex::app {

bool autoUpdateEnabledSetting();   // app_delegate_defaults.cpp
bool smartPasteEnabledSetting();   // app_delegate_defaults.cpp

void AppDelegate::applicationDidFinishLaunching() {
  if (secondaryInstance_ || launched_) return;
  launched_ = true;
  // Wakes are received from here on: the bus connection needs the application
  // object, which a second instance never creates before it knows its role.
  // Until the tray exists they are queued.
  if (singleInstance_) {
    singleInstance_->startListening(
        [this](const std::optional<QStringList>& arguments, const QString& responseName, const QString& requester) {
          handleSingleInstanceWake(arguments, responseName, requester);
        });
    singleInstance_->setInvalidArgumentsHandler([this](const QString& responseName, const QString& requester) {
      QString message;
      const int result = runRequest(requester, responseName, [this] { return handleInvalidForwardedArguments(); },
                                    &message);
      if (!responseName.isEmpty() && singleInstance_)
        singleInstance_->postReply(requester, responseName, result, message);
    });
    singleInstance_->setWithdrawHandler([this](const QString& responseName, const QString& requester) {
      withdrawForwardedRequest(responseName, requester);
    });
  }

  // A stop between two steps leaves nothing half done: each step below
  // either ran whole or not at all, and the shutdown undoes only those that ran.
  if (launchStopped()) return;
  registerLaunchDefaults();
  settleUiLanguage();
  tellOfDamagedDefaults();
  if (services_.shell.announceDisplaySession) services_.shell.announceDisplaySession();
  cleanUpInAppShortcuts();
  resetPendingCaptureOptions();

  if (launchStopped()) return;
  if (services_.history.createCurrentSelectionReader) services_.history.createCurrentSelectionReader();
  setupTray();
  if (services_.commands.subscribePinGroupHudNotification) services_.commands.subscribePinGroupHudNotification();
  if (launchStopped()) return;
  pinGroupsRestored_ = true;
  if (services_.pins.restorePersistedPinGroups && !services_.pins.restorePersistedPinGroups()) {
    platform::logRaw("[Vexmora] pin group restore failed; using default group");
  }
  if (services_.commands.registerUpdateNotificationCategory) {
    services_.commands.registerUpdateNotificationCategory();
  }

  if (launchStopped()) return;
  if (startupArgumentsInvalid_) {
    // Nobody to answer at launch; the refusal is logged instead of running a
    // request whose arguments could not be read as typed.
    platform::logRaw("[Vexmora] 启动参数包含无效的 UTF-8 文本，请求已拒绝");
  } else if (!startupActionArguments_.isEmpty()) {
    QString message;
    const int result = runRequest({}, {}, [this] { return handleExternalArguments(startupActionArguments_); }, &message);
    // The command line that started this process hears of a refusal too.
    if (result >= 2 && !message.isEmpty()) std::fprintf(stderr, "vexmora: %s\n", message.toLocal8Bit().constData());
  }
  runQueuedExternalRequests();

  const QString selfTest = qEnvironmentVariable("VEXMORA_SELF_TEST");
  const auto runLaunchSelfTest = [](const std::function<void()>& test) {
    if (test) test();
  };
  if (selfTest == QLatin1String("single-instance")) {
    runLaunchSelfTest(services_.automation.runSelfTestIfRequested);
    return;
  }
  if (selfTest == QLatin1String("tray")) {
    runLaunchSelfTest(services_.automation.runTrayMenuSelfTest);
    return;
  }
  if (selfTest == QLatin1String("selection")) {
    runLaunchSelfTest(services_.automation.runCurrentSelectionSelfTest);
    return;
  }
  if (selfTest == QLatin1String("ui-recognition")) {
    runLaunchSelfTest(services_.automation.runUIElementRecognitionSelfTest);
    return;
  }

  // A failed registration reports itself and does not stop the launch.
  if (launchStopped()) return;
  setupHotKeyHandler();
  registerGlobalHotkey();
  registerClipboardHotkey();
  registerHistoryHotkey();
  registerModeHotkeys();
  if (services_.commands.setupOverlayCloseObserver) services_.commands.setupOverlayCloseObserver();

  // The first-launch window counts as shown once it opens: a launch stopped
  // before it opens it at the next launch.
  if (launchStopped()) return;
  if (selfTest.isEmpty()) {
    if (services_.settings.showPermissionWindowAtLaunchIfNeeded) {
      services_.settings.showPermissionWindowAtLaunchIfNeeded();
    }
    // A build without an update service has no launch check at all.
    if (autoUpdateEnabledSetting() && updateServiceConfigured()) {
      QPointer<AppDelegate> self(this);
      platform::dispatchToMainAfter(3000, [self] {
        if (self && self->services_.commands.checkForUpdatesAutomatically) {
          self->services_.commands.checkForUpdatesAutomatically(true);
        }
      });
    }
  }
  configureSmartPasteMonitor();
  if (services_.history.syncClipboardRecorder) services_.history.syncClipboardRecorder();
  if (services_.commands.registerServicesProvider) services_.commands.registerServicesProvider();
  runLaunchSelfTest(services_.automation.runSelfTestIfRequested);
}

void AppDelegate::applicationDidBecomeActive() {
  if (!launched_) return;
  if (services_.settings.refreshPermissionWindow) services_.settings.refreshPermissionWindow();
  if (services_.settings.refreshSettingsValues) services_.settings.refreshSettingsValues();
  startSmartPasteIfNeeded();
}

void AppDelegate::resetPendingCaptureOptions() {
  pendingCapture_ = PendingCaptureOptions{};
}

}  // namespace vex::app
