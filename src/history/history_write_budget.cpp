/*
 * Keeps two separate counts, pictures waiting in memory and failed entries kept for a retry, and
 * maps write errors to the notice and wait that follow. Each successful placeQueued() or
 * keepFailed() is to be paired with one release of the same byte count, or the room stays taken.
 */
#include "history/history_write_budget.h"

#include <algorithm>
#include <cerrno>

namespace vex::history {

HeldPlacement HistoryWriteBudget::placeQueued(uint64_t bytes) {
  // Subtracting from the limit avoids overflow in a sum. With a limit of 256 and 200 held, 60 more
  // goes to the spool, since 200 exceeds 196.
  if (bytes > heldLimit_ || heldBytes_ > heldLimit_ - bytes) return HeldPlacement::Spool;
  heldBytes_ += bytes;
  return HeldPlacement::Memory;
}

// Clamped, so an oversized release stops at zero instead of wrapping round.
void HistoryWriteBudget::releaseHeld(uint64_t bytes) { heldBytes_ -= std::min(bytes, heldBytes_); }

bool HistoryWriteBudget::keepFailed(uint64_t bytes) {
  if (keptEntries_ >= keptEntriesLimit_) return false;
  if (bytes > keptLimit_ || keptBytes_ > keptLimit_ - bytes) return false;
  keptBytes_ += bytes;
  ++keptEntries_;
  return true;
}

void HistoryWriteBudget::releaseKept(uint64_t bytes) {
  keptBytes_ -= std::min(bytes, keptBytes_);
  if (keptEntries_ > 0) --keptEntries_;
}

int historyRetryDelayMilliseconds(int failedTries) {
  constexpr int kFirst = 2000, kLongest = 30000;
  int delay = kFirst;
  // One failed try gives 2000, four give 16000; five reach 32000, which is cut to 30000.
  for (int i = 1; i < failedTries && delay < kLongest; ++i) delay *= 2;
  return std::min(delay, kLongest);
}

HistoryWriteProblem historyWriteProblemForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
      return HistoryWriteProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return HistoryWriteProblem::ReadOnly;
    default:
      return HistoryWriteProblem::Other;
  }
}

HistoryNotice historyNoticeForProblem(HistoryWriteProblem problem) {
  switch (problem) {
    case HistoryWriteProblem::DiskFull:
      return HistoryNotice::WaitingForRoom;
    case HistoryWriteProblem::ReadOnly:
      return HistoryNotice::FolderReadOnly;
    case HistoryWriteProblem::Other:
      break;
  }
  return HistoryNotice::WriteFailed;
}

const char* historyNoticeText(HistoryNotice notice) {
  switch (notice) {
    case HistoryNotice::WaitingForRoom:
      return "磁盘已满，截图历史暂未写入，有空间后自动补写";
    case HistoryNotice::FolderReadOnly:
      return "历史目录不可写，截图历史暂未写入，可写后自动补写";
    case HistoryNotice::WriteFailed:
      return "截图历史暂未写入，稍后自动重试";
    case HistoryNotice::LostAtLastQuit:
      return "上次退出时有 %ld 张截图未能记入历史";
    case HistoryNotice::EntryLost:
      break;
  }
  return "有截图未能记入历史";
}

}  // namespace vex::history
