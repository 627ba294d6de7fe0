/*
 * Turns the termination signals into state that ordinary code can poll or wait on. The handler
 * keeps the first signal's number and wakes two readers, each through a pipe of its own; restoring
 * the defaults sends a kept signal again.
 */
#include "main/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vex::app {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first signal that arrived (0: none). Lock-free, so the handler may set it.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int signalPipe[2] = {-1, -1};
// Separate from signalPipe, so that draining that one for the event loop cannot take the watcher's
// byte.
int watchPipe[2] = {-1, -1};

void onTerminationSignal(int signal) {
  int none = 0;
  caughtSignal.compare_exchange_strong(none, signal);
  // The interrupted code may be about to read errno, which write() can change.
  const int savedErrno = errno;
  const char byte = 1;
  if (signalPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
  }
  if (watchPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(watchPipe[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

bool installTerminationSignalHandler() {
  // A repeated call keeps the pipes it finds. Non-blocking ends keep a full pipe from stalling the
  // handler and let the drain loop stop once empty.
  const bool piped = signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
  if (watchPipe[0] < 0 && ::pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) watchPipe[0] = watchPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kTerminationSignals) ::sigaction(signal, &action, nullptr);
  return piped;
}

bool terminationRequested() { return caughtSignal.load() != 0; }

int terminationSignalFileDescriptor() { return signalPipe[0]; }

int terminationSignalWatchFileDescriptor() { return watchPipe[0]; }

void drainTerminationPipe() {
  char buffer[16];
  while (signalPipe[0] >= 0 && ::read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
}

void restoreDefaultTerminationHandling() {
  for (const int signal : kTerminationSignals) ::signal(signal, SIG_DFL);
  if (const int signal = caughtSignal.load()) ::raise(signal);
}

}  // namespace vex::app
