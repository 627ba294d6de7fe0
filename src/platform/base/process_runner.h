#pragma once
// Runs a program with an argument vector (never through a shell), drains its
// standard output and standard error with caps, and stops it on a time-out:
// SIGTERM, then SIGKILL one second later. A program whose descendants keep its
// output pipes open after it exits is reported as such instead of hanging.

#include <cstddef>
#include <string>
#include <vector>

namespace vex::platform {

struct ProcessRunRequest {
  std::string executablePath;
  std::vector<std::string> arguments;  // without argv[0]
  std::string workingDirectory;        // empty: inherited
  int timeoutMilliseconds = 60000;
  size_t standardOutputCap = 33554432;
  size_t standardErrorCap = 65536;  // counted, never kept
  int pipeDrainMilliseconds = 5000;  // after the program ends
};

struct ProcessRunResult {
  enum class Outcome {
    Exited,        // ended by itself within the time-out; see exitStatus
    StartFailed,   // could not be started
    TimedOut,      // stopped by SIGTERM/SIGKILL after the time-out
    PipeTimedOut,  // ended, but its output pipes stayed open
  };
  Outcome outcome = Outcome::StartFailed;
  int exitStatus = -1;  // exit code, or -1 when it did not exit normally
  bool standardOutputTooLarge = false;
  bool standardErrorOverflow = false;
  std::string standardOutput;
};

// Blocks the calling thread until the program has ended and its pipes are drained.
ProcessRunResult runProcess(const ProcessRunRequest& request);

}  // namespace vex::platform
