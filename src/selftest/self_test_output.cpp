/*
 * Sends finished result text to standard error or the system log, and ends the process by hand.
 */
#include "selftest/self_test_output.h"

#include "platform/base/system_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vex::selftest {

void writeSelfTestText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void logSelfTestLine(const std::string& line) {
  platform::logRaw(line);
  const char* copied = std::getenv("VEXMORA_LOG_STDERR");
  if (!copied || std::strcmp(copied, "1") != 0) writeSelfTestText(line + "\n");
}

// _exit does not flush the stdio buffers, so a result still held there would be lost without these
// calls.
void exitSelfTestProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace vex::selftest
