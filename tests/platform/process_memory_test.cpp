/*
 * Checks how memory figures are read out of kernel text and that the footprint built from them
 * stays steady. The first tests feed fixed smaps and status texts to the parsers and compare the
 * byte counts. The next one maps a real file in two processes and compares the footprint before
 * and after the second one exits. The last reads this process and checks how its figures fit
 * together. Kernel figures are in kB, so the expected values are multiplied by 1024.
 */
#include "platform/base/process_memory.h"

#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace process_memory_test {

using namespace vex::platform;

// The footprint is Pss_Anon plus Pss_File, 6000 + 2000 = 8000 kB, so the 192 kB of Pss_Shmem stay
// out although Pss itself counts them. Private memory is clean plus dirty, 1000 + 5000 = 6000 kB.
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
  EXPECT_TRUE(memory->pssSplit);

  // Once the file pages are known, each counts once, whoever else maps it.
  countFilePagesOnce(*memory, 3500u * 1024);
  // The 3500 kB given replace the 2000 kB share of Pss_File and are not added to it: 6000 + 3500 =
  // 9500 kB.
  EXPECT_EQ(memory->footprintBytes, (6000u + 3500u) * 1024);

  // Older kernels have no Pss split: the whole Pss counts.
  const std::string old = "Rss: 300 kB\nPss: 200 kB\n";
  auto oldMemory = parseSmapsRollup(old.data(), old.size());
  EXPECT_EQ(oldMemory->footprintBytes, 200u * 1024);
  countFilePagesOnce(*oldMemory, 100u * 1024);
  EXPECT_EQ(oldMemory->footprintBytes, 200u * 1024) << "without the split the whole Pss stays";

  const std::string broken = "Rss: lots\nnothing here\n";
  EXPECT_FALSE(parseSmapsRollup(broken.data(), broken.size()).has_value());
  EXPECT_FALSE(parseSmapsRollup("", 0).has_value());
}

// The result is an optional, so a missing or unreadable figure differs from a real zero. The text
// is passed with its length, and a last line may end there without a newline.
TEST(ProcessMemory, ParsesTheFilePagesOfAStatusText) {
  const struct {
    const char* name;
    std::string text;
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"kernel layout", "Name:\tvexmora\nVmRSS:\t  120000 kB\nRssAnon:\t   30000 kB\nRssFile:\t   88000 kB\n"
                        "RssShmem:\t    2000 kB\n",
       uint64_t(88000) * 1024},
      {"spaces", "RssFile: 12 kB\n", uint64_t(12) * 1024},
      {"last line without newline", "RssAnon: 1 kB\nRssFile: 7 kB", uint64_t(7) * 1024},
      {"no RssFile line", "Name: x\nRssAnon: 5 kB\n", std::nullopt},
      {"not a number", "RssFile: many kB\n", std::nullopt},
      {"RssFileX is another key", "RssFileX: 5 kB\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseStatusRssFile(c.text.data(), c.text.size()), c.bytes);
  }
}

// Another process that maps the same file pages (a library both programs use)
// and then exits must not change this process's footprint: otherwise a
// memory check fails whenever another program ends during the measurement.
TEST(ProcessMemory, TheFootprintDoesNotMoveWhenAnotherProcessLetsGoOfTheSameFilePages) {
  if (!vex::test::kMemoryFiguresHold) {
    GTEST_SKIP() << "the address sanitizer's own pages move this process's footprint between two readings";
  }
  constexpr size_t kBytes = size_t(48) << 20;
  char name[] = "footprint-shared-XXXXXX";  // in the working folder: a real file system, not tmpfs
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the file alive without its name, so nothing stays in the folder even
  // when an assertion ends the test early.
  unlink(name);
  std::vector<char> chunk(size_t(1) << 20, 'v');
  for (size_t written = 0; written < kBytes; written += chunk.size())
    ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
  auto* pages = static_cast<const volatile char*>(mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE, fd, 0));
  ASSERT_NE(pages, MAP_FAILED);
  long sum = 0;
  // Reading one byte in each 4096 brings the pages into this process, as mapping alone does not
  // make them resident; volatile keeps the reads from being dropped.
  for (size_t offset = 0; offset < kBytes; offset += 4096) sum += pages[offset];
  ASSERT_GT(sum, 0);

  // The child writes to the first pipe once its pages are in, then blocks on the second. The first
  // reading is therefore taken while both processes map the file.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child maps the file on its own, as a second program loading the same library would.
    auto* own = static_cast<const volatile char*>(mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE, fd, 0));
    long touched = 0;
    if (own != MAP_FAILED)
      for (size_t offset = 0; offset < kBytes; offset += 4096) touched += own[offset];
    const char byte = touched > 0 ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    char wait = 0;
    (void)!read(release[0], &wait, 1);
    // Leaves without running the exit handlers or flushing the output buffers copied from the
    // parent test program.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the child could not map the file";
  const uint64_t shared = memoryFootprintBytes();
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  // Waiting for the child's end comes before the second reading, so its mapping is gone by then.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const uint64_t alone = memoryFootprintBytes();
  ASSERT_GT(shared, 0u);
  ASSERT_GT(alone, 0u);
  const uint64_t moved = alone > shared ? alone - shared : shared - alone;
  // With a proportional share the 48 MiB would count as 24 while two processes map them and as 48
  // afterwards, a move of 24 MiB. The limit of 4 MiB tells that apart from ordinary small changes.
  EXPECT_LT(moved, uint64_t(4) << 20) << "footprint " << (shared >> 20) << " MiB while the other process mapped the "
                                       << "file, " << (alone >> 20) << " MiB after it exited";
  munmap(const_cast<char*>(pages), kBytes);
  for (int p : {ready[0], ready[1], release[0], release[1], fd}) close(p);
}

TEST(ProcessMemory, ReadsThisProcess) {
  auto memory = readProcessMemory();
  ASSERT_TRUE(memory.has_value());
  EXPECT_GT(memory->footprintBytes, 0u);
  EXPECT_GE(memory->rssBytes, memory->pssAnonBytes);
  EXPECT_GT(memory->rssFileBytes, 0u) << "the program's own code is file pages";
  // Holds within one reading: anonymous pages by their share, file pages in full.
  EXPECT_EQ(memory->footprintBytes, memory->pssAnonBytes + memory->rssFileBytes);
  EXPECT_GT(memoryFootprintBytes(), 0u);
}

}  // namespace process_memory_test
