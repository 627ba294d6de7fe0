#pragma once
// How much of the history's queued work may wait in memory, how much of what
// could not be written is kept for another try, and when that try comes.
// Plain bookkeeping, no I/O: the store holds one budget under its lock.

#include <cstddef>
#include <cstdint>

namespace vex::history {

// Pictures of queued entries held in memory; a submission that would go past
// this parks its pictures in a spool file until the writer reaches it.
inline constexpr uint64_t kHistoryHeldBytesLimit = uint64_t(256) << 20;
// Encoded files of entries whose write failed (a full or read-only folder),
// kept for the next try.
inline constexpr uint64_t kHistoryKeptBytesLimit = uint64_t(256) << 20;
inline constexpr size_t kHistoryKeptEntriesLimit = 200;

enum class HeldPlacement { Memory, Spool };

class HistoryWriteBudget {
 public:
  HistoryWriteBudget(uint64_t heldLimit = kHistoryHeldBytesLimit, uint64_t keptLimit = kHistoryKeptBytesLimit,
                     size_t keptEntriesLimit = kHistoryKeptEntriesLimit)
      : heldLimit_(heldLimit), keptLimit_(keptLimit), keptEntriesLimit_(keptEntriesLimit) {}

  // A queued entry whose pictures take `bytes`: in memory when they fit beside
  // what already waits there (counted until releaseHeld), else spooled.
  HeldPlacement placeQueued(uint64_t bytes);
  void releaseHeld(uint64_t bytes);
  // A failed entry's encoded files: true, and counted until releaseKept, when
  // they fit beside what is already kept; false when the entry cannot be kept.
  bool keepFailed(uint64_t bytes);
  void releaseKept(uint64_t bytes);

  uint64_t heldBytes() const { return heldBytes_; }
  uint64_t keptBytes() const { return keptBytes_; }
  size_t keptEntries() const { return keptEntries_; }

 private:
  uint64_t heldLimit_;
  uint64_t keptLimit_;
  size_t keptEntriesLimit_;
  uint64_t heldBytes_ = 0;
  uint64_t keptBytes_ = 0;
  size_t keptEntries_ = 0;
};

// The wait before the next try of kept entries after `failedTries` tries in a
// row found the folder still unwritable (1 after the first failure): it
// doubles from 2 s up to 30 s.
int historyRetryDelayMilliseconds(int failedTries);

// Why a write failed, as the user is told.
enum class HistoryWriteProblem { DiskFull, ReadOnly, Other };
HistoryWriteProblem historyWriteProblemForErrno(int errnoValue);

// What the user is told, once, when the history falls behind: entries that
// wait for room (by the problem), or an entry that could not be kept at all,
// now or when the program last quit (told at the next start).
enum class HistoryNotice { WaitingForRoom, FolderReadOnly, WriteFailed, EntryLost, LostAtLastQuit };
HistoryNotice historyNoticeForProblem(HistoryWriteProblem problem);
// The notice's text (Chinese; the caller localises it, then formats it with
// the notice's count: LostAtLastQuit says how many entries were lost).
const char* historyNoticeText(HistoryNotice notice);

}  // namespace vex::history
