// The harness's deadlines: the slowness factor from what the machine shows
// (load, cores this process may run on, a timed spin, a factor chosen by
// hand), worked out on given inputs: what share of a core a spin gets beside
// other work is the scheduler's choice, and the deadlines the factor scales
// are the live measure. Then a deadline scaled by it, and the waits that take
// it (`waitFor`) or keep their time (`happensWithin`, the grace period of an
// absence).
#include "e2e/x11_test_client.h"
#include "support/signal_process.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace harness_deadlines_test {

using vex::test::kMostSlowness;
using vex::test::SlownessInputs;

// VEX_TEST_SLOWNESS as a test sets it, put back as it was when it goes.
class ChosenSlowness {
 public:
  explicit ChosenSlowness(const char* value) {
    if (const char* before = std::getenv("VEX_TEST_SLOWNESS")) before_ = before;
    if (value)
      ::setenv("VEX_TEST_SLOWNESS", value, 1);
    else
      ::unsetenv("VEX_TEST_SLOWNESS");
  }
  ~ChosenSlowness() {
    if (before_)
      ::setenv("VEX_TEST_SLOWNESS", before_->c_str(), 1);
    else
      ::unsetenv("VEX_TEST_SLOWNESS");
    vex::test::measureSlowness();
  }

 private:
  std::optional<std::string> before_;
};

SlownessInputs machine(double load, unsigned cores, double spinWallMs = 25, double spinCpuMs = 25,
                       std::optional<double> chosen = std::nullopt) {
  SlownessInputs in;
  in.loadAverage = load;
  in.cores = cores;
  in.spinWallMs = spinWallMs;
  in.spinCpuMs = spinCpuMs;
  in.chosen = chosen;
  return in;
}

// The same machine, seen by a sanitized program.
SlownessInputs sanitized(SlownessInputs in) {
  in.programSlowness = vex::test::kSanitizedProgramSlowness;
  return in;
}

