#pragma once
// SIGTERM (logout, `kill`), SIGINT and SIGHUP as the resident takes them:
// caught from the first line of main() on, so that a launch stopped at any
// step winds down as a quit does and ends with exit 0. The handler only sets
// a flag and writes a byte to a pipe; the launch asks the flag between its
// steps and the event loop watches the pipe.
//
// Before main() runs (inside exec and the dynamic loader) no program can catch
// a signal: one that arrives then ends the process by its default action.

namespace vex::app {

// Installs the handler for the three signals. False when the pipe could not
// be made; the signals are then still caught and only the flag tells of them.
bool installTerminationSignalHandler();

// One of the signals arrived since the handler was installed.
bool terminationRequested();

// Readable once a signal arrived (-1 without a pipe). drainTerminationPipe()
// empties it; the flag stays set.
int terminationSignalFileDescriptor();
void drainTerminationPipe();

// A second descriptor that becomes readable once a signal arrived, for a
// thread of its own (never drained): work that need not wait for the main
// thread starts the moment the signal comes (-1 without a pipe).
int terminationSignalWatchFileDescriptor();

// For a process that is not the resident (a second instance, --help): the
// signals act as they would without the handler, and one that was caught
// already acts now.
void restoreDefaultTerminationHandling();

}  // namespace vex::app
