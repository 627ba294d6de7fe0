#pragma once
// How slow the machine is for a test at the moment it starts, and the
// deadlines that follow from it. A deadline that waits for the program to do
// work (a capture opens, a window maps, a page loads, a file appears) is sized
// for a machine with a core to spare; beside other heavy work every process of
// the test gets a fraction of a core, and the same work takes that many times
// longer. Such a deadline is scaled by the slowness factor (>= 1, at most
// kMostSlowness): a loaded machine makes a run slower, not red, and a fault
// still fails, only later. A quiet machine gives 1, so a passing run on it
// takes exactly as long as before.
//
// The factor is the larger of two views of the moment:
// - the last minute's load average beside the cores this process may run on
//   (its affinity: a test pinned to two cores shares those two with everything
//   it starts);
// - a short spin timed by the wall clock and by the thread's own processor
//   clock: the share of a core the thread got just now, which sees a load that
//   came up too recently for the average.
// A program built with AddressSanitizer (`make sanitize-test`) does the same
// work several times slower on any machine: there the measured factor is
// multiplied by that (kSanitizedProgramSlowness), and so is its bound.
// VEX_TEST_SLOWNESS=<factor> in the environment fixes it by hand (to make a
// planted fault fail at once, or to see a test with long deadlines).
//
// Not every wait is a deadline. A grace period that proves an absence
// ("nothing shows within 2 s") lengthens every passing run by its whole
// length, so it stays as it is unless the check needs the time (see
// `waitForAbsence` in e2e/x11_test_client.h).
//
// Header-only: the test programs that share no library use it too.

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "support/busy_loops.h"
#include "support/sanitizer.h"

namespace vex::test {

// What the factor is made of, read from the machine (`readSlownessInputs`) or
// given by a test.
struct SlownessInputs {
  // VEX_TEST_SLOWNESS when it reads as a number of at least 1.
  std::optional<double> chosen;
  // The last minute's load average (the first figure of /proc/loadavg).
  double loadAverage = 0;
  // The cores this process may run on.
  unsigned cores = 1;
  // A spin of a fixed length on the wall clock, and the processor time the
  // spinning thread got meanwhile (0 when not measured).
  double spinWallMs = 0;
  double spinCpuMs = 0;
  // How many times slower the program under test runs than a plain build of
  // it, whatever the machine (kSanitizedProgramSlowness under the sanitizer).
  double programSlowness = 1;
};

// A machine slower than this is broken rather than busy: beyond it a wait
// that still fails is taken for the fault it is.
inline constexpr double kMostSlowness = 8.0;
// A factor chosen by hand may go further (to watch a test with very long
// deadlines), never without bound.
inline constexpr double kMostChosenSlowness = 100.0;
// A sanitized program does its work about this many times slower.
inline constexpr double kSanitizedProgramSlowness = 3.0;

inline double slownessFactor(const SlownessInputs& in) {
  if (in.chosen && *in.chosen >= 1) return std::min(*in.chosen, kMostChosenSlowness);
  double factor = 1.0;
  // More runnable tasks than cores: each gets cores / load of one.
  if (in.cores > 0 && in.loadAverage > 0) factor = std::max(factor, in.loadAverage / in.cores);
  // The spin got a share of a core; the program under test gets no more.
  if (in.spinWallMs > 0 && in.spinCpuMs > 0) factor = std::max(factor, in.spinWallMs / in.spinCpuMs);
  const double program = std::max(1.0, in.programSlowness);
  return std::clamp(factor, 1.0, kMostSlowness) * program;
}

// A deadline of `milliseconds` on a machine `factor` times slower (rounded up).
inline int scaleDeadline(int milliseconds, double factor) {
  if (milliseconds <= 0 || factor <= 1.0) return milliseconds;
  const double scaled = double(milliseconds) * factor;
  return scaled >= double(INT32_MAX) ? INT32_MAX : int(scaled + 0.999);
}

namespace slowness_detail {

inline double nowMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

inline std::optional<double> chosenFactor() {
  const char* text = std::getenv("VEX_TEST_SLOWNESS");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 1)) {
    std::fprintf(stderr, "test slowness: VEX_TEST_SLOWNESS=%s is not a factor of at least 1; measured instead\n", text);
    return std::nullopt;
  }
  return value;
}

inline double loadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return 0;
  double load = 0;
  if (std::fscanf(file, "%lf", &load) != 1) load = 0;
  std::fclose(file);
  return load;
}

inline std::atomic<double> current{0.0};  // 0: not measured yet in this process
inline std::once_flag measuredOnce;

}  // namespace slowness_detail

// Spins for `wallMs` of the wall clock and reports how much processor time the
// thread got meanwhile.
inline void timeSpin(double wallMs, SlownessInputs& in) {
  using slowness_detail::nowMs;
  const double wallStart = nowMs(CLOCK_MONOTONIC), cpuStart = nowMs(CLOCK_THREAD_CPUTIME_ID);
  volatile uint64_t spin = 0;
  double wall = 0;
  do {
    for (int i = 0; i < 20000; ++i) spin = spin + uint64_t(i);
    wall = nowMs(CLOCK_MONOTONIC) - wallStart;
  } while (wall < wallMs);
  in.spinWallMs = wall;
  in.spinCpuMs = nowMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
}

inline SlownessInputs readSlownessInputs() {
  SlownessInputs in;
  in.chosen = slowness_detail::chosenFactor();
  if (in.chosen) return in;
  in.loadAverage = slowness_detail::loadAverage();
  in.cores = coresWeMayRunOn();
  in.programSlowness = kBuiltWithAddressSanitizer ? kSanitizedProgramSlowness : 1.0;
  // Long enough to span a few of the scheduler's slices beside other work,
  // short enough to cost nothing a test notices.
  timeSpin(25, in);
  return in;
}

inline std::string describeSlowness(const SlownessInputs& in, double factor) {
  char text[200];
  if (in.chosen)
    std::snprintf(text, sizeof text, "test slowness: x%.2f (VEX_TEST_SLOWNESS)", factor);
  else
    std::snprintf(text, sizeof text, "test slowness: x%.2f (load %.1f on %u cores, a spin got %.0f%% of a core%s)", factor,
                  in.loadAverage, in.cores, in.spinWallMs > 0 ? 100.0 * in.spinCpuMs / in.spinWallMs : 100.0,
                  in.programSlowness > 1 ? ", a sanitized program" : "");
  return text;
}

// Measures the factor now, makes it the one deadlines use from now on, and
// logs it on stderr. A test measures as it starts (the e2e harness does in
// its set-up); a test program that never does measures at its first deadline.
inline double measureSlowness() {
  const SlownessInputs in = readSlownessInputs();
  const double factor = slownessFactor(in);
  slowness_detail::current.store(factor);
  std::fprintf(stderr, "%s\n", describeSlowness(in, factor).c_str());
  return factor;
}

// The factor deadlines use now (measured at the first call when nothing
// measured it before).
inline double currentSlowness() {
  std::call_once(slowness_detail::measuredOnce, [] {
    if (slowness_detail::current.load() == 0.0) measureSlowness();
  });
  return slowness_detail::current.load();
}

// A deadline that waits for the program to do work, on this machine now.
inline int scaledDeadline(int milliseconds) { return scaleDeadline(milliseconds, currentSlowness()); }
inline std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds deadline) {
  return std::chrono::milliseconds(scaleDeadline(int(std::min<int64_t>(deadline.count(), INT32_MAX)), currentSlowness()));
}

}  // namespace vex::test
