#pragma once
// What a test says of a program it started that died by a signal: the
// signal by name and, where the system leaves a core file and gdb is
// installed, the backtrace of each of its threads, so that a crash seen once
// in a long run can still be read afterwards.

#include <QProcess>
#include <QString>

#include <string>

namespace vex::test {

// Lets the program `process` starts leave a core file when a signal ends it:
// the program's own soft limit is raised to its hard one. Where the core goes
// (and whether at all) stays the system's setting. Call before start().
void keepCoreFiles(QProcess& process);

// Empty when `process` ended by itself; otherwise the signal that ended it by
// name ("SIGABRT (Aborted)") and what is known of the place: gdb's backtrace of
// the core that process `pid` of `program` left in `workingDirectory`, or why
// there is none.
std::string crashReport(const QProcess& process, qint64 pid, const QString& program, const QString& workingDirectory);

// The name of a signal as a person reads it: "SIGSEGV (Segmentation fault)".
std::string signalName(int signal);

}  // namespace vex::test
