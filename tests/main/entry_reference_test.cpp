// The command reference documents, the help path of the program entry and the
// decoding of startup arguments.
#include "app/help/command_reference.h"
#include "main/program_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include <QFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(ProgramEntry, StrictUtf8) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"status", true},          {"/tmp/截图.png", true},       {"\xF0\x9F\x98\x80", true},
      {"\xff", false},           {"name\xC3", false},           {"\xC0\xAF", false},  // overlong "/"
      {"\xE0\x80\xAF", false},   {"\xED\xA0\x80", false},       // surrogate
      {"\xF4\x90\x80\x80", false},                               // above U+10FFFF
      {"\x80", false},           {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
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

TEST(ProgramEntry, WritingToAPipeCountsOnlyWhenTheReaderTakesEverything) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string document = cliHelpDocument(kCliHelpFormatText);
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads
    EXPECT_FALSE(writeHelpDocument(fds[1], document));
    close(fds[1]);
  }
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t reader = fork();
    if (reader == 0) {  // takes one byte and leaves, like `head -c1`
      close(fds[1]);
      char byte;
      _exit(read(fds[0], &byte, 1) == 1 ? 0 : 1);
    }
    close(fds[0]);
    EXPECT_FALSE(writeHelpDocument(fds[1], document));
    close(fds[1]);
    waitpid(reader, nullptr, 0);
  }
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t reader = fork();
    if (reader == 0) {  // reads everything
      close(fds[1]);
      char buffer[512];
      while (read(fds[0], buffer, sizeof buffer) > 0) {
      }
      _exit(0);
    }
    close(fds[0]);
    EXPECT_TRUE(writeHelpDocument(fds[1], document));
    close(fds[1]);
    waitpid(reader, nullptr, 0);
  }
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_FALSE(writeHelpDocument(full, document));
  close(full);
}

int runShell(const QString& script, QByteArray* out = nullptr) {
  QProcess shell;
  shell.setProgram(QStringLiteral("/bin/sh"));
  shell.setArguments({QStringLiteral("-c"), script});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VEXMORA"), QStringLiteral(VEXMORA_BINARY));
  shell.setProcessEnvironment(env);
  shell.start();
  shell.waitForFinished(30000);
  if (out) *out = shell.readAllStandardOutput();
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
  // The exit status of the first command of a pipeline, printed by the shell.
  EXPECT_EQ(runShell(QStringLiteral("exec 3>&1; { \"$VEXMORA\" --help; echo $? >&3; } | head -c1 >/dev/null"), &out), 0);
  EXPECT_EQ(out.trimmed(), "1");
  EXPECT_EQ(runShell(QStringLiteral("\"$VEXMORA\" --help-json >/dev/full")), 1);
  EXPECT_EQ(runShell(QStringLiteral("\"$VEXMORA\" --help >&-")), 1);
}

}  // namespace
}  // namespace entry_reference_test

}  // namespace vex::app
