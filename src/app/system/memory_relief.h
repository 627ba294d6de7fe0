#pragma once
// Memory relief: after a large window closes, let the main loop delete what
// was scheduled for deletion, then hand the heap's free memory back to the
// system in three passes, 0.75 s, 2.5 s and 6 s after those deletions, on the
// utility queue.
// The passes only return memory that is already free and touch no program
// state, so they may overlap with anything.

#include <cstdint>
#include <functional>

namespace vex::app {

// Callable from any thread; never blocks and never runs a pass on the caller.
void scheduleMemoryRelief();
// One pass after the delay, on the utility queue.
void scheduleMallocPressureRelief(double delaySeconds);

// Passes finished since the process started.
uint64_t memoryReliefPassCount();

// Tests: multiply every delay (0.01 turns 6 s into 60 ms); 1 restores.
void setMemoryReliefDelayScaleForTesting(double scale);

// The process's memory footprint in bytes (0 when it cannot be read).
uint64_t currentMemoryFootprint();

}  // namespace vex::app
