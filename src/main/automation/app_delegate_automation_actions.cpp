// The automation actions of the history, the pins and the status documents.
#include "main/automation/app_delegate_automation.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "app/system/permissions.h"
#include "automation/action_request.h"
#include "automation/external_requests.h"
#include "automation/automation_json.h"
#include "automation/result_files.h"
#include "capture/output/capture_output_clipboard.h"
#include "history/capture_history.h"
#include "history/pasteboard_readers.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

namespace vex::app {

namespace {

using automation::ActionRequest;
using automation::AutomationAction;
using automation::AutomationResult;

// Carries out history, pin and status requests by turning each into calls on the shared history
// store, the pin store and the delegate's services, and answers with an AutomationResult number.
// Requests for a listing or a status have two outlets: with an empty targetPath a short message
// appears on screen, otherwise a JSON document is written to that path. Loading an entry can fail
// in two ways, and the reason text from the store tells a missing entry from an unreadable one.
// Clearing the history runs through a command slot in the delegate's services, so a clear request
// needs that slot filled beforehand, by installHistoryShellCommands or another part.
history::VexmoraCaptureHistory& store() { return history::VexmoraCaptureHistory::sharedHistory(); }

// An answer shown on the screen is also the answer a second `vexmora` prints.
void show(AppDelegate& delegate, const QString& text) {
  delegate.noteAutomationMessage(text);
  delegate.showClipboardFeedback(text, targetScreenForPin());
}

// The hook may be unset; the change in the store then stands and just the menu refresh is skipped.
// Call this after the store has changed, so that the menu is refreshed from the new state.
void updateHistoryMenuItems(AppDelegate& delegate) {
  if (delegate.services().shell.updateHistoryMenuItems) delegate.services().shell.updateHistoryMenuItems();
}

// A new pin of a history entry at its own size, centred on the target screen.
int pinHistoryEntry(const QString& identifier) {
  QString whyNot;
  // A null artifact with a reason means the entry could not be read (ExecutionFailed); a null
  // artifact with an empty reason falls through to NotFound below.
  const auto artifact = store().loadArtifactWithIdentifier(identifier, &whyNot);
  if (!artifact && !whyNot.isEmpty()) {
    // Listed, but its files do not read: that is no missing entry.
    automation::noteActionRefusal(whyNot.toStdString());
    return resultCode(AutomationResult::ExecutionFailed);
  }
  QScreen* screen = targetScreenForPin();
  // Both pointers are used without a check to work out the frame below, so a missing screen also
  // has to end here; it is answered as NotFound too.
  if (!artifact || !screen) return resultCode(AutomationResult::NotFound);
  pins::PinWindow* pin = pins::PinWindow::initWithCaptureArtifact(
      artifact, pinFrameCentredOnScreen(artifact->image(), screen), store().loadPinContentWithIdentifier(identifier));
  if (!pin) return resultCode(AutomationResult::NotFound);
  pin->orderFront(true);
  return resultCode(AutomationResult::Success);
}

// Searches the capped listing from the front and returns a copy, so the result stays valid after
// the temporary list is gone. An identifier outside that listing gives nullopt.
std::optional<history::VexmoraCaptureHistoryEntry> listedEntry(const std::string& identifier) {
  for (const auto& entry : store().entriesWithLimit(history::kHistoryListingCap)) {
    if (entry.identifier.toStdString() == identifier) return entry;
  }
  return std::nullopt;
}

// Shared last step of the history list, the pin list and the status documents: a failed write
// becomes ExecutionFailed.
int writeDocument(const std::string& path, const std::string& document) {
  return resultCode(automation::writeAutomationJSON(path, document) ? AutomationResult::Success
                                                                  : AutomationResult::ExecutionFailed);
}

}  // namespace

// Dispatches on the raw action number; a value without a case here answers Unsupported. Each
// branch reads just the request fields it needs, so the others may hold anything.
int performHistoryAction(AppDelegate& delegate, const ActionRequest& r) {
  const QString identifier = QString::fromStdString(r.itemId);
  switch (static_cast<AutomationAction>(r.action)) {
    case AutomationAction::HistoryOpen:
      return resultCode(store().openHistoryFolder() ? AutomationResult::Success : AutomationResult::ExecutionFailed);
    case AutomationAction::HistoryList: {
      // Both outlets use this one list, so the number on screen and the rows of the document come
      // from the same selection.
      const auto entries = store().entriesWithLimit(history::kHistoryListingCap);
      if (r.targetPath.empty()) {
        show(delegate, localizedFormattedText(QStringLiteral("本地历史共 %lu 项"), {QVariant::fromValue<qulonglong>(entries.size())}));
        return resultCode(AutomationResult::Success);
      }
      std::vector<automation::HistoryListItem> items;
      items.reserve(static_cast<size_t>(entries.size()));
      for (const auto& entry : entries) {
        // An entry whose image file is gone is still listed, with a size of 0. Its path is written
        // in the file system's own encoding.
        const QFileInfo png(entry.imagePath());
        items.push_back({entry.identifier.toStdString(), entry.createdUnixMilliseconds,
                         png.exists() ? static_cast<int64_t>(png.size()) : 0, entry.typeLabel.toStdString(),
                         QFile::encodeName(entry.imagePath()).toStdString()});
      }
      return writeDocument(r.targetPath, automation::historyListDocument(items));
    }
    case AutomationAction::HistoryLatest: {
      // Takes the first entry of a one-entry listing as the latest, which depends on the store
      // listing the newest first.
      const auto entries = store().entriesWithLimit(1);
      if (entries.isEmpty()) return resultCode(AutomationResult::NotFound);
      return pinHistoryEntry(entries.first().identifier);
    }
    case AutomationAction::HistoryPin:
      return pinHistoryEntry(identifier);
    case AutomationAction::HistoryCopy: {
      QString whyNot;
      // Same split as in pinHistoryEntry: a reason means unreadable, no reason means not found.
      const auto artifact = store().loadArtifactWithIdentifier(identifier, &whyNot);
      if (!artifact && !whyNot.isEmpty()) {
        automation::noteActionRefusal(whyNot.toStdString());
        return resultCode(AutomationResult::ExecutionFailed);
      }
      if (!artifact) return resultCode(AutomationResult::NotFound);
      // A history entry copied again is no new entry of the clipboard history.
      return resultCode(history::noteOwnPasteboardWriteIfSucceeded(capture::writeImageToClipboard(artifact->image()))
                            ? AutomationResult::Success
                            : AutomationResult::ExecutionFailed);
    }
    case AutomationAction::HistorySave: {
      // Saving needs just the path of the entry's image file, so the entry is looked up in the
      // listing and its artifact is not loaded.
      const auto entry = listedEntry(r.itemId);
      if (!entry) return resultCode(AutomationResult::NotFound);
      // Created exclusively: an existing file at the target is never replaced.
      std::string error;
      if (!automation::copyFileWithoutOverwriting(QFile::encodeName(entry->imagePath()).toStdString(), r.targetPath,
                                                  &error)) {
        // The reason goes to the log; the caller sees ExecutionFailed alone.
        platform::logLine("history save failed: " + error);
        return resultCode(AutomationResult::ExecutionFailed);
      }
      return resultCode(AutomationResult::Success);
    }
    // The alert returns true for its second button, so the cancel button must stay first in the
    // list; swapping the two would delete on cancel.
    case AutomationAction::HistoryDelete:
      // Asked always, also for a request from inside the program.
      if (!runConfirmationAlert(delegate, QStringLiteral("删除指定截图历史项？"), QString(),
                                {QStringLiteral("取消"), QStringLiteral("删除")})) {
        // Declining has its own answer, so a caller can tell it from a deletion that found
        // nothing.
        return resultCode(AutomationResult::PermissionDenied);
      }
      return resultCode(store().deleteArtifactWithIdentifier(identifier) ? AutomationResult::Success
                                                                      : AutomationResult::NotFound);
    case AutomationAction::HistoryClear: {
      // The command asks for confirmation itself and returns a finished result number, so nothing
      // is asked or converted here.
      const auto& clear = delegate.services().commands.requestHistoryClearWithConfirmation;
      return clear ? clear() : resultCode(AutomationResult::Unsupported);
    }
    case AutomationAction::HistoryEnable:
      // The request carries the wanted state: true switches the history on, false switches it off.
      store().setEnabled(r.value);
      updateHistoryMenuItems(delegate);
      return resultCode(AutomationResult::Success);
    case AutomationAction::HistoryPause:
      // Works the same way: true pauses, false resumes.
      store().setPaused(r.value);
      updateHistoryMenuItems(delegate);
      return resultCode(AutomationResult::Success);
    case AutomationAction::HistorySettings:
      // A negative maximum is raised to 0 before the unsigned cast; -1 would otherwise turn into
      // 18446744073709551615. The retention days are passed on as given.
      return resultCode(store().updateRetentionDays(r.retentionDays, static_cast<uint64_t>(std::max(0, r.maximumEntries)))
                         ? AutomationResult::Success
                         : AutomationResult::ExecutionFailed);
    default:
      return resultCode(AutomationResult::Unsupported);
  }
}

// Handles two requests: Pins controls a pin, and any other action number is treated as the pin
// listing, so the caller must send nothing else here.
int performPinsAction(AppDelegate& delegate, const ActionRequest& r) {
  pins::PinStore& pins = pins::PinStore::shared();
  if (r.action == static_cast<uint8_t>(AutomationAction::Pins)) {
    // For a control command targetPath is an argument of the command, not the place for a
    // document.
    return resultCode(pins.controlIdentifier(QString::fromStdString(r.itemId), r.pinCommand, r.numericValue, r.value,
                                          QString::fromStdString(r.targetPath))
                       ? AutomationResult::Success
                       : AutomationResult::NotFound);
  }
  const auto snapshots = pins.snapshots();
  if (r.targetPath.empty()) {
    show(delegate, localizedFormattedText(QStringLiteral("当前共 %lu 个贴图"), {QVariant::fromValue<qulonglong>(snapshots.size())}));
    return resultCode(AutomationResult::Success);
  }
  std::vector<automation::PinListItem> items;
  items.reserve(snapshots.size());
  for (const auto& pin : snapshots) {
    // The values are matched to the fields of PinListItem by position, so a change of order there
    // must be repeated here.
    items.push_back({pin.identifier.toStdString(), pin.frame.x, pin.frame.y, pin.frame.width, pin.frame.height,
                     pin.opacityPercent, pin.scalePercent, pin.rotationDegrees, pin.mirrored, pin.mousePassthrough});
  }
  return writeDocument(r.targetPath, automation::pinsListDocument(items));
}

int performDocumentAction(AppDelegate& delegate, const ActionRequest& r) {
  AppServices& s = delegate.services();
  // Any action other than Capabilities is answered as a status request.
  const bool capabilities = r.action == static_cast<uint8_t>(AutomationAction::Capabilities);
  if (r.targetPath.empty()) {
    show(delegate, capabilities ? QStringLiteral("Vexmora 自动化能力可用") : QStringLiteral("Vexmora 状态正常"));
    return resultCode(AutomationResult::Success);
  }
  const std::string version = delegate.applicationVersion().toStdString();
  // Leaves before the status values are gathered, since this document needs just the version.
  if (capabilities) return writeDocument(r.targetPath, automation::capabilitiesDocument(version));
  automation::StatusValues status;
  status.appVersion = version;
  status.screenRecordingPermission = hasScreenCapturePermission();
  // An unset hook is not called and counts as false. The dock, capture and login values below
  // follow the same rule.
  status.accessibilityPermission = s.shell.hasAccessibilityPermission && s.shell.hasAccessibilityPermission();
  status.historyEnabled = store().isEnabled();
  status.historyPaused = store().isPaused();
  status.historyRetentionDays = store().retentionDays();
  status.historyMaximumEntries = static_cast<int64_t>(store().maximumEntries());
  status.pinCount = static_cast<int64_t>(pins::PinStore::shared().snapshots().size());
  status.historyDockVisible = s.history.isHistoryDockVisible && s.history.isHistoryDockVisible();
  status.captureActive = s.commands.hasOpenCaptureWindows && s.commands.hasOpenCaptureWindows();
  status.smartPasteEnabled = platform::UserDefaults::standard().boolForKey(QStringLiteral("SmartPasteEnabled"));
  status.launchAtLoginEnabled = s.shell.isLaunchAtLoginEnabled && s.shell.isLaunchAtLoginEnabled();
  return writeDocument(r.targetPath, automation::statusDocument(status));
}

// Fills each slot only when it is empty, so parts with their own version should register before
// this runs.
void installHistoryShellCommands(AppDelegate& delegate) {
  ShellCommands& c = delegate.services().commands;
  if (!c.pinLatestHistoryEntry) {
    c.pinLatestHistoryEntry = [] {
      // The result number is dropped: with an empty history the command does nothing.
      const auto entries = store().entriesWithLimit(1);
      if (!entries.isEmpty()) pinHistoryEntry(entries.first().identifier);
    };
  }
  if (!c.openHistoryFolder) c.openHistoryFolder = [] { store().openHistoryFolder(); };
  if (!c.requestHistoryClearWithConfirmation) {
    // The delegate is captured by reference and must outlive the stored command.
    c.requestHistoryClearWithConfirmation = [&delegate] {
      if (!runConfirmationAlert(delegate, QStringLiteral("清空本地历史？"), localizedText(QStringLiteral("此操作无法撤销。")),
                                {QStringLiteral("取消"), QStringLiteral("清空")})) {
        return resultCode(AutomationResult::PermissionDenied);
      }
      history::HistoryError error;
      // The menu is refreshed on success alone. A failure is logged and shown in a modal box, so
      // its result is returned after the user has closed that box.
      if (store().clearHistory(&error)) {
        updateHistoryMenuItems(delegate);
        return resultCode(AutomationResult::Success);
      }
      platform::logLine(QStringLiteral("清空本地历史失败: %1").arg(error.message).toStdString());
      QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), localizedText(QStringLiteral("历史记录清空失败")));
      // A general hint about the folder's permissions stands in when the store gives no message.
      box.setInformativeText(error.message.isEmpty()
                                 ? localizedText(QStringLiteral("历史目录仍包含未删除的数据，请检查目录权限后重试。"))
                                 : error.message);
      box.exec();
      return resultCode(AutomationResult::ExecutionFailed);
    };
  }
}

}  // namespace vex::app
