#include "main/app_delegate_history.h"

#include "history/capture_history.h"
#include "main/app_delegate.h"
#include "main/app_delegate_history_commands.h"
#include "main/app_delegate_pins.h"

namespace vex::app {

void installCaptureHistory(AppDelegate& delegate) {
  HistoryServices& history = delegate.services().history;
  history.hasAnyHistoryEntry = [] { return history::VexmoraCaptureHistory::sharedHistory().hasAnyEntry(); };
  // Blocks until queued writes and clean-ups are done, then ends the history
  // thread before the process tears down the user defaults it reads.
  history.shutdownCaptureHistory = [] { history::VexmoraCaptureHistory::sharedHistory().shutdown(); };
  installHistoryCommands(delegate);
  installCurrentSelection(delegate);
}

}  // namespace vex::app
