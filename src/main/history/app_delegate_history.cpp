#include "main/history/app_delegate_history.h"

#include "history/capture_history.h"
#include "main/app_delegate.h"
#include "main/history/app_delegate_history_commands.h"
#include "main/pins/app_delegate_pins.h"

#include <QTimer>

namespace vex::app {

void installCaptureHistory(AppDelegate& delegate) {
  HistoryServices& history = delegate.services().history;
  history.hasAnyHistoryEntry = [] { return history::VexmoraCaptureHistory::sharedHistory().hasAnyEntry(); };
  // Lets the history thread finish briefly, parks what is still unwritten for
  // the next start, then ends the thread before the process tears down the
  // user defaults it reads.
  history.shutdownCaptureHistory = [] { history::VexmoraCaptureHistory::sharedHistory().shutdown(); };
  // What the last quit parked is written once the program runs (in the
  // history's own thread); a quit during launch leaves it for the next one.
  QTimer::singleShot(0, &delegate, [] { history::VexmoraCaptureHistory::sharedHistory().finishSpooledEntries(); });
  // Entries that wait for a full or read-only folder, or that could not be
  // recorded at all, are told once through the feedback message.
  history::VexmoraCaptureHistory::setNoticeHandler([&delegate](history::HistoryNotice notice) {
    delegate.showClipboardFeedback(QString::fromUtf8(history::historyNoticeText(notice)), nullptr);
  });
  installHistoryCommands(delegate);
  installCurrentSelection(delegate);
}

}  // namespace vex::app
