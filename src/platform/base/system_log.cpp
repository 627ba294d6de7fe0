/*
 * Routes each line to the sink if one is set, and otherwise to syslog, which is opened on first
 * use. The sink is shared by all threads through a mutex and a shared pointer.
 */
#include "platform/base/system_log.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <syslog.h>

namespace vex::platform {
namespace {

using Sink = std::function<void(std::string_view)>;

// Built on first call, so logging also works while other static objects are being initialised.
std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Sink>& currentSink() {
  static std::shared_ptr<Sink> sink;
  return sink;
}

void openSystemLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    int options = LOG_PID | LOG_NDELAY;
    const char* toStderr = std::getenv("VEXMORA_LOG_STDERR");
    if (toStderr && std::strcmp(toStderr, "1") == 0) options |= LOG_PERROR;
    // openlog may keep the pointer to the name, so it has to be a string that lives on, such as
    // this literal.
    openlog("vexmora", options, LOG_USER);
  });
}

}  // namespace

void setLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  currentSink() = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
}

void logRaw(std::string_view line) {
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    // Copied under the lock and called outside it: a sink may then log or replace the sink without
    // deadlock, and a replaced one lives until its call returns.
    sink = currentSink();
  }
  if (sink) {
    (*sink)(line);
    return;
  }
  openSystemLog();
  // The line is data, never a format.
  int length = line.size() > 65536 ? 65536 : int(line.size());
  syslog(LOG_NOTICE, "%.*s", length, line.data());
}

void logLine(std::string_view message) {
  std::string line;
  line.reserve(kLogPrefix.size() + message.size());
  line.append(kLogPrefix);
  line.append(message);
  logRaw(line);
}

}  // namespace vex::platform
