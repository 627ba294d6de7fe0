// The harness's account of a program that died by a signal: the signal by
// name, and the backtrace of the core it left (read by gdb where it is
// installed and the system writes core files beside the program), or why
// there is none; nothing for a program that ended by itself.
#include "e2e/crash_report.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

namespace crash_report_test {

using vex::test::crashReport;
using vex::test::keepCoreFiles;

namespace {

QString kernelSetting(const char* name) {
  QFile file(QStringLiteral("/proc/sys/kernel/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readLine()).trimmed();
}

// Whether a core of a program started in a folder lands in that folder, and
// gdb is here to read it: the report must then carry the backtrace.
bool backtraceExpected() {
  rlimit limit{};
  const QString pattern = kernelSetting("core_pattern");
  return ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_max != 0 && !pattern.isEmpty() &&
         !pattern.startsWith(QLatin1Char('|')) && !pattern.startsWith(QLatin1Char('/')) &&
         !QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty();
}

}  // namespace

TEST(CrashReport, NamesTheSignalAndGivesTheBacktraceOfItsOwnCore) {
  const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
  ASSERT_FALSE(shell.isEmpty());
  // One folder for all, as one test's runs share their home: a run whose core
  // was not written is not told with the core of the run before it.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const bool backtraces = backtraceExpected();
  const struct {
    const char* script;
    bool coresKept;
    const char* named;  // null: the program ended by itself
  } cases[] = {
      {"kill -SEGV $$", true, "SIGSEGV (Segmentation fault)"},
      {"kill -ABRT $$", false, "SIGABRT (Aborted)"},
      {"kill -ABRT $$", true, "SIGABRT (Aborted)"},
      {"exit 3", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.coresKept ? ", cores kept" : ", no core"));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (c.coresKept) {
      keepCoreFiles(process);
    } else {
      process.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
      });
    }
    process.start(shell, {QStringLiteral("-c"), QString::fromLatin1(c.script)});
    ASSERT_TRUE(process.waitForStarted(vex::test::scaledDeadline(10000)));
    const qint64 pid = process.processId();
    ASSERT_TRUE(process.waitForFinished(vex::test::scaledDeadline(60000)));
    const std::string report = crashReport(process, pid, shell, folder.path());
    if (!c.named) {
      EXPECT_EQ(report, "");
      continue;
    }
    EXPECT_NE(report.find(QFileInfo(shell).fileName().toStdString() + " (pid " + std::to_string(pid) + ") ended by " +
                          c.named),
              std::string::npos)
        << report;
    if (backtraces && c.coresKept) {
      EXPECT_NE(report.find("backtrace of " + folder.path().toStdString() + "/"), std::string::npos) << report;
      EXPECT_NE(report.find("#0 "), std::string::npos) << report;
    } else {
      EXPECT_NE(report.find("no backtrace: "), std::string::npos) << report;
    }
  }
}

}  // namespace crash_report_test
