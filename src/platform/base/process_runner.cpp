/*
 * Spawns a child with posix_spawn and reads both its output pipes on the calling thread, so
 * neither pipe can fill up and block the child. runProcess opens the pipes, starts the child, then
 * has waitWhileDraining alternate a non-blocking waitpid with Drainer::pump until the child ends
 * or a deadline passes. A last drain collects what is still in the pipes. The Drainer writes into
 * the same result that runProcess returns, and a read end of -1 is the shared sign that a stream
 * is finished.
 */
#include "platform/base/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace vex::platform {

namespace {

using Clock = std::chrono::steady_clock;

// An end of -1 is closed, so closing twice does nothing. There is no destructor: runProcess has to
// close the ends on every way out.
struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  bool open() {
    int fds[2];
    // Close-on-exec keeps these descriptors out of spawned programs; the copies that dup2 makes on
    // the child's descriptors 1 and 2 stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
  }
  void closeRead() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
  void closeWrite() {
    if (writeEnd >= 0) ::close(writeEnd);
    writeEnd = -1;
  }
};

// Keeps references only, so the pipes, the request and the result must outlive it. End of file, a
// read error and an exceeded cap all close the read end, which is what done() looks at.
class Drainer {
 public:
  Drainer(Pipe& out, Pipe& err, const ProcessRunRequest& request, ProcessRunResult& result)
      : out_(out), err_(err), request_(request), result_(result) {}

  bool done() const { return out_.readEnd < 0 && err_.readEnd < 0; }

  // Reads whatever is available, waiting at most timeoutMs for something to happen.
  void pump(int timeoutMs) {
    pollfd fds[2];
    int count = 0;
    // Closed ends are left out, so a slot's index does not tell which stream it is; the loop below
    // compares descriptors instead.
    if (out_.readEnd >= 0) fds[count++] = {out_.readEnd, POLLIN, 0};
    if (err_.readEnd >= 0) fds[count++] = {err_.readEnd, POLLIN, 0};
    if (count == 0) return;
    int ready = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (ready <= 0) return;
    for (int i = 0; i < count; ++i) {
      // POLLHUP can come without POLLIN once the writers are gone. The read must still happen
      // then, because its result of 0 is what closes our end.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (fds[i].fd == out_.readEnd) readOutput();
      else if (fds[i].fd == err_.readEnd) readError();
    }
  }

 private:
  void readOutput() {
    char buffer[65536];
    // One read for each poll: the pipe is in blocking mode, and a second read could wait past the
    // deadline.
    ssize_t n = ::read(out_.readEnd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      out_.closeRead();
      return;
    }
    // The chunk that would pass the cap is dropped whole. With a cap of 100000, 65536 bytes stored
    // and 40000 more read, the sum is 105536, so 65536 bytes are kept. Reaching the cap exactly is
    // allowed.
    if (result_.standardOutput.size() + static_cast<size_t>(n) > request_.standardOutputCap) {
      // The program gets a broken pipe if it writes more.
      result_.standardOutputTooLarge = true;
      out_.closeRead();
      return;
    }
    result_.standardOutput.append(buffer, static_cast<size_t>(n));
  }

  void readError() {
    char buffer[65536];
    ssize_t n = ::read(err_.readEnd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      err_.closeRead();
      return;
    }
    errorBytes_ += static_cast<size_t>(n);
    if (errorBytes_ > request_.standardErrorCap) {
      result_.standardErrorOverflow = true;
      err_.closeRead();
    }
  }

  Pipe& out_;
  Pipe& err_;
  const ProcessRunRequest& request_;
  ProcessRunResult& result_;
  size_t errorBytes_ = 0;
};

// Waits for the child while draining its pipes; true when it ended in time.
bool waitWhileDraining(pid_t pid, int& status, Drainer& drainer, Clock::time_point deadline) {
  while (true) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // An error other than EINTR also ends the wait, since asking again would not help.
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    // With both pipes closed pump returns at once, and the loop would spin; the sleep keeps the
    // same 20 ms pace.
    if (drainer.done()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      drainer.pump(20);
    }
  }
}

}  // namespace

ProcessRunResult runProcess(const ProcessRunRequest& request) {
  ProcessRunResult result;
  Pipe out, err;
  if (!out.open() || !err.open()) {
    out.closeRead(); out.closeWrite(); err.closeRead(); err.closeWrite();
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once instead of taking this process's standard input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.writeEnd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.writeEnd, STDERR_FILENO);
  if (!request.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling, whatever this process ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec. With SIGPIPE back at its default, a child that
  // writes to a pipe closed at its cap is ended by the signal unless it handles it.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noMask;
  // The signal mask is inherited too; an empty one keeps a SIGTERM blocked in this thread from
  // being blocked in the child.
  sigemptyset(&noMask);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  // Without these flags the two signal sets above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  // The pointers borrow the request's strings, which outlive the spawn call.
  argv.push_back(const_cast<char*>(request.executablePath.c_str()));
  for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawnError = ::posix_spawn(&pid, request.executablePath.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // As long as this process holds a write end, the read end never reports end of file and the
  // drain would run to its deadline.
  out.closeWrite();
  err.closeWrite();
  // The outcome is still the default StartFailed here.
  if (spawnError != 0) {
    out.closeRead();
    err.closeRead();
    return result;
  }

  Drainer drainer(out, err, request, result);
  int status = 0;
  bool forced = false;
  const auto start = Clock::now();
  if (!waitWhileDraining(pid, status, drainer, start + std::chrono::milliseconds(request.timeoutMilliseconds))) {
    forced = true;
    ::kill(pid, SIGTERM);
    // Each stage gets a fresh deadline. With the default request the longest run is about 60 + 1 +
    // 5 seconds of waiting plus 5 of draining, 71 in all.
    if (!waitWhileDraining(pid, status, drainer, Clock::now() + std::chrono::seconds(1))) {
      ::kill(pid, SIGKILL);
      if (!waitWhileDraining(pid, status, drainer, Clock::now() + std::chrono::seconds(5))) {
        // Left behind: nothing more can be done; its pipes are closed below.
        status = -1;
      }
    }
  }

  // The child's last output may still sit in the pipes after it was reaped, so reading goes on
  // until both streams end or this deadline passes.
  const auto drainDeadline = Clock::now() + std::chrono::milliseconds(request.pipeDrainMilliseconds);
  while (!drainer.done() && Clock::now() < drainDeadline) drainer.pump(20);
  // Must be read before the closes below, which make done() true in any case.
  const bool pipesStuck = !drainer.done();
  out.closeRead();
  err.closeRead();

  // Exit code 3 gives 3; death by a signal gives -1.
  result.exitStatus = (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  // A forced stop outranks the rest: a child that answers SIGTERM by exiting with 0 is TimedOut
  // with exitStatus 0.
  if (forced) result.outcome = ProcessRunResult::Outcome::TimedOut;
  else if (pipesStuck) result.outcome = ProcessRunResult::Outcome::PipeTimedOut;
  else result.outcome = ProcessRunResult::Outcome::Exited;
  return result;
}

}  // namespace vex::platform
