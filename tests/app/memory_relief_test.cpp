#include "app/system/memory_relief.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/sanitizer.h"
#include "support/slowness.h"

namespace memory_relief_test {

using namespace vex::app;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits for `count` passes in all, calling `eachPoll` (when given) every time
// it looks. `limit` is a quiet machine's; it grows with the machine's load.
bool waitForPasses(uint64_t count, milliseconds limit, const std::function<void()>& eachPoll = {}) {
  auto deadline = Clock::now() + vex::test::scaledDeadline(limit);
  while (memoryReliefPassCount() < count) {
    if (eachPoll) eachPoll();
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// Two calls at `start`, scaled by 0.2: two passes at 150 ms, two at 500 ms and
// two at 1200 ms. A pass seen must have had its delay. What was seen is judged
// by the time it was seen at, not by when this thread meant to look: on a busy
// machine the thread can be off the processor for longer than any delay.
void expectNoPassAheadOfItsDelay(Clock::time_point start, uint64_t before) {
  uint64_t seen = memoryReliefPassCount() - before;
  auto elapsed = Clock::now() - start;
  static const struct {
    uint64_t passes;
    milliseconds delay;
  } kDue[] = {{1, milliseconds(150)}, {3, milliseconds(500)}, {5, milliseconds(1200)}};
  for (const auto& due : kDue) {
    if (seen >= due.passes) {
      EXPECT_GE(elapsed, due.delay) << seen << " passes seen";
    }
  }
}

}  // namespace

TEST(MemoryRelief, TwoCallsScheduleSixPassesAtTheirDelays) {
  // 0.75 s, 2.5 s and 6 s become 150, 500 and 1200 ms.
  setMemoryReliefDelayScaleForTesting(0.2);
  uint64_t before = memoryReliefPassCount();
  auto start = Clock::now();
  scheduleMemoryRelief();
  scheduleMemoryRelief();
  // Nothing runs on the caller or at once.
  expectNoPassAheadOfItsDelay(start, before);
  ASSERT_TRUE(waitForPasses(before + 6, std::chrono::seconds(10), [&] { expectNoPassAheadOfItsDelay(start, before); }));
  EXPECT_EQ(memoryReliefPassCount(), before + 6);
  EXPECT_GE(Clock::now() - start, milliseconds(1200));
  setMemoryReliefDelayScaleForTesting(1.0);
}

TEST(MemoryRelief, APassReturnsFreedHeapMemoryToTheSystem) {
  // Small blocks freed between blocks that stay alive leave free holes inside
  // the heap, which only a trim hands back.
  std::vector<char*> blocks;
  for (int i = 0; i < 12000; ++i) {
    char* block = static_cast<char*>(std::malloc(2000));
    std::memset(block, 1, 2000);
    blocks.push_back(block);
  }
  std::vector<char*> kept;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 64 == 63 || i + 1 == blocks.size()) {
      kept.push_back(blocks[i]);
    } else {
      std::free(blocks[i]);
    }
  }
  uint64_t freed = currentMemoryFootprint();
  ASSERT_GT(freed, 0u);

  uint64_t before = memoryReliefPassCount();
  scheduleMallocPressureRelief(0.01);
  ASSERT_TRUE(waitForPasses(before + 1, std::chrono::seconds(5)));
  uint64_t trimmed = currentMemoryFootprint();
  if (vex::test::kMemoryFiguresHold) {
    EXPECT_LT(trimmed + 12u * 1024 * 1024, freed) << "before " << freed << " after " << trimmed;
  }
  for (char* block : kept) std::free(block);
}

}  // namespace memory_relief_test
