#pragma once
// The system log (syslog). Lines carry the "[Vexmora] " prefix so that they
// can be found among other programs' lines. With VEXMORA_LOG_STDERR=1 in the
// environment every line is also written to standard error (LOG_PERROR), which
// lets tests and terminals read what a running Vexmora logs.

#include <functional>
#include <string_view>

namespace vex::platform {

inline constexpr std::string_view kLogPrefix = "[Vexmora] ";

// Writes "[Vexmora] " + message.
void logLine(std::string_view message);

// Writes the line as given (for lines that already carry their own prefix).
void logRaw(std::string_view line);

// While a sink is set, lines go to it instead of syslog (tests capture lines
// this way). Pass an empty function to return to syslog. Thread-safe.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace vex::platform
