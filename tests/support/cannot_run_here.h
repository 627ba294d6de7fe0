#pragma once
// Cases that cannot run on this machine (a tmpfs needs the rights to mount, a
// font may not be installed) skip, and CTest must report their entry skipped,
// not passed: a run without those rights would otherwise look as though the
// full-disk tests had passed. A case notes why it cannot run just before it
// skips; the test programs' main() (`runAllTestsReportingSkips`) then exits
// with `kSkippedExitCode`, the entries' SKIP_RETURN_CODE, when every case
// passed or skipped and one of the skips was such a one. A case skipped by
// design (a variant that does not apply) notes nothing, and its entry passes.

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

namespace vex::test {

inline constexpr int kSkippedExitCode = 77;

namespace cannot_run_here_detail {
struct Noted {
  std::mutex mutex;
  std::set<std::string> tests;
};
inline Noted& noted() {
  static Noted n;
  return n;
}
inline std::string fullName(const testing::TestInfo& info) {
  return std::string(info.test_suite_name()) + "." + info.name();
}
}  // namespace cannot_run_here_detail

// The running case cannot run on this machine (called before it skips).
inline void noteCannotRunHere() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return;
  auto& n = cannot_run_here_detail::noted();
  const std::lock_guard lock(n.mutex);
  n.tests.insert(cannot_run_here_detail::fullName(*info));
}

// What a run's result becomes: a failure stays a failure; a run whose cases
// passed, with one or more skipped for want of what this machine lacks, is
// skipped.
inline int reportingSkips(int runResult) {
  if (runResult != 0) return runResult;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  auto& n = cannot_run_here_detail::noted();
  const std::lock_guard lock(n.mutex);
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      if (info.should_run() && info.result()->Skipped() && n.tests.count(cannot_run_here_detail::fullName(info)))
        return kSkippedExitCode;
    }
  }
  return runResult;
}

inline int runAllTestsReportingSkips() { return reportingSkips(RUN_ALL_TESTS()); }

}  // namespace vex::test
