#pragma once
// Signals one process a test started. kill() with a pid of 0 signals the
// caller's whole process group, and -1 every process it may signal: a test
// whose child had already ended (QProcess::processId() is 0 then) would stop
// or end ctest and every test running beside it. A pid of 0 or less is
// refused here instead, and the caller's assertion fails.
// Header-only: the test programs that share no library use it too.

#include <signal.h>
#include <sys/types.h>

namespace vex::test {

inline bool signalProcess(long long pid, int signal) { return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0; }

}  // namespace vex::test
