/*
 * Carries out requests that reach the application as external arguments. The installed handler
 * gives the argument parser a host with three callbacks, for feedback, consent and execution;
 * execution ends in one switch that calls the delegate's services or a helper for history, pins,
 * documents or text recognition. Each action returns a numeric result code, where Accepted is used
 * for work that may still be going on. Service slots can be empty, and most direct uses here
 * answer Unsupported in that case.
 */
#include "main/automation/app_delegate_automation.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QScreen>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "automation/external_requests.h"
#include "automation/result_files.h"
#include "capture/overlay/overlay_window.h"
#include "history/capture_history.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"
#include "main/app_delegate_settings.h"
#include "history/content/pin_content.h"
#include "platform/data/user_defaults.h"

namespace vex::app {

namespace {

using automation::ActionRequest;
using automation::AutomationAction;
using automation::AutomationResult;

// An empty slot counts as no open capture.
bool captureOpen(AppDelegate& delegate) {
  const auto& has = delegate.services().commands.hasOpenCaptureWindows;
  return has && has();
}

// Starts a capture and returns without waiting for it, so Accepted says that it began, not that an
// image exists. The options go straight to the command and not through the delegate's pending
// ones.
int performCapture(AppDelegate& delegate, const ActionRequest& r) {
  AppServices& s = delegate.services();
  if (!s.commands.startCaptureWithOptions) return resultCode(AutomationResult::Unsupported);
  if (r.capture.output == static_cast<uint8_t>(automation::AutomationOutput::History)) {
    auto& history = history::VexmoraCaptureHistory::sharedHistory();
    // Checked before the capture opens, so the user does not select a region whose result could
    // not be recorded.
    if (!history.isEnabled() || history.isPaused()) {
      delegate.showClipboardFeedback(QStringLiteral("请先在菜单的“本地历史”中启用记录"), targetScreenForPin());
      return resultCode(AutomationResult::ExecutionFailed);
    }
  }
  // Every mode, the live ones included, starts like a tray or hot-key capture:
  // the user selects the region (and starts a live mode from its panel), and
  // the capture carries out the output itself when it ends.
  PendingCaptureOptions options;
  options.captureMode = r.capture.mode;
  options.irregularMode = static_cast<qint64>(automation::irregularModeForStyle(r.capture.irregularStyle));
  options.fixedPolygonSides = r.capture.sides;
  // Both sides must be positive for a preset selection. A request of 800 by 0 sets this to false,
  // although the size is still copied below.
  options.hasInitialSelectionSize = r.capture.width > 0 && r.capture.height > 0;
  options.initialSelectionSize = QSizeF(r.capture.width, r.capture.height);
  options.automationOutput = r.capture.output;
  options.automationHorizontalLongCapture = r.horizontal;
  // The path arrives as bytes in the file system's encoding. QFile::decodeName turns them into a
  // QString by the platform's rule for file names.
  options.automationTargetPath = QFile::decodeName(QByteArray::fromStdString(r.targetPath));
  s.commands.startCaptureWithOptions(options);
  return resultCode(AutomationResult::Accepted);
}

// All or nothing: the first path that fails its check ends the request before anything is pinned.
// With three paths and the second missing, the answer is NotFound and the first is not shown
// either.
int performPinPaths(AppDelegate& delegate, const ActionRequest& r) {
  QList<QUrl> urls;
  for (const std::string& path : r.paths) {
    // Judged on the opened file, so nothing is swapped in after the check.
    switch (automation::checkInputPath(path, true)) {
      case automation::InputOpenStatus::Ok: break;
      case automation::InputOpenStatus::NotAllowed: return resultCode(AutomationResult::PermissionDenied);
      default: return resultCode(AutomationResult::NotFound);
    }
    urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
  }
  const auto content = history::makeFilePinContent(urls);
  // The paths have passed their checks by now, so a failure to build the content is reported as a
  // limit and not as a missing file.
  if (!content) return resultCode(AutomationResult::ResourceLimitExceeded);
  presentFilePinContent(delegate, *content, targetScreenForPin());
  return resultCode(AutomationResult::Accepted);
}

// Runs a command that takes no arguments and returns nothing. The caller picks the answer, since
// the command itself cannot tell whether it has finished or merely started.
int runSimple(const std::function<void()>& f, AutomationResult answer) {
  if (!f) return resultCode(AutomationResult::Unsupported);
  f();
  return resultCode(answer);
}

}  // namespace

// Shows a modal question and returns true when the second button was clicked. The nested event
// loop lets other requests and withdrawals in while it waits, so state read before the call may
// have changed after it.
bool runConfirmationAlert(AppDelegate& delegate, const QString& message, const QString& informativeText,
                          const QStringList& buttons, const QString& title) {
  // A request its sender took back asks nothing more.
  if (delegate.runningRequestWithdrawn()) return false;
  // A capture steps aside (and lets go of the keyboard) while the alert shows.
  const bool hideCapture = captureOpen(delegate);
  // The state is kept in hideCapture, so that the windows are shown again below just when they
  // were hidden here.
  if (hideCapture) capture::hideOverlayWindows();
  // Alerts are kept wide enough for their titles, so the question is never cut.
  const QString shownTitle = title.isEmpty() ? QString::fromUtf8(kAlertTitle) : title;
  QMessageBox box(QMessageBox::Warning, shownTitle, localizedText(message), QMessageBox::NoButton);
  // Unlike the message and the buttons, this text is shown as passed, so the caller has to
  // localize it first.
  box.setInformativeText(informativeText);
  QList<QPushButton*> added;
  for (int i = 0; i < buttons.size(); ++i) {
    added << box.addButton(localizedText(buttons[i]), i == 0 ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
  }
  // The first button is the safe default, also for Return and Escape.
  if (!added.isEmpty()) {
    box.setDefaultButton(added.first());
    box.setEscapeButton(added.first());
  }
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Must come before exec: a withdrawal that arrives during the nested loop rejects the tracked
  // dialog. No second button was clicked then, so the answer is false.
  delegate.trackRequestAlert(&box);
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
  if (hideCapture) capture::reshowOverlayWindowsAfterCapture();
  // Consent is the second button alone. With fewer than two buttons, or with a third one clicked,
  // the result is false, although the third also has the accept role.
  return added.size() >= 2 && box.clickedButton() == added[1];
}

// Here r is the request to carry out, and asGiven is passed on to text recognition alone.
int performAutomationAction(AppDelegate& delegate, const ActionRequest& r, const ActionRequest& asGiven) {
  AppServices& s = delegate.services();
  switch (static_cast<AutomationAction>(r.action)) {
    case AutomationAction::Capture:
      return performCapture(delegate, r);
    case AutomationAction::PinClipboard:
      triggerClipboardPinFromPasteboardOnScreen(delegate, targetScreenForPin());
      return resultCode(AutomationResult::Accepted);
    case AutomationAction::PinPaths:
      return performPinPaths(delegate, r);
    case AutomationAction::RestorePins:
      return runSimple(s.pins.restoreAllMousePassthroughPins, AutomationResult::Success);
    case AutomationAction::SmartPaste:
      // The choice is stored before the monitor is started or stopped, and the menu is rebuilt
      // last, when both have changed.
      platform::UserDefaults::standard().setBool(QStringLiteral("SmartPasteEnabled"), r.value);
      if (r.value) {
        delegate.configureSmartPasteMonitor();
      } else {
        delegate.stopSmartPasteMonitor();
      }
      if (s.shell.rebuildTrayMenu) s.shell.rebuildTrayMenu();
      return resultCode(AutomationResult::Success);
    case AutomationAction::LaunchAtLogin: {
      if (!s.shell.setLaunchAtLogin) return resultCode(AutomationResult::Unsupported);
      QString error;
      const bool changed = s.shell.setLaunchAtLogin(r.value, &error);
      // Rebuilt after a failed change too, so the menu is not left showing a state that was merely
      // asked for.
      if (s.shell.rebuildTrayMenu) s.shell.rebuildTrayMenu();
      return resultCode(changed ? AutomationResult::Success : AutomationResult::ExecutionFailed);
    }
    case AutomationAction::HistoryOpen:
    case AutomationAction::HistoryList:
    case AutomationAction::HistoryLatest:
    case AutomationAction::HistoryPin:
    case AutomationAction::HistoryCopy:
    case AutomationAction::HistorySave:
    case AutomationAction::HistoryDelete:
    case AutomationAction::HistoryClear:
    case AutomationAction::HistoryEnable:
    case AutomationAction::HistoryPause:
    case AutomationAction::HistorySettings:
      return performHistoryAction(delegate, r);
    case AutomationAction::HistoryDockShow:
      return runSimple(s.history.showHistoryDock, AutomationResult::Success);
    case AutomationAction::HistoryDockHide:
      return runSimple(s.history.hideHistoryDock, AutomationResult::Success);
    case AutomationAction::HistoryDockToggle:
      return runSimple(s.history.toggleHistoryDock, AutomationResult::Success);
    case AutomationAction::PinsList:
    case AutomationAction::Pins:
      return performPinsAction(delegate, r);
    case AutomationAction::Capabilities:
    case AutomationAction::Status:
      return performDocumentAction(delegate, r);
    case AutomationAction::SettingsOpen:
      return resultCode(openSettingsSectionForAutomation(s.settings, r.settingsSection));
    case AutomationAction::Preferences:
      return resultCode(openPreferencesForAutomation(s.settings));
    case AutomationAction::Help:
      return runSimple(s.commands.showHelp, AutomationResult::Accepted);
    case AutomationAction::About:
      return resultCode(openAboutForAutomation(s.settings));
    case AutomationAction::Tool:
      if (!s.commands.toggleDesktopTool) return resultCode(AutomationResult::Unsupported);
      s.commands.toggleDesktopTool(r.numericValue);
      return resultCode(AutomationResult::Accepted);
    case AutomationAction::Quit:
      // Later, so that the answer reaches the requester first.
      QTimer::singleShot(200, &delegate, [&delegate] { delegate.quitApp(); });
      return resultCode(AutomationResult::Accepted);
    case AutomationAction::Ocr:
      return performOcrAction(delegate, r, asGiven);
  }
  // Each case above returns, so this is reached by an action number that matches none of them.
  return resultCode(AutomationResult::Unsupported);
}

// Registers the history and text recognition parts, then the handler for external arguments. The
// handler keeps a reference to the delegate, which must outlive it.
void installAutomation(AppDelegate& delegate) {
  installHistoryShellCommands(delegate);
  installAutomationOcr(delegate);
  delegate.services().automation.handleExternalArguments = [&delegate](const QStringList& arguments) {
    automation::AutomationHost host;
    host.showFeedbackMessage = [&delegate](const QString& text) {
      // Notes the text on the request now running, from where runRequest passes it to the reply.
      // The sender thus gets the same message that the screen shows.
      delegate.noteAutomationMessage(text);
      delegate.showClipboardFeedback(text, targetScreenForPin());
    };
    host.askConsent = [&delegate](const automation::ConsentQuestion& question) {
      QString informative = localizedText(question.informativeText);
      // A name too long for the alert is cut in its middle: its end stays in sight.
      if (!question.paths.isEmpty()) {
        // No screen is found when the pointer lies outside them all; the primary screen then sets
        // the room for the text.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        const QString paths = pathPartsElidedInTheMiddle(
            question.paths, QFontMetricsF(QApplication::font("QMessageBox")),
            alertDetailRoom(screen ? screen : QGuiApplication::primaryScreen()));
        // The paths go in after localization, because the lookup needs the sentence with its
        // placeholder still in it.
        informative = formatText(informative, {paths});
      }
      // The order of the buttons matters: the first is the refusal and the default, the second the
      // one that runConfirmationAlert takes as consent.
      return runConfirmationAlert(delegate, question.message, informative,
                                  {QStringLiteral("取消"), QStringLiteral("允许")}, question.title);
    };
    host.perform = [&delegate](const ActionRequest& request, const ActionRequest& asGiven) {
      return performAutomationAction(delegate, request, asGiven);
    };
    return automation::handleExternalArguments(arguments, host);
  };
}

}  // namespace vex::app
