/*
 * Runs the smart-paste monitor's life in the delegate: it is made lazily through the history
 * services' factory, started after a delay at launch, and stopped or dropped on request. Starting
 * on its own needs both the user's setting and the accessibility permission, while the toggle
 * tries at once and reports if the monitor is not running.
 */
#include "main/app_delegate.h"

#include "platform/base/main_queue.h"
#include "platform/data/user_defaults.h"

#include <QPointer>

namespace vex::app {

bool smartPasteEnabledSetting();  // app_delegate_defaults.cpp

void AppDelegate::ensureSmartPasteMonitor() {
  if (smartPasteMonitor_ || !services_.history.makeSmartPasteMonitor) return;
  // The monitor's callbacks hold a guarded pointer, so a call after the delegate is gone does
  // nothing.
  QPointer<AppDelegate> self(this);
  smartPasteMonitor_ = services_.history.makeSmartPasteMonitor(
      [self] {
        return self && self->services_.commands.hasOpenCaptureWindows &&
               self->services_.commands.hasOpenCaptureWindows();
      },
      [self](const QString& text) {
        if (self) self->showClipboardFeedback(text, nullptr);
      });
}

void AppDelegate::configureSmartPasteMonitor() {
  if (!smartPasteEnabledSetting()) return;
  QPointer<AppDelegate> self(this);
  // Started here if the accessibility status is known by then, else once it
  // is read (installShellParts follows the status).
  platform::dispatchToMainAfter(750, [self] {
    if (self) self->startSmartPasteIfNeeded();
  });
}

void AppDelegate::startSmartPasteIfNeeded() {
  const auto& trusted = services_.shell.hasAccessibilityPermission;
  if (!smartPasteEnabledSetting() || !trusted || !trusted()) return;
  // Makes repeated calls harmless, whether from the delayed start or a status change.
  if (smartPasteMonitor_ && smartPasteMonitor_->isRunning()) return;
  ensureSmartPasteMonitor();
  if (smartPasteMonitor_) smartPasteMonitor_->start();
}

void AppDelegate::stopSmartPasteMonitor() {
  if (smartPasteMonitor_) smartPasteMonitor_->stop();
}

void AppDelegate::toggleSmartPaste() {
  const bool wasOn = smartPasteEnabledSetting();
  // Stored first, so a delayed start that fires later reads the new choice.
  platform::UserDefaults::standard().setBool(QStringLiteral("SmartPasteEnabled"), !wasOn);
  if (wasOn) {
    stopSmartPasteMonitor();
    smartPasteMonitor_.reset();
    return;
  }
  const auto& trusted = services_.shell.hasAccessibilityPermission;
  if ((!trusted || !trusted()) && services_.settings.showPermissionWindow) services_.settings.showPermissionWindow();
  ensureSmartPasteMonitor();
  if (smartPasteMonitor_) smartPasteMonitor_->start();
  if (!smartPasteMonitor_ || !smartPasteMonitor_->isRunning()) {
    showClipboardFeedback(QStringLiteral("智能粘贴需要辅助功能权限"), nullptr);
  }
}

}  // namespace vex::app
