// The harness's busy loops: one spinning thread for each core the test may
// run on (its affinity, as `taskset` sets it), or seven for the heavy load,
// each of them spinning, and none left once the load ends; a test pinned to
// one or two cores of a larger machine gets its loops there, not on every
// core of the machine.
#include "e2e/vexmora_e2e.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sched.h>

#include <set>
#include <vector>

namespace harness_busy_load_test {

using vex::test::coresWeMayRunOn;
using vex::test::EveryCoreBusy;
using vex::test::kHeavyLoadLoopsPerCore;

namespace {

std::set<QString> threadsOfThisProcess() {
  const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  return {ids.begin(), ids.end()};
}

// Processor time a thread has used, in clock ticks (user + system).
long long ticksOf(const QString& thread) {
  QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the command's closing parenthesis: state is the 3rd of
  // the line, utime the 14th, stime the 15th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return fields[11].toLongLong() + fields[12].toLongLong();
}

// The calling thread's affinity for as long as it lives, then the old one.
class Pinned {
 public:
  explicit Pinned(const cpu_set_t& cores) {
    sched_getaffinity(0, sizeof before_, &before_);
    applied_ = sched_setaffinity(0, sizeof cores, &cores) == 0;
  }
  ~Pinned() { sched_setaffinity(0, sizeof before_, &before_); }
  bool applied() const { return applied_; }

 private:
  cpu_set_t before_;
  bool applied_ = false;
};

TEST(EveryCoreBusy, SpinsOneLoopOnEachCoreTheTestMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
  ASSERT_FALSE(cores.empty());

  // As `taskset` pins a test: to one core, to two, to all it was given.
  const std::set<size_t> widths{1, 2, cores.size()};
  for (const size_t width : widths) {
    if (width > cores.size()) continue;
    SCOPED_TRACE(testing::Message() << "pinned to " << width << " of " << cores.size() << " cores");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (size_t i = 0; i < width; ++i) CPU_SET(cores[i], &chosen);
    const Pinned pinned(chosen);
    ASSERT_TRUE(pinned.applied());
    EXPECT_EQ(coresWeMayRunOn(), width);

    for (const unsigned perCore : {1u, kHeavyLoadLoopsPerCore}) {
      SCOPED_TRACE(testing::Message() << perCore << " loop(s) a core");
      const std::set<QString> before = threadsOfThisProcess();
      std::vector<QString> loops;
      {
        EveryCoreBusy busy(perCore);
        for (const QString& thread : threadsOfThisProcess())
          if (!before.count(thread)) loops.push_back(thread);
        EXPECT_EQ(loops.size(), width * perCore);
        // Each loop spins: it uses processor time while the load lasts.
        QElapsedTimer waited;
        waited.start();
        auto allSpun = [&] {
          for (const QString& loop : loops)
            if (ticksOf(loop) <= 0) return false;
          return true;
        };
        while (!allSpun() && waited.elapsed() < 20000) QThread::msleep(5);
        EXPECT_TRUE(allSpun()) << "a busy loop used no processor time in 20 s";
      }
      // A joined thread has ended, but the system may list it a moment longer
      // while it takes the thread down.
      auto loopsLeft = [&] {
        const std::set<QString> now = threadsOfThisProcess();
        std::vector<QString> left;
        for (const QString& loop : loops)
          if (now.count(loop)) left.push_back(loop);
        return left;
      };
      QElapsedTimer ending;
      ending.start();
      while (!loopsLeft().empty() && ending.elapsed() < 10000) QThread::msleep(5);
      for (const QString& loop : loopsLeft()) ADD_FAILURE() << "loop " << loop.toStdString() << " still runs";
    }
  }
}

}  // namespace
}  // namespace harness_busy_load_test
