/*
 * Sorts a failed write's errno through the history folder's own classification, so pins keep no
 * errno table here; an unclassed error gets the retry-later text.
 */
#include "pins/pin_write_notice.h"

#include "history/history_write_budget.h"

namespace vex::pins {

const char* pinWriteFailureNotice(int errnoValue) {
  switch (history::historyWriteProblemForErrno(errnoValue)) {
    case history::HistoryWriteProblem::DiskFull:
      return kPinsWaitForRoomNotice;
    case history::HistoryWriteProblem::ReadOnly:
      return kPinFolderReadOnlyNotice;
    case history::HistoryWriteProblem::Other:
      break;
  }
  return kPinsNotSavedYetNotice;
}

}  // namespace vex::pins
