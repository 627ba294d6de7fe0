// The leak check at exit under the options `make sanitize-test` gives (read
// from this test's environment, as the program's runs get them): a thread
// holding a loaded library's dynamic TLS block where an older runtime misreads
// its bounds neither crashes the check nor hides what it holds, and a real
// leak beside it is still reported.

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace dynamic_tls_test {

namespace {

struct ProbeRun {
  int exitCode = -1;  // -1: did not exit normally
  std::string output;  // standard output and standard error together
};

ProbeRun runProbe(const char* mode) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execl(VEX_DYNAMIC_TLS_PROBE, VEX_DYNAMIC_TLS_PROBE, VEX_DYNAMIC_TLS_MODULE, mode, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ProbeRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

struct Case {
  const char* mode;
  bool leakReported;
};

TEST(DynamicTlsLeakCheck, AThreadsDynamicTlsBlockAtTheMisreadOffsetKeepsTheCheckWhole) {
  const Case cases[] = {{"", false}, {"leak", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("probe mode \"") + c.mode + "\"");
    const ProbeRun run = runProbe(c.mode);
    ASSERT_NE(run.output.find("held at offset 16"), std::string::npos)
        << "the probe placed no TLS block where the check misread it:\n"
        << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Tracer caught signal"), std::string::npos) << run.output;
    // The block held only through the thread's TLS is reached; the dropped one is not.
    EXPECT_EQ(run.output.find("of 1234 byte(s)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Direct leak of 4321 byte(s)") != std::string::npos, c.leakReported) << run.output;
    EXPECT_EQ(run.exitCode == 0, !c.leakReported) << run.output;
  }
}

}  // namespace

}  // namespace dynamic_tls_test
