// The command line as a user types it, on the real program: --version and -h
// answer and exit; a command line that cannot be a request (an unknown
// command, a value at fault, an argument that is not UTF-8) says why, exits 2
// and leaves no process behind, whether a resident runs or not; a path no
// file can have is refused without asking.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

#include "e2e/vexmora_e2e.h"

namespace vex::test {
namespace command_line_test {
namespace {

class CommandLine : public VexmoraE2eTest {
 protected:
  struct Answer {
    int exitCode;
    QByteArray standardOutput;
    QByteArray standardError;
  };

  Answer answerOf(std::unique_ptr<QProcess> process) {
    const int code = commandLineExitCode(*process, 20000);
    if (code < 0) stopCommandLine(*process);  // it stayed: the fault this test is about
    return {code, process->readAllStandardOutput(), process->readAllStandardError()};
  }

  Answer typed(const QStringList& arguments) {
    return answerOf(startCommandLine(
        arguments, [](QProcess& process) { process.setProcessChannelMode(QProcess::SeparateChannels); }));
  }

  // Through the shell, which passes raw bytes (QProcess passes text as UTF-8).
  Answer typedThroughShell(const QString& script) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(homePath());
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(VEXMORA_BINARY)});
    if (!process->waitForFinished(vex::test::scaledDeadline(20000))) {
      process->kill();
      process->waitForFinished(5000);
      return {-1, {}, {}};
    }
    return {process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError()};
  }

  // Processes of the built program running for this test's user folder.
  int programsRunning() {
    const QString program = QFileInfo(QStringLiteral(VEXMORA_BINARY)).canonicalFilePath();
    const QByteArray home = "HOME=" + environment().value(QStringLiteral("HOME")).toUtf8();
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool numeric = false;
      entry.toInt(&numeric);
      if (!numeric) continue;
      if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() != program) continue;
      QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
      if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(home)) ++count;
    }
    return count;
  }

  // Every command line that can be no request: refused with its cause, exit 2.
  void expectEveryInvalidCommandLineRefused() {
    const struct {
      QStringList arguments;
      QByteArray said;
    } cases[] = {
        {{"frobnicate"}, "vexmora: unknown command\n"},
        {{"--version", "now"}, "vexmora: unknown command\n"},
        {{"capture", "--output", "save", "--to", "relative.png"},
         "vexmora: Output paths must be absolute: relative.png\n"},
        {{"pins", "close", "123"},
         "vexmora: not a pin identifier: 123 (IDs are 32 lowercase hexadecimal characters, or all)\n"},
    };
    for (const auto& c : cases) {
      const Answer answer = typed(c.arguments);
      EXPECT_EQ(answer.exitCode, 2) << c.arguments.join(' ').toStdString();
      EXPECT_EQ(answer.standardError, c.said) << c.arguments.join(' ').toStdString();
    }
    const Answer raw = typedThroughShell(QStringLiteral("exec \"$0\" pin-paths \"$(printf '/tmp/\\377.png')\""));
    EXPECT_EQ(raw.exitCode, 2);
    EXPECT_EQ(raw.standardError, "vexmora: argument 2 is not valid UTF-8; nothing was done\n");
  }
};

TEST_P(CommandLine, VersionAndHelpAnswerAndInvalidCommandLinesStartNothing) {
  const Answer version = typed({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The build's version: the release, or a snapshot after it.
  QFile packageVersion(QStringLiteral(VEXMORA_PACKAGE_VERSION_FILE));
  ASSERT_TRUE(packageVersion.open(QIODevice::ReadOnly));
  EXPECT_EQ(version.standardOutput, "vexmora " + packageVersion.readAll());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^vexmora \\d+\\.\\d+\\.\\d+(\\+git\\d{14}\\.[0-9a-f]{10})?\\n$"))
                  .match(QString::fromUtf8(version.standardOutput))
                  .hasMatch())
      << version.standardOutput.toStdString();
  EXPECT_TRUE(version.standardError.isEmpty()) << version.standardError.toStdString();

  const Answer help = typed({"-h"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.standardOutput.contains("\nUsage:\n  vexmora <command> [options]\n"))
      << help.standardOutput.left(300).toStdString();
  EXPECT_EQ(help.standardOutput, typed({"--help"}).standardOutput);

  // No resident runs: none is started by a typo, and nothing stays.
  expectEveryInvalidCommandLineRefused();
  EXPECT_EQ(programsRunning(), 0);

  // With a resident running, the same refusals come without waking it.
  ASSERT_NO_FATAL_FAILURE(startResident());
  expectEveryInvalidCommandLineRefused();
  EXPECT_EQ(programsRunning(), 1);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// A name no file can have is refused by the resident at once, saying why,
// as other paths the path alone decides: nobody is asked to allow it.
TEST_P(CommandLine, NamesTooLongToExistAreRefusedWithoutAsking) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QString name = QString(300, QLatin1Char('a'));
  const QString target = homePath() + QLatin1Char('/') + name + QStringLiteral(".json");
  const QString picture = homePath() + QLatin1Char('/') + name + QStringLiteral(".png");
  const QStringList requests[] = {
      {"status", "--to", target},
      {"capture", "--output", "save", "--to", homePath() + "/" + name + "/shot.png"},
      {"pin-paths", picture},
  };
  for (const QStringList& arguments : requests) {
    const std::string what = arguments.join(' ').left(60).toStdString();
    // An alert would hold the request until its wait runs out (exit -1 here).
    const Answer answer = typed(arguments);
    EXPECT_EQ(answer.exitCode, 2) << what;
    EXPECT_TRUE(answer.standardError.startsWith("vexmora: file name too long: " + homePath().toUtf8() + "/aaa"))
        << answer.standardError.toStdString();
    EXPECT_TRUE(answer.standardError.endsWith(" bytes)\n")) << answer.standardError.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CommandLine, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace command_line_test
}  // namespace vex::test
