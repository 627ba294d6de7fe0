// The command reference documents, the help path of the program entry and the
// decoding of startup arguments.
#include "app/help/command_reference.h"
#include "main/program_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "support/signal_process.h"
#include "support/slowness.h"

namespace vex::app {

namespace entry_reference_test {
namespace {

std::string readFile(const char* name) {
  QFile file(QStringLiteral(ENTRY_TEST_DATA "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

TEST(CommandReference, DocumentsMatchTheReferenceFilesByteForByte) {
  const std::string text = readFile("help.txt");
  const std::string json = readFile("help.json");
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(buildCliHelpText(), text);
  EXPECT_EQ(buildCliHelpJson(), json);
  // Cached once per process and identical on every request.
  EXPECT_EQ(&cliHelpDocument(kCliHelpFormatText), &cliHelpDocument(kCliHelpFormatText));
  EXPECT_EQ(cliHelpDocument(kCliHelpFormatText), text);
  EXPECT_EQ(cliHelpDocument(kCliHelpFormatJson), json);
  EXPECT_TRUE(cliHelpDocument(0).empty());
  EXPECT_TRUE(cliHelpDocument(3).empty());
  // The builders stay within the buffers they reserve.
  EXPECT_LE(text.size(), 8u * 1024);
  EXPECT_LE(json.size(), 12u * 1024);
}

TEST(CommandReference, JsonStringEscaping) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"plain / text", "\"plain / text\""},
      {"quote \" and \\ backslash", "\"quote \\\" and \\\\ backslash\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"截图 ✂️", "\"截图 ✂️\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendJsonString(&out, c.input);
    EXPECT_EQ(out, std::string("x") + c.expected) << c.input;
  }
  std::string out;
  appendJsonString(&out, nullptr);
  EXPECT_EQ(out, "\"\"");
  appendJsonString(nullptr, "ignored");  // no buffer: nothing happens
}

TEST(ProgramEntry, OnlyTheExactSingleArgumentIsAHelpRequest) {
  struct Case {
    std::vector<const char*> argv;
    int format;
  } cases[] = {
      {{"vexmora", "--help"}, kCliHelpFormatText},
      {{"vexmora", "--help-json"}, kCliHelpFormatJson},
      {{"vexmora", "--help", "status"}, 0},
      {{"vexmora", "--HELP"}, 0},
      {{"vexmora", "--hel"}, 0},
      {{"vexmora", "-h"}, kCliHelpFormatText},
      {{"vexmora", "-H"}, 0},
      {{"vexmora", "-h", "status"}, 0},
      {{"vexmora", "--version"}, 0},
      {{"vexmora", "help"}, 0},
      {{"vexmora"}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(helpFormatForArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.format)
        << c.argv.size() << " " << c.argv.back();
  }
}

TEST(ProgramEntry, OnlyAnInvalidCommandLineIsRefusedAndItsCauseIsNamed) {
  struct Case {
    std::vector<const char*> argv;
    std::optional<std::string> refusal;  // none: the program starts
  } cases[] = {
      {{"vexmora"}, std::nullopt},
      {{"vexmora", "status"}, std::nullopt},
      {{"vexmora", "vexmora://capture?mode=rect&output=clipboard"}, std::nullopt},
      {{"vexmora", "--version", "x"}, "unknown command"},
      {{"vexmora", "frobnicate"}, "unknown command"},
      {{"vexmora", "--help", "status"}, "unknown command"},
      {{"vexmora", "capture", "--output", "save", "--to", "relative.png"},
       "Output paths must be absolute: relative.png"},
      {{"vexmora", "pins", "close", "123"},
       "not a pin identifier: 123 (IDs are 32 lowercase hexadecimal characters, or all)"},
      {{"vexmora", "pins", "opacity", "all", "101"}, "pin opacity must be 10 to 100, not 101"},
      {{"vexmora", "history", "settings", "--days", "0", "--max-entries", "5"},
       "history retention days must be 1 to 365, not 0"},
      // A URL keeps the words its parser has: openers of links rely on them.
      {{"vexmora", "vexmora://pins/close/123"}, "invalid action values"},
      {{"vexmora", "status", "\xff"}, "argument 2 is not valid UTF-8; nothing was done"},
      {{"vexmora", "\xC0\xAF"}, "argument 1 is not valid UTF-8; nothing was done"},
  };
  for (const Case& c : cases) {
    const int argc = static_cast<int>(c.argv.size());
    const QStringList arguments = decodeStartupArguments(argc, c.argv.data()).arguments;
    EXPECT_EQ(commandLineRefusal(argc, c.argv.data(), arguments), c.refusal) << c.argv.back();
  }
}

TEST(ProgramEntry, StartupArgumentsKeepOrderAndFlagUndecodableOnes) {
  const char* argv[] = {"vexmora", "pin-paths", "/tmp/a\xff.png", "/tmp/b.png"};
  const StartupArguments decoded = decodeStartupArguments(4, argv);
  EXPECT_TRUE(decoded.hasInvalidArgument);
  EXPECT_EQ(decoded.arguments, (QStringList{"pin-paths", "/tmp/b.png"}));
  const char* good[] = {"vexmora", "-platform", "offscreen", "截图"};
  const StartupArguments plain = decodeStartupArguments(4, good);
  EXPECT_FALSE(plain.hasInvalidArgument);
  EXPECT_EQ(plain.arguments, (QStringList{"-platform", "offscreen", "截图"}));
}

// The bytes a pipe's reader gets when it reads to the end.
std::string readToEnd(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// Waits for the child at most `seconds` of a quiet machine's time (scaled by
// the machine's slowness); its exit status, or -1 when it is still running
// then (it is killed).
int exitStatusWithin(pid_t child, int seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + vex::test::scaledDeadline(std::chrono::milliseconds(seconds * 1000));
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (std::chrono::steady_clock::now() > deadline) break;
    usleep(10000);
  }
  vex::test::signalProcess(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(ProgramEntry, WritingToAPipeNeverWaitsForTheReader) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string document = cliHelpDocument(kCliHelpFormatText);
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads, ever
    EXPECT_FALSE(writeHelpDocument(fds[1], document));
    close(fds[1]);
  }
  {
    // The reader reads only once the writer is done (as a caller that waits
    // for the exit first): the write returns at once, with everything in the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      close(fds[0]);
      _exit(writeHelpDocument(fds[1], document) ? 0 : 1);
    }
    close(fds[1]);
    EXPECT_EQ(exitStatusWithin(writer, 20), 0) << "the write waited for its reader";
    EXPECT_EQ(readToEnd(fds[0]), document);
    close(fds[0]);
  }
  {
    // More than a pipe holds, to a descriptor left non-blocking, while the
    // reader takes it in small bites: written whole, in order.
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i) big += std::to_string(i) + '\n';
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    const pid_t reader = fork();
    if (reader == 0) {
      close(fds[1]);
      std::string got;
      char buffer[1000];
      for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
      _exit(got == big ? 0 : 1);
    }
    close(fds[0]);
    EXPECT_TRUE(writeHelpDocument(fds[1], big));
    close(fds[1]);
    EXPECT_EQ(exitStatusWithin(reader, 20), 0) << "the reader did not get the whole document";
  }
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_FALSE(writeHelpDocument(full, document));
  close(full);
}

// The real program with its standard output on a pipe: `readerGone` closes
// the reading end first. The output is read only after the exit, which must
// come within 20 s (of a quiet machine).
struct PipedRun {
  int exitStatus = -1;
  std::string output;
};
PipedRun runWithStandardOutputOnAPipe(const char* argument, bool readerGone) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(VEXMORA_BINARY, VEXMORA_BINARY, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (readerGone) close(fds[0]);
  PipedRun run;
  run.exitStatus = exitStatusWithin(child, 20);
  if (!readerGone) {
    run.output = readToEnd(fds[0]);
    close(fds[0]);
  }
  return run;
}

TEST(ProgramEntry, VersionAndHelpExitBeforeTheirOutputIsRead) {
  std::signal(SIGPIPE, SIG_IGN);
  // The build's version, as the configuration wrote it (with its line feed).
  QFile versionFile(QStringLiteral(VEXMORA_PACKAGE_VERSION_FILE));
  ASSERT_TRUE(versionFile.open(QIODevice::ReadOnly));
  const std::string packageVersion = versionFile.readAll().toStdString();
  ASSERT_GT(packageVersion.size(), 1u);
  const struct {
    const char* argument;
    std::string expected;
  } cases[] = {
      {"--version", "vexmora " + packageVersion},
      {"--help", readFile("help.txt")},
      {"--help-json", readFile("help.json")},
  };
  for (const auto& c : cases) {
    const PipedRun unread = runWithStandardOutputOnAPipe(c.argument, false);
    EXPECT_EQ(unread.exitStatus, 0) << c.argument << (unread.exitStatus == -1 ? ": still running" : "");
    EXPECT_EQ(unread.output, c.expected) << c.argument;
    // A reader that is gone before anything was written: the write fails.
    EXPECT_EQ(runWithStandardOutputOnAPipe(c.argument, true).exitStatus, 1) << c.argument;
  }
}

int runShell(const QString& script, QByteArray* out = nullptr, QByteArray* err = nullptr) {
  QProcess shell;
  shell.setProgram(QStringLiteral("/bin/sh"));
  shell.setArguments({QStringLiteral("-c"), script});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VEXMORA"), QStringLiteral(VEXMORA_BINARY));
  shell.setProcessEnvironment(env);
  shell.start();
  shell.waitForFinished(vex::test::scaledDeadline(30000));
  if (out) *out = shell.readAllStandardOutput();
  if (err) *err = shell.readAllStandardError();
  return shell.exitCode();
}

TEST(ProgramEntry, HelpProcessPrintsTheDocumentAndReportsWriteFailures) {
  QByteArray out;
  EXPECT_EQ(runShell(QStringLiteral("\"$VEXMORA\" --help"), &out), 0);
  EXPECT_EQ(out.toStdString(), readFile("help.txt"));
  EXPECT_EQ(runShell(QStringLiteral("\"$VEXMORA\" -h"), &out), 0);
  EXPECT_EQ(out.toStdString(), readFile("help.txt"));
  EXPECT_EQ(runShell(QStringLiteral("\"$VEXMORA\" --help-json"), &out), 0);
  EXPECT_EQ(out.toStdString(), readFile("help.json"));
}

// Output that cannot be written fails the process and says why where a
// person reads it, whatever was asked for.
TEST(ProgramEntry, OutputThatCannotBeWrittenIsReportedOnStandardError) {
  const struct {
    const char* argument;
    const char* what;
  } requests[] = {
      {"--help", "the help"}, {"-h", "the help"}, {"--help-json", "the help"}, {"--version", "the version"}};
  const struct {
    const char* redirection;
    const char* reason;
  } outputs[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "Bad file descriptor"},
  };
  for (const auto& request : requests) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(std::string(request.argument) + " " + output.redirection);
      QByteArray err;
      EXPECT_EQ(runShell(QStringLiteral("LC_ALL=C \"$VEXMORA\" %1 %2")
                             .arg(QLatin1String(request.argument), QLatin1String(output.redirection)),
                         nullptr, &err),
                1);
      EXPECT_EQ(err.toStdString(), std::string("vexmora: cannot write ") + request.what + ": " + output.reason + "\n");
    }
  }
}

}  // namespace
}  // namespace entry_reference_test

}  // namespace vex::app
