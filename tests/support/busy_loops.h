#pragma once
// Busy loops beside a test or a measurement, as other programs keep cores
// busy: spinning threads that run for as long as the object lives. How many
// is the caller's choice: one for each core of the machine (a parallel build
// on the whole machine) or one for each core the caller may run on (its
// affinity, as `taskset` sets it: a test pinned to two cores spins two).
// Header-only: the benchmarks use it as well as the tests.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vex::test {

// The cores of the machine, whatever the caller's affinity; at least 1.
inline unsigned machineCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The cores the calling thread may run on (its affinity), at least 1.
inline unsigned coresWeMayRunOn() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return machineCores();
  return unsigned(std::max(1, CPU_COUNT(&allowed)));
}

class BusyLoops {
 public:
  explicit BusyLoops(unsigned count) {
    for (unsigned i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile uint64_t spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace vex::test
