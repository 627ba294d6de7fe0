/*
 * Stretches a wait in step with the load per core, keeping the arithmetic apart from the reading
 * of this machine's figures.
 */
#include "platform/base/machine_load.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace vex::platform {

int scaledForMachineLoad(int milliseconds, double loadAverage, unsigned cores, double maxFactor) {
  if (milliseconds <= 0) return milliseconds;
  if (!std::isfinite(loadAverage) || cores == 0 || !(maxFactor > 1)) return milliseconds;
  // 1000 ms at a load of 12 on 4 cores becomes 3000; a load of 2 clamps to factor 1.
  const double factor = std::clamp(loadAverage / double(cores), 1.0, maxFactor);
  return int(std::min(double(INT_MAX), std::ceil(double(milliseconds) * factor)));
}

int scaledForCurrentMachineLoad(int milliseconds, double maxFactor) {
  double load[1] = {0};
  if (getloadavg(load, 1) < 1) return milliseconds;
  return scaledForMachineLoad(milliseconds, load[0], std::thread::hardware_concurrency(), maxFactor);
}

}  // namespace vex::platform
