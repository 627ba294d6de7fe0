/*
 * Checks the two outlets of the system log: standard error, read back through a pipe from a forked
 * child, and a sink that takes lines inside the process. The sink is shared by the whole process
 * and here captures locals by reference, so the tests that install one clear it before those
 * locals go away.
 */
#include "platform/base/system_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace system_log_test {

using namespace vex::platform;

// Runs first, before anything in this process opens the system log, so that the
// forked child opens it with the environment it sets.
TEST(SystemLog, AlsoWritesToStandardErrorWhenAsked) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    setenv("VEXMORA_LOG_STDERR", "1", 1);
    // The %s has to come out as it is: the line is plain text, not a format.
    logLine("无法创建单实例锁目录 %s stays literal");
    // _exit skips the exit handlers and buffered output the child inherited from the test process.
    _exit(0);
  }
  // While the parent holds its own write end, read never meets the end of file and the loop below
  // would hang.
  close(fds[1]);
  std::string output;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(output.find("[Vexmora] 无法创建单实例锁目录 %s stays literal"), std::string::npos) << output;
}

TEST(SystemLog, SinkReceivesPrefixedAndRawLines) {
  std::vector<std::string> lines;
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  logLine("pin group restore failed; using default group");
  logRaw("[Other] as given");
  logLine("");
  setLogSink(nullptr);
  // Were the cleared sink still called, this would be a fourth line.
  logLine("to syslog, not the sink");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[Vexmora] pin group restore failed; using default group");
  EXPECT_EQ(lines[1], "[Other] as given");
  EXPECT_EQ(lines[2], "[Vexmora] ");
}

TEST(SystemLog, SinkIsSafeAcrossThreads) {
  std::atomic<int> count{0};
  setLogSink([&](std::string_view line) {
    if (line.rfind("[Vexmora] worker", 0) == 0) ++count;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) logLine("worker line");
    });
  }
  for (auto& thread : threads) thread.join();
  setLogSink(nullptr);
  // 4 threads with 250 lines each.
  EXPECT_EQ(count.load(), 1000);
}

}  // namespace system_log_test
