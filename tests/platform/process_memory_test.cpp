#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vex::platform;

TEST(ProcessMemory, ParsesSmapsRollup) {
  const std::string modern =
      "55d0c0a00000-7ffd5a1f1000 ---p 00000000 00:00 0                          [rollup]\n"
      "Rss:               10240 kB\n"
      "Pss:                8192 kB\n"
      "Pss_Anon:           6000 kB\n"
      "Pss_File:           2000 kB\n"
      "Pss_Shmem:           192 kB\n"
      "Private_Clean:      1000 kB\n"
      "Private_Dirty:      5000 kB\n";
  auto memory = parseSmapsRollup(modern.data(), modern.size());
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->rssBytes, 10240u * 1024);
  EXPECT_EQ(memory->pssBytes, 8192u * 1024);
  EXPECT_EQ(memory->footprintBytes, 8000u * 1024);
  EXPECT_EQ(memory->privateBytes, 6000u * 1024);

  // Older kernels have no Pss split: the whole Pss counts.
  const std::string old = "Rss: 300 kB\nPss: 200 kB\n";
  EXPECT_EQ(parseSmapsRollup(old.data(), old.size())->footprintBytes, 200u * 1024);

  const std::string broken = "Rss: lots\nnothing here\n";
  EXPECT_FALSE(parseSmapsRollup(broken.data(), broken.size()).has_value());
  EXPECT_FALSE(parseSmapsRollup("", 0).has_value());
}

TEST(ProcessMemory, ReadsThisProcess) {
  auto memory = readProcessMemory();
  ASSERT_TRUE(memory.has_value());
  EXPECT_GT(memory->footprintBytes, 0u);
  EXPECT_GE(memory->rssBytes, memory->pssAnonBytes);
  EXPECT_GT(memoryFootprintBytes(), 0u);
}
