// The history's write budget: where queued pictures wait, how many failed
// entries are kept for another try, when that try comes, and what the user is
// told about a failure.

#include "history/history_write_budget.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace history_write_budget_test {

using namespace vex::history;

namespace {

// The 64-bit type carries over into the products below, such as 100 * MiB.
constexpr uint64_t MiB = uint64_t(1) << 20;

struct Step {
  enum Kind { Queue, ReleaseHeld, Keep, ReleaseKept } kind;
  uint64_t bytes;
  // The two release steps return nothing to compare, so their value here is ignored.
  bool expectedInMemoryOrKept;  // Queue: held in memory; Keep: kept
  uint64_t heldAfter;
  uint64_t keptAfter;
};

struct BudgetCase {
  std::string name;
  // A case about one half of the budget sets the limits of the other half to 0.
  uint64_t heldLimit, keptLimit;
  size_t keptEntries;
  std::vector<Step> steps;
};

TEST(HistoryWriteBudget, PlacesAndKeepsWithinItsBounds) {
  // Both byte bounds are inclusive, and a refusal leaves the count alone. With 80 of 100 MiB held,
  // another 40 goes to the spool, yet 20 still fits and fills the bound, after which a single byte
  // is refused. Releasing 20 of 10 held bytes must stop at 0, because an unsigned count would wrap
  // to a huge number and send all later pictures to the spool. In the last case the third byte is
  // refused by the count of 2, far below 10 MiB; one release frees a place as well as its bytes.
  const std::vector<BudgetCase> cases = {
      {"pictures wait in memory up to the bound, then in the spool", 100 * MiB, 0, 0,
       {{Step::Queue, 40 * MiB, true, 40 * MiB, 0},
        {Step::Queue, 40 * MiB, true, 80 * MiB, 0},
        {Step::Queue, 40 * MiB, false, 80 * MiB, 0},
        {Step::Queue, 20 * MiB, true, 100 * MiB, 0},
        {Step::Queue, 1, false, 100 * MiB, 0}}},
      {"a written job makes room for the next", 100 * MiB, 0, 0,
       {{Step::Queue, 70 * MiB, true, 70 * MiB, 0},
        {Step::Queue, 70 * MiB, false, 70 * MiB, 0},
        {Step::ReleaseHeld, 70 * MiB, true, 0, 0},
        {Step::Queue, 70 * MiB, true, 70 * MiB, 0}}},
      {"a picture larger than the bound always goes to the spool", 100 * MiB, 0, 0,
       {{Step::Queue, 101 * MiB, false, 0, 0}, {Step::Queue, 100 * MiB, true, 100 * MiB, 0}}},
      {"a release never takes the count below zero", 100 * MiB, 0, 0,
       {{Step::Queue, 10, true, 10, 0}, {Step::ReleaseHeld, 20, true, 0, 0}}},
      {"failed entries are kept up to the byte bound", 0, 10 * MiB, 100,
       {{Step::Keep, 6 * MiB, true, 0, 6 * MiB},
        {Step::Keep, 5 * MiB, false, 0, 6 * MiB},
        {Step::Keep, 4 * MiB, true, 0, 10 * MiB},
        {Step::ReleaseKept, 6 * MiB, true, 0, 4 * MiB},
        {Step::Keep, 5 * MiB, true, 0, 9 * MiB}}},
      {"failed entries are kept up to the count bound", 0, 10 * MiB, 2,
       {{Step::Keep, 1, true, 0, 1},
        {Step::Keep, 1, true, 0, 2},
        {Step::Keep, 1, false, 0, 2},
        {Step::ReleaseKept, 1, true, 0, 1},
        {Step::Keep, 1, true, 0, 2}}},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One budget lives through all steps of a case, so each figure builds on the steps before it.
    HistoryWriteBudget budget(c.heldLimit, c.keptLimit, c.keptEntries);
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case Step::Queue:
          // The call both decides and counts the bytes, so it must run just once per step.
          EXPECT_EQ(budget.placeQueued(step.bytes) == HeldPlacement::Memory, step.expectedInMemoryOrKept);
          break;
        case Step::ReleaseHeld:
          budget.releaseHeld(step.bytes);
          break;
        case Step::Keep:
          EXPECT_EQ(budget.keepFailed(step.bytes), step.expectedInMemoryOrKept);
          break;
        case Step::ReleaseKept:
          budget.releaseKept(step.bytes);
          break;
      }
      // Both counts are checked after each step, which also catches a step on one side that moves
      // the other.
      EXPECT_EQ(budget.heldBytes(), step.heldAfter);
      EXPECT_EQ(budget.keptBytes(), step.keptAfter);
    }
  }
}

TEST(HistoryWriteBudget, RetriesComeSoonAtFirstThenEveryThirtySeconds) {
  // The delay doubles from 2000 ms after the first failure: 4000, 8000, 16000. The fifth would be
  // 32000 and is cut to 30000. No failure counts like one, and 1000 failures show that the
  // doubling does not overflow.
  const std::vector<std::pair<int, int>> cases = {
      {0, 2000}, {1, 2000}, {2, 4000}, {3, 8000}, {4, 16000}, {5, 30000}, {6, 30000}, {1000, 30000}};
  for (const auto& [tries, delay] : cases) {
    EXPECT_EQ(historyRetryDelayMilliseconds(tries), delay) << tries << " failed tries";
  }
}

TEST(HistoryWriteBudget, TheUserIsToldWhyInWords) {
  struct Case {
    int errnoValue;
    HistoryWriteProblem problem;
    const char* text;
  };
  // The expected texts are the Chinese ones, so an earlier test in the same process must not leave
  // the interface in English. An errno of 0, where no cause is known, gets the general text, as
  // EIO does.
  const std::vector<Case> cases = {
      {ENOSPC, HistoryWriteProblem::DiskFull, "磁盘已满，截图历史暂未写入，有空间后自动补写"},
      {EDQUOT, HistoryWriteProblem::DiskFull, "磁盘已满，截图历史暂未写入，有空间后自动补写"},
      {EROFS, HistoryWriteProblem::ReadOnly, "历史目录不可写，截图历史暂未写入，可写后自动补写"},
      {EACCES, HistoryWriteProblem::ReadOnly, "历史目录不可写，截图历史暂未写入，可写后自动补写"},
      {EPERM, HistoryWriteProblem::ReadOnly, "历史目录不可写，截图历史暂未写入，可写后自动补写"},
      {EIO, HistoryWriteProblem::Other, "截图历史暂未写入，稍后自动重试"},
      {0, HistoryWriteProblem::Other, "截图历史暂未写入，稍后自动重试"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(historyWriteProblemForErrno(c.errnoValue), c.problem) << c.errnoValue;
    // Runs the whole chain from errno to problem to notice to text, and compares characters, not
    // pointers.
    EXPECT_STREQ(historyNoticeText(historyNoticeForProblem(historyWriteProblemForErrno(c.errnoValue))), c.text)
        << c.errnoValue;
  }
  // None of the errno values above leads to this notice, so it is asked for directly.
  EXPECT_STREQ(historyNoticeText(HistoryNotice::EntryLost), "有截图未能记入历史");
}

}  // namespace

}  // namespace history_write_budget_test
