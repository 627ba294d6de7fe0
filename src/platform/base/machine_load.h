#pragma once
// How long to wait for another process on a machine that may be busy. A
// wait that guards against a process that stopped answering (a display
// server held by another client, say) must not also cut short one that
// answers slowly because every core is taken: such waits grow with the
// load, up to a bound, and are never shorter than asked.

namespace vex::platform {

// `milliseconds` times the load per core (the one-minute load average over
// the cores), when that is above 1, at most `maxFactor` times.
int scaledForMachineLoad(int milliseconds, double loadAverage, unsigned cores, double maxFactor = 5);

// The same for this machine now (its one-minute load average and cores).
int scaledForCurrentMachineLoad(int milliseconds, double maxFactor = 5);

}  // namespace vex::platform
