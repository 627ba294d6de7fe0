#pragma once
// Where result lines go: standard error, or the system log (which the
// cancel and pin tests use); and the two ways a test ends the process.

#include <string>

namespace vex::selftest {

// Writes the text as it is to standard error and flushes.
void writeSelfTestText(const std::string& text);
// A line through the system log. When the log does not already copy its lines
// to standard error (VEXMORA_LOG_STDERR=1), it is copied there too, so that a
// caller reading standard error sees every result.
void logSelfTestLine(const std::string& line);
// Ends the process at once with the status; nothing of the shutdown runs.
[[noreturn]] void exitSelfTestProcess(int status);

}  // namespace vex::selftest
