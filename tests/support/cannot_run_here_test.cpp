// The exit status of a test program whose cases skip: the program runs
// itself on a choice of the stand-in cases below (disabled, so that they run
// only when asked for) and the status it ends with is what CTest reads.
#include "support/cannot_run_here.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace cannot_run_here_test {

TEST(SkipStandIn, DISABLED_Passes) { SUCCEED(); }
TEST(SkipStandIn, DISABLED_Fails) { ADD_FAILURE() << "planted failure"; }
TEST(SkipStandIn, DISABLED_CannotRunHere) {
  vex::test::noteCannotRunHere();
  GTEST_SKIP() << "stands in for a case that needs the rights to mount";
}
TEST(SkipStandIn, DISABLED_SkippedByDesign) { GTEST_SKIP() << "stands in for a variant that does not apply"; }
// Notes that it cannot run here, then passes after all: nothing was skipped.
TEST(SkipStandIn, DISABLED_NotesButRuns) { vex::test::noteCannotRunHere(); }

int exitStatusRunning(const std::string& filter) {
  QProcess self;
  self.setProgram(QStringLiteral("/proc/self/exe"));
  self.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=") + QString::fromStdString(filter)});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("GTEST_FILTER"));  // the filter given is the choice
  self.setProcessEnvironment(environment);
  self.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  self.start();
  if (!self.waitForFinished(60000) || self.exitStatus() != QProcess::NormalExit) return -1;
  return self.exitCode();
}

TEST(TestProgramExitStatus, IsSkippedOnlyWhenEveryCasePassedOrCouldNotRunHere) {
  struct Case {
    const char* cases;
    int status;
  };
  const Case cases[] = {
      {"Passes", 0},
      {"Passes:CannotRunHere", vex::test::kSkippedExitCode},
      {"CannotRunHere", vex::test::kSkippedExitCode},
      {"Passes:SkippedByDesign", 0},
      {"NotesButRuns", 0},
      {"Fails:CannotRunHere", 1},
      {"Fails:SkippedByDesign", 1},
  };
  for (const Case& c : cases) {
    std::string filter;
    for (const QString& name : QString::fromLatin1(c.cases).split(QLatin1Char(':')))
      filter += (filter.empty() ? "" : ":") + std::string("SkipStandIn.DISABLED_") + name.toStdString();
    EXPECT_EQ(exitStatusRunning(filter), c.status) << c.cases;
  }
}

}  // namespace cannot_run_here_test
