/*
 * Checks how a wait is stretched by load per core: exact results for given loads, and only a range
 * for the load of the running machine.
 */
#include "platform/base/machine_load.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace machine_load_test {

using namespace vex::platform;

TEST(MachineLoad, AWaitGrowsWithTheLoadPerCoreWithinItsBound) {
  struct Case {
    const char* name;
    int milliseconds;
    double load;
    unsigned cores;
    double maxFactor;
    int expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The factor is load divided by cores, held between 1 and the bound: 12.5 / 8 = 1.5625 turns
  // 1000 into 1562.5, rounded up to 1563, while 400 / 8 = 50 is cut to 5. Half of INT_MAX times 5
  // would not fit an int, so the result stops at INT_MAX.
  const Case cases[] = {
      {"an idle machine waits as asked", 2000, 0.3, 8, 5, 2000},
      {"a load of one per core waits as asked", 2000, 8, 8, 5, 2000},
      {"three busy loops per core: three times as long", 2000, 24, 8, 5, 6000},
      {"a fraction rounds up", 1000, 12.5, 8, 5, 1563},
      {"a machine far behind waits its bound and no more", 2000, 400, 8, 5, 10000},
      {"an unknown core count waits as asked", 2000, 24, 0, 5, 2000},
      {"a load that is no number waits as asked", 2000, nan, 8, 5, 2000},
      {"a bound below one never shortens the wait", 2000, 24, 8, 0.5, 2000},
      {"no wait stays no wait", 0, 24, 8, 5, 0},
      {"a huge wait does not overflow", INT_MAX / 2, 40, 8, 5, INT_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scaledForMachineLoad(c.milliseconds, c.load, c.cores, c.maxFactor), c.expected) << c.name;
}

TEST(MachineLoad, ThisMachinesWaitIsNeverShorterThanAskedNorPastItsBound) {
  // The real load varies between runs, so only the limits are certain: 1000 and 3 × 1000.
  const int scaled = scaledForCurrentMachineLoad(1000, 3);
  EXPECT_GE(scaled, 1000);
  EXPECT_LE(scaled, 3000);
}

}  // namespace machine_load_test
