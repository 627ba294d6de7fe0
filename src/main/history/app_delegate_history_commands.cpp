// The history's commands as the delegate offers them: the history dock (hot
// key, automation), the tray's pin-latest, open-folder and clear commands, and
// the tray's custom-size submenu.
#include "main/history/app_delegate_history_commands.h"

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "history/capture_history.h"
#include "history/clipboard_history_recorder.h"
#include "history/dock/history_dock.h"
#include "history/smart_paste/smart_paste_monitor.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vex::app {

namespace {

// The delegate's view of the smart-paste monitor.
class SmartPasteMonitorAdapter final : public SmartPasteMonitor {
 public:
  // Both callbacks are moved straight into the wrapped monitor, which the adapter owns by value,
  // so destroying the adapter destroys the monitor with it.
  SmartPasteMonitorAdapter(std::function<bool()> overlayActive, std::function<void(const QString&)> feedback)
      : monitor_(std::move(overlayActive), std::move(feedback)) {}
  bool start() override { return monitor_.start(); }
  void stop() override { monitor_.stop(); }
  bool isRunning() const override { return monitor_.isRunning(); }

 private:
  history::VexmoraSmartPasteMonitor monitor_;
};

// Shared by the dock's pin hook and the tray's pin-latest command. False means no pin was shown:
// the artifact or screen was null, or the window could not be made. The null test must come first
// because the frame is computed from the artifact's image and the screen.
bool pinHistoryArtifact(const history::VexmoraCaptureHistory::ArtifactPointer& artifact,
                        const std::optional<history::VexmoraPinContentData>& content, QScreen* screen) {
  if (!artifact || !screen) return false;
  pins::PinWindow* pin = pins::PinWindow::initWithCaptureArtifact(artifact, pinFrameCentredOnScreen(artifact->image(), screen), content);
  if (!pin) return false;
  pin->orderFront(true);
  return true;
}

// Asks the store for a single entry and then loads its artifact and its pin content separately by
// identifier. An empty history ends quietly, and so does an artifact that fails to load, since the
// helper turns a null one away and its result is not used here.
void pinLatestHistoryEntry() {
  auto& store = history::VexmoraCaptureHistory::sharedHistory();
  const auto entries = store.entriesWithLimit(1);
  if (entries.isEmpty()) return;
  const QString identifier = entries.first().identifier;
  const auto artifact = store.loadArtifactWithIdentifier(identifier);
  const auto content = store.loadPinContentWithIdentifier(identifier);
  pinHistoryArtifact(artifact, content, targetScreenForPin());
}

}  // namespace

// Both the clearing and the showing of alerts are passed in, so this function holds just the
// order: ask, clear, report. `clear` is not called unless the confirm button was clicked, and
// `runAlert` runs a second time when clearing fails.
int requestHistoryClearWithConfirmation(const std::function<bool(history::HistoryError*)>& clear,
                                        const std::function<int(QMessageBox&)>& runAlert) {
  QMessageBox ask(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), localizedText(QStringLiteral("清空本地历史？")));
  ask.setInformativeText(localizedText(QStringLiteral("此操作无法撤销。")));
  QPushButton* cancel = ask.addButton(localizedText(QStringLiteral("取消")), QMessageBox::RejectRole);
  QPushButton* confirm = ask.addButton(localizedText(QStringLiteral("清空")), QMessageBox::AcceptRole);
  // Return keeps the history: only a deliberate choice of "清空" clears it.
  ask.setDefaultButton(cancel);
  ask.setWindowFlag(Qt::WindowStaysOnTopHint);
  runAlert(ask);
  // The clicked button decides, not the value `runAlert` returns. A box that was closed or never
  // shown has no confirm click, so it counts as declined and gives 5.
  if (ask.clickedButton() != confirm) return 5;
  history::HistoryError error;
  if (clear(&error)) return 0;
  platform::logLine(QStringLiteral("清空本地历史失败: %1").arg(error.message).toStdString());
  QMessageBox failed(QMessageBox::Warning, QString::fromUtf8(kAlertTitle),
                     localizedText(QStringLiteral("历史记录清空失败")));
  // The store's own message is preferred; the general hint about folder permissions fills in when
  // the store gave none, so the alert is never left without an explanation.
  failed.setInformativeText(error.message.isEmpty()
                                ? localizedText(QStringLiteral("历史目录仍包含未删除的数据，请检查目录权限后重试。"))
                                : error.message);
  failed.setWindowFlag(Qt::WindowStaysOnTopHint);
  runAlert(failed);
  return 8;
}

