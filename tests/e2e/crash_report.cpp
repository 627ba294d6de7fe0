#include "e2e/crash_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/resource.h>

#include <cstring>
#include <string.h>

namespace vex::test {
namespace {

// Long enough for gdb to read a core of a program with many libraries on a busy machine.
constexpr int kBacktraceMilliseconds = 120000;

QString firstLineOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readLine()).trimmed();
}

// The file names a core of process `pid` of `program` may have under the
// kernel's pattern, as an expression; fields that cannot be known here
// (the time, the host) match anything.
QString coreNameExpression(const QString& pattern, qint64 pid, const QString& program) {
  const QString pidText = QString::number(pid);
  // The kernel names the program by its first 15 bytes.
  const QString comm = QFileInfo(program).fileName().left(15);
  QString expression;
  bool hasPid = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
      expression += QRegularExpression::escape(QString(c));
      continue;
    }
    const QChar field = pattern.at(++i);
    if (field == QLatin1Char('%')) {
      expression += QRegularExpression::escape(QStringLiteral("%"));
    } else if (field == QLatin1Char('p') || field == QLatin1Char('P')) {
      expression += pidText;
      hasPid = true;
    } else if (field == QLatin1Char('e')) {
      expression += QRegularExpression::escape(comm);
    } else {
      expression += QStringLiteral("[^/]*");
    }
  }
  if (!hasPid && firstLineOf(QStringLiteral("/proc/sys/kernel/core_uses_pid")) == QLatin1String("1"))
    expression += QStringLiteral("(\\.") + pidText + QStringLiteral(")?");
  return expression;
}

// The core file the process left, or why there is none to read.
QString findCore(qint64 pid, const QString& program, const QString& workingDirectory, std::string& why) {
  const QString pattern = firstLineOf(QStringLiteral("/proc/sys/kernel/core_pattern"));
  if (pattern.isEmpty()) {
    why = "the kernel's core pattern cannot be read";
    return {};
  }
  if (pattern.startsWith(QLatin1Char('|'))) {
    why = "the system hands core files to " + pattern.mid(1).toStdString() + " (coredumpctl may have it)";
    return {};
  }
  const QString path = QDir::isAbsolutePath(pattern) ? pattern : workingDirectory + QLatin1Char('/') + pattern;
  const QFileInfo where(path);
  const QRegularExpression name(QRegularExpression::anchoredPattern(coreNameExpression(where.fileName(), pid, program)));
  const QDir folder = where.dir();
  for (const QString& file : folder.entryList(QDir::Files))
    if (name.match(file).hasMatch()) return folder.filePath(file);
  why = "no core file matches " + path.toStdString() + " (a limit or the program's own setting kept it from being written)";
  return {};
}

std::string backtraceOf(const QString& program, const QString& core) {
  const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
  if (gdb.isEmpty()) return "core file " + core.toStdString() + " (gdb is not installed to read it)\n";
  QProcess reader;
  reader.setProcessChannelMode(QProcess::MergedChannels);
  reader.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-q"), QStringLiteral("-ex"),
                     QStringLiteral("set pagination off"), QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40"),
                     program, core});
  if (!reader.waitForStarted(10000)) return "gdb did not start to read " + core.toStdString() + "\n";
  if (!reader.waitForFinished(kBacktraceMilliseconds)) {
    reader.kill();
    reader.waitForFinished(5000);
    return "gdb did not finish reading " + core.toStdString() + " in time\n";
  }
  return "backtrace of " + core.toStdString() + ":\n" + reader.readAll().toStdString();
}

}  // namespace

void keepCoreFiles(QProcess& process) {
  process.setChildProcessModifier([] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
  });
}

std::string signalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  const char* description = ::strsignal(signal);
  std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  if (description) name += std::string(" (") + description + ")";
  return name;
}

std::string crashReport(const QProcess& process, qint64 pid, const QString& program, const QString& workingDirectory) {
  if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::CrashExit) return {};
  // For a process a signal ended, QProcess keeps that signal as the exit code.
  std::string report = QFileInfo(program).fileName().toStdString() + " (pid " + std::to_string(pid) +
                       ") ended by " + signalName(process.exitCode()) + "\n";
  std::string why;
  const QString core = findCore(pid, program, workingDirectory, why);
  if (core.isEmpty()) return report + "no backtrace: " + why + "\n";
  report += backtraceOf(program, core);
  // A core left in the test's own folder goes once read: where its name has no
  // process id, a later crash whose core was not written would otherwise be
  // told with this one's backtrace.
  if (QFileInfo(core).absolutePath() == QDir(workingDirectory).absolutePath()) QFile::remove(core);
  return report;
}

}  // namespace vex::test
