/*
 * Runs small shell scripts through the process runner and checks what it reports about them:
 * arguments, exit status, output limits, timeouts and failed starts. Each test writes its script
 * into a fresh temporary folder, fills in a request, runs it and looks at the result. The two
 * timing tests also measure the run with a steady clock, which changes to the system time do not
 * disturb.
 */
#include "platform/base/process_runner.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace process_runner_test {

using namespace vex::platform;
using Outcome = ProcessRunResult::Outcome;

namespace {

class ProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vex-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The unnamed stream is closed at the end of its statement, so the script is complete and no
  // longer open for writing when it is run. The mode 0700 makes it executable.
  std::string script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
    return path;
  }

  std::string dir_;
};

TEST_F(ProcessRunnerTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  ProcessRunRequest request;
  request.executablePath = script("echo.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; pwd");
  // A shell in between would split the first argument, run the second, end the command at the
  // third and expand the fourth. The brackets printed by the script show where each argument
  // begins and ends.
  request.arguments = {"a b", "$(touch pwned)", ";", "*"};
  request.workingDirectory = dir_;
  auto result = runProcess(request);
  EXPECT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "[a b][$(touch pwned)][;][*]" + dir_ + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pwned"));
}

TEST_F(ProcessRunnerTest, ExitStatusAndStandardInput) {
  ProcessRunRequest request;
  request.executablePath = script("exit.sh", "cat; exit 3");  // stdin is /dev/null, so cat ends at once
  auto result = runProcess(request);
  EXPECT_EQ(result.outcome, Outcome::Exited);
  EXPECT_EQ(result.exitStatus, 3);
}

TEST_F(ProcessRunnerTest, StartFailure) {
  ProcessRunRequest request;
  request.executablePath = dir_ + "/missing";
  EXPECT_EQ(runProcess(request).outcome, Outcome::StartFailed);
}

TEST_F(ProcessRunnerTest, OversizedStandardErrorIsCountedNotKept) {
  ProcessRunRequest request;
  // 70000 bytes are more than the 65536 a Linux pipe holds by default. The script reaches its echo
  // only if standard error is still being read after that.
  request.executablePath = script("err.sh", "head -c 70000 /dev/zero >&2; echo ok");
  auto result = runProcess(request);
  EXPECT_TRUE(result.standardErrorOverflow);
  EXPECT_EQ(result.standardOutput, "ok\n");
}

TEST_F(ProcessRunnerTest, StandardOutputCap) {
  ProcessRunRequest request;
  request.executablePath = script("out.sh", "head -c 300000 /dev/zero");
  request.standardOutputCap = 100000;
  auto result = runProcess(request);
  EXPECT_TRUE(result.standardOutputTooLarge);
  EXPECT_LE(result.standardOutput.size(), 100000u);
}

TEST_F(ProcessRunnerTest, ProgramIgnoringSigtermIsKilledAfterOneSecond) {
  ProcessRunRequest request;
  request.executablePath = script("stubborn.sh", "trap '' TERM; while :; do sleep 0.05; done");
  request.timeoutMilliseconds = 500;
  auto start = std::chrono::steady_clock::now();
  auto result = runProcess(request);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.outcome, Outcome::TimedOut);
  // 500 ms until the timeout plus one second of grace make about 1.5 s, and the lower bound leaves
  // 0.1 s of slack. An earlier end would mean that the grace was cut short.
  EXPECT_GE(seconds, 1.4);
  EXPECT_LT(seconds, 4.0);
}

TEST_F(ProcessRunnerTest, GrandchildHoldingStandardOutputOpen) {
  ProcessRunRequest request;
  // The grandchild keeps the output pipe open for a minute (its standard
  // error goes elsewhere, so that nothing of the test waits for it): the run
  // ends at the drain's limit after the child's exit, far sooner than that,
  // however busy the machine.
  request.executablePath = script("orphan.sh", "sleep 60 2>/dev/null & echo $!; echo started");
  request.pipeDrainMilliseconds = 700;
  auto start = std::chrono::steady_clock::now();
  auto result = runProcess(request);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.outcome, Outcome::PipeTimedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_LT(seconds, 20.0);
  // The script prints the grandchild's process id first, and atoi stops at the newline after it.
  const pid_t grandchild = pid_t(std::atoi(result.standardOutput.c_str()));
  // Without digits atoi gives 0, and kill with 0 would signal the test's own process group.
  if (grandchild > 0) ::kill(grandchild, SIGKILL);
}

}  // namespace

}  // namespace process_runner_test