// Fills the delegate's history and command slots and connects the dock with the pins, the desktop
// tools and the clipboard recorder. Several lambdas keep references to the delegate or its
// services, so both must outlive the hooks stored here.
void installHistoryCommands(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  history::VexmoraHistoryDock& dock = history::VexmoraHistoryDock::sharedDock();
  history::HistoryDockHooks& hooks = dock.hooks();
  // Lets the dock bring forward a pin that already exists for an entry, going by the entry's
  // identifier.
  hooks.activateExistingPin = [](const QString& identifier) {
    return pins::PinStore::shared().activateExistingIdentifier(identifier);
  };
  hooks.pinArtifact = pinHistoryArtifact;
  // The ruler's and the caliper's controls keep clear of the dock in front of them.
  hooks.framesChanged = [](std::vector<QRect> frames) {
    desktop_tools::VexmoraDesktopTools::sharedTools().setWindowsInFront(std::move(frames));
  };
  // The shell's slot is looked up when the hook runs, not now, so it may be filled after this
  // installation and may also stay empty.
  hooks.scheduleMemoryRelief = [&s] {
    if (s.shell.scheduleMemoryRelief) s.shell.scheduleMemoryRelief();
  };
  // The first listing is taken on a worker after launch, so the first open is quick.
  QMetaObject::invokeMethod(
      &delegate, [] { history::VexmoraHistoryDock::sharedDock().warmUp(); }, Qt::QueuedConnection);
  s.history.toggleHistoryDock = [] { history::VexmoraHistoryDock::sharedDock().toggle(); };
  s.history.showHistoryDock = [] { history::VexmoraHistoryDock::sharedDock().show(); };
  s.history.hideHistoryDock = [] { history::VexmoraHistoryDock::sharedDock().hide(); };
  s.history.isHistoryDockVisible = [] { return history::VexmoraHistoryDock::sharedDock().isVisible(); };
  s.history.reloadHistoryDockIfVisible = [] { history::VexmoraHistoryDock::sharedDock().reloadIfVisible(); };
  s.history.shutdownHistoryDock = [] { history::VexmoraHistoryDock::sharedDock().shutdown(); };

  history::VexmoraClipboardHistory& recorder = history::VexmoraClipboardHistory::sharedRecorder();
  // The recorder reaches the dock through this callback alone, so a newly recorded entry can
  // refresh an open dock without the recorder knowing the dock's type.
  recorder.setReloadDock([] { history::VexmoraHistoryDock::sharedDock().reloadIfVisible(); });
  s.history.syncClipboardRecorder = [] { history::VexmoraClipboardHistory::sharedRecorder().syncEnabled(); };
  s.history.shutdownClipboardRecorder = [] { history::VexmoraClipboardHistory::sharedRecorder().shutdown(); };

  // A factory rather than a shared instance: each call builds a new monitor, and the caller owns
  // it.
  s.history.makeSmartPasteMonitor = [](std::function<bool()> overlayActive,
                                       std::function<void(const QString&)> feedback) -> std::unique_ptr<SmartPasteMonitor> {
    return std::make_unique<SmartPasteMonitorAdapter>(std::move(overlayActive), std::move(feedback));
  };

  s.commands.pinLatestHistoryEntry = pinLatestHistoryEntry;
  s.commands.openHistoryFolder = [] { history::VexmoraCaptureHistory::sharedHistory().openHistoryFolder(); };
  // Passes the result code on to the caller: 0, 5 or 8. The alert runner below serves the question
  // as well as the failure alert, so both are tracked and both take the keyboard.
  s.commands.requestHistoryClearWithConfirmation = [&s, &delegate] {
    const int result = requestHistoryClearWithConfirmation(
        [](history::HistoryError* error) {
          return history::VexmoraCaptureHistory::sharedHistory().clearHistory(error);
        },
        [&delegate](QMessageBox& box) {
          // A request its sender took back asks nothing more (and clears nothing).
          if (delegate.runningRequestWithdrawn()) return 0;
          // Registered before the box runs, while the delegate can still reach it; exec() below
          // does not return until the box is closed.
          delegate.trackRequestAlert(&box);
          // The question takes the keyboard (also with no window manager to hand it over).
          QTimer::singleShot(0, &box, [&box] {
            // The zero timer fires inside exec()'s event loop, when the box is already being
            // shown; activating it before exec() would come too early. With the box as the timer's
            // context, the call is dropped if the box is destroyed first.
            box.activateWindow();
            if (QWindow* window = box.windowHandle()) window->requestActivate();
          });
          return box.exec();
        });
    // Just a completed clear changes what the tray and the dock should show; after 5 or 8 both are
    // left as they are.
    if (result == 0) {
      if (s.shell.updateHistoryMenuItems) s.shell.updateHistoryMenuItems();
      history::VexmoraHistoryDock::sharedDock().reloadIfVisible();
    }
    return result;
  };

}

}  // namespace vex::app