TEST(SlownessFactor, FollowsTheLoadOnTheCoresWeMayRunOnAndTheShareOfACoreASpinGot) {
  struct Case {
    const char* what;
    SlownessInputs in;
    double factor;
  };
  const Case cases[] = {
      {"idle eight cores", machine(0.4, 8), 1.0},
      {"as many tasks as cores", machine(8.0, 8), 1.0},
      {"a spin preempted a little on an idle machine", machine(0.4, 8, 25, 20), 1.25},
      {"loaded beside other work", machine(48.0, 8, 25, 4.5), 6.0},
      {"loaded as the failing runs were", machine(64.0, 8, 25, 3.2), 8.0},
      {"beyond any sane machine", machine(200.0, 8, 25, 1), kMostSlowness},
      {"pinned to two cores of a quiet machine", machine(6.0, 2), 3.0},
      {"pinned to two cores, the load elsewhere", machine(6.0, 2, 25, 25), 3.0},
      {"a load that came up too recently for the average", machine(2.0, 8, 30, 10), 3.0},
      {"two busy loops a core beside the test", machine(16.5, 8, 27, 9), 3.0},
      // How much of a core a spin gets beside busy loops is the scheduler's
      // choice: on eight cores it got 57-64% of one before the load average
      // caught up, and the factor is what that share gives, no more.
      {"two busy loops a core, seen by the spin alone", machine(0.9, 8, 25, 15), 25.0 / 15.0},
      {"two busy loops a core, once the average has caught up", machine(16.8, 8, 25, 15), 2.1},
      {"two busy loops on each of four cores", machine(8.4, 4, 25, 16), 2.1},
      {"nothing measured", machine(0, 1, 0, 0), 1.0},
      {"no cores read", machine(30.0, 0, 0, 0), 1.0},
      {"chosen by hand on a loaded machine", machine(64.0, 8, 25, 3, 2.5), 2.5},
      {"chosen by hand on an idle machine", machine(0.1, 8, 25, 25, 4.0), 4.0},
      {"chosen by hand past the measured bound", machine(0.1, 8, 25, 25, 20.0), 20.0},
      {"chosen by hand without bound", machine(0.1, 8, 25, 25, 1e9), vex::test::kMostChosenSlowness},
      {"chosen below 1 is no choice", machine(24.0, 8, 25, 25, 0.5), 3.0},
      // A sanitized program is slower on any machine, and slower still on a
      // loaded one; a factor chosen by hand is taken as it is.
      {"sanitized on an idle machine", sanitized(machine(0.4, 8)), 3.0},
      {"sanitized beside other work", sanitized(machine(48.0, 8, 25, 4.5)), 18.0},
      {"sanitized beyond any sane machine", sanitized(machine(200.0, 8, 25, 1)), 3.0 * kMostSlowness},
      {"sanitized, chosen by hand", sanitized(machine(48.0, 8, 25, 4.5, 2.0)), 2.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vex::test::slownessFactor(c.in), c.factor) << c.what;
}

TEST(SlownessFactor, ScalesADeadlineUpOnly) {
  EXPECT_EQ(vex::test::scaleDeadline(15000, 1.0), 15000);
  EXPECT_EQ(vex::test::scaleDeadline(15000, 3.0), 45000);
  EXPECT_EQ(vex::test::scaleDeadline(400, 2.5), 1000);
  EXPECT_EQ(vex::test::scaleDeadline(1, 1.5), 2) << "rounded up, never below the quiet machine's";
  EXPECT_EQ(vex::test::scaleDeadline(15000, 0.5), 15000) << "a factor below 1 shortens nothing";
  EXPECT_EQ(vex::test::scaleDeadline(0, 8.0), 0) << "a look once stays a look once";
  EXPECT_EQ(vex::test::scaleDeadline(INT_MAX / 2, 8.0), INT_MAX);
}

TEST(SlownessFactor, ReadsTheChoiceFromTheEnvironmentAndMeasuresWithoutOne) {
  {
    ChosenSlowness chosen("2.5");
    const SlownessInputs in = vex::test::readSlownessInputs();
    ASSERT_TRUE(in.chosen.has_value());
    EXPECT_DOUBLE_EQ(*in.chosen, 2.5);
    EXPECT_DOUBLE_EQ(vex::test::measureSlowness(), 2.5);
    EXPECT_DOUBLE_EQ(vex::test::currentSlowness(), 2.5);
    EXPECT_EQ(vex::test::scaledDeadline(1000), 2500);
  }
  for (const char* unreadable : {"fast", "0.5", "2x", ""}) {
    ChosenSlowness chosen(unreadable);
    const SlownessInputs in = vex::test::readSlownessInputs();
    EXPECT_FALSE(in.chosen.has_value()) << unreadable;
    EXPECT_EQ(in.cores, vex::test::coresWeMayRunOn()) << unreadable;
    EXPECT_GE(in.spinWallMs, 25) << unreadable;
    EXPECT_GT(in.spinCpuMs, 0) << unreadable;
    EXPECT_GE(vex::test::slownessFactor(in), 1.0) << unreadable;
    EXPECT_DOUBLE_EQ(in.programSlowness,
                     vex::test::kBuiltWithAddressSanitizer ? vex::test::kSanitizedProgramSlowness : 1.0)
        << unreadable;
  }
}

TEST(SlownessDeadlines, AWaitForWorkTakesTheFactorAndAGracePeriodKeepsItsTime) {
  ChosenSlowness chosen("3");
  ASSERT_DOUBLE_EQ(vex::test::measureSlowness(), 3.0);
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(vex::test::waitFor([] { return false; }, 200));
  EXPECT_GE(timer.elapsed(), 600) << "a deadline waits three times as long on a machine three times as slow";

  timer.restart();
  EXPECT_FALSE(vex::test::happensWithin([] { return false; }, 200));
  EXPECT_GE(timer.elapsed(), 200);
  EXPECT_LT(timer.elapsed(), 600) << "the grace period of an absence is not stretched";

  // What comes in time ends either wait at once.
  timer.restart();
  EXPECT_TRUE(vex::test::waitFor([&] { return timer.elapsed() >= 50; }, 5000));
  EXPECT_TRUE(vex::test::happensWithin([&] { return timer.elapsed() >= 100; }, 5000));
  EXPECT_LT(timer.elapsed(), 2000);
}

// A process a test started and that has ended has no pid (0): kill() would
// take 0 for the test's whole process group, ctest and every test beside it.
TEST(SignalProcess, SignalsOneProcessAndNeverAGroup) {
  QProcess ended;
  ASSERT_EQ(ended.processId(), 0);
  EXPECT_FALSE(vex::test::signalProcess(ended.processId(), 0)) << "0 names the caller's process group";
  EXPECT_FALSE(vex::test::signalProcess(-1, 0)) << "-1 names every process";
  EXPECT_FALSE(vex::test::signalProcess(-static_cast<long long>(getpgrp()), 0)) << "a negative pid names a group";
  EXPECT_TRUE(vex::test::signalProcess(getpid(), 0)) << "a live process of ours";
}

}  // namespace harness_deadlines_test
