#include "main/history/app_delegate_history.h"

#include "app/text/localized_text.h"
#include "app/text/recovered_work_notice_route.h"
#include "app/text/text_format.h"
#include "history/capture_history.h"
#include "main/app_delegate.h"
#include "main/history/app_delegate_history_commands.h"
#include "main/pins/app_delegate_pins.h"


namespace vex::app {

void installCaptureHistory(AppDelegate& delegate) {
  HistoryServices& history = delegate.services().history;
  history.hasAnyHistoryEntry = [] { return history::VexmoraCaptureHistory::sharedHistory().hasAnyEntry(); };
  // Lets the history thread finish briefly, parks what is still unwritten for
  // the next start, then ends the thread before the process tears down the
  // user defaults it reads.
  history.shutdownCaptureHistory = [] { history::VexmoraCaptureHistory::sharedHistory().shutdown(); };
  history.parkCaptureHistoryForQuit = [] { history::VexmoraCaptureHistory::sharedHistory().parkForQuit(); };
  // What the last quit parked is written in the history's own thread from
  // launch on; a quit meanwhile leaves the rest for the next start. The store
  // is made here, on the main thread, before anything may ask it to wind down.
  history::VexmoraCaptureHistory::sharedHistory().finishSpooledEntries();
  // Entries that wait for a full or read-only folder, that could not be
  // recorded at all or that the last quit lost are told once, as lost work:
  // the notice stays until it can be read.
  history::VexmoraCaptureHistory::setNoticeHandler(
      [&delegate](history::HistoryNotice notice, int count, std::function<void()> shown) {
        const QString text =
            app::formatText(app::localizedText(QString::fromUtf8(history::historyNoticeText(notice))), {count});
        if (!app::showRecoveredWorkNotice(text, app::RecoveredWorkPlace::Unspecified, shown)) {
          delegate.showClipboardFeedback(text, nullptr);
          shown();
        }
      });
  installHistoryCommands(delegate);
  installCurrentSelection(delegate);
}

}  // namespace vex::app
