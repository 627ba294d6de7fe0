#include "app/system/memory_relief.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace memory_relief_test {

using namespace vex::app;

namespace {

bool waitForPasses(uint64_t count, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (memoryReliefPassCount() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

TEST(MemoryRelief, TwoCallsScheduleSixPassesAtTheirDelays) {
  // 0.75 s, 2.5 s and 6 s become 150, 500 and 1200 ms.
  setMemoryReliefDelayScaleForTesting(0.2);
  uint64_t before = memoryReliefPassCount();
  auto start = std::chrono::steady_clock::now();
  scheduleMemoryRelief();
  scheduleMemoryRelief();
  // Nothing runs on the caller or at once.
  EXPECT_EQ(memoryReliefPassCount(), before);
  ASSERT_TRUE(waitForPasses(before + 2, std::chrono::seconds(5)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_LT(memoryReliefPassCount(), before + 6);
  ASSERT_TRUE(waitForPasses(before + 6, std::chrono::seconds(5)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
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
  EXPECT_LT(trimmed + 12u * 1024 * 1024, freed) << "before " << freed << " after " << trimmed;
  for (char* block : kept) std::free(block);
}

}  // namespace memory_relief_test
