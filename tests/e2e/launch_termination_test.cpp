// A SIGTERM at any moment of the launch (a logout right after login, `kill`
// from a script) ends the resident cleanly: exit 0, the single-instance lock
// and the bus name given up, the user's stored pin groups untouched, and the
// next launch is a whole one (the first-launch window comes then if it had
// not shown yet). The real vexmora binary on a private Xvfb and D-Bus
// session, its icon docked in a tray, without a window manager and under
// openbox, on an idle machine and with every core busy.
//
// The earliest moment is the first one at which the program runs code of its
// own: a signal inside exec or the dynamic loader ends any process by the
// signal's default action, before a single line of it ran.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>

#include "e2e/vexmora_e2e.h"
#include "pins/model/pin_manifest.h"

namespace launch_termination_test {

using namespace vex::test;

namespace {

const QString kBusName = QStringLiteral("com.vexmora.Vexmora");
const QString kUserGroup = QStringLiteral("工作");

enum class Moment { ItsCodeRuns, LockHeld, BusNameOwned, TrayIconDocked };

struct MomentCase {
  Moment moment;
  const char* name;
};

const MomentCase kMoments[] = {
    {Moment::ItsCodeRuns, "the moment its own code runs"},
    {Moment::LockHeld, "as soon as it holds the single-instance lock"},
    {Moment::BusNameOwned, "as soon as it owns its name on the session bus"},
    {Moment::TrayIconDocked, "as soon as its icon docks into the tray"},
};

// The process has its SIGTERM handler in place (/proc/PID/status, SigCgt):
// from that instruction on the program, not the kernel, decides what a
// SIGTERM does.
bool catchesSigterm(int64_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask & (1ull << (15 - 1)));
  }
  return false;
}

// Whether any process holds an flock on the file (/proc/locks names the
// file by device and inode); the test never takes the lock itself, as that
// would turn a resident starting just then into a second instance.
bool lockHeld(const QString& path, std::optional<int64_t> byPid = std::nullopt) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  const QByteArray inode = ":" + QByteArray::number(qulonglong(info.st_ino));
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // "1: FLOCK  ADVISORY  WRITE 1234 00:2a:5678 0 EOF"
    if (fields.size() < 6 || fields[1] != "FLOCK") continue;
    if (!fields[5].endsWith(inode)) continue;
    if (!byPid || fields[4].toLongLong() == *byPid) return true;
  }
  return false;
}

class LaunchTermination : public VexmoraE2eTest {
 protected:
  QString lockPath() const {
    return environment().value(QStringLiteral("XDG_CACHE_HOME")) +
           QStringLiteral("/com.vexmora.Vexmora/com.vexmora.Vexmora.lock");
  }
  QString manifestPath() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups/") +
           QString::fromLatin1(vex::pins::kPinManifestFileName);
  }

  // The user has a group of their own and works in it: a launch stopped
  // before it read the groups must not write the default group over them.
  void storeAPinGroupOfTheUser() {
    vex::pins::PinManifest manifest;
    manifest.groups = {{QString::fromUtf8(vex::pins::kDefaultPinGroupName), false}, {kUserGroup, true}};
    manifest.currentGroup = kUserGroup;
    const std::optional<QByteArray> bytes = vex::pins::encodePinManifest(manifest);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(manifestPath()).path()));
    QFile file(manifestPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(*bytes), bytes->size());
  }

  void expectTheUsersPinGroupKept() {
    QFile file(manifestPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the pin groups' manifest has gone";
    const std::optional<vex::pins::ParsedPinManifest> parsed = vex::pins::parsePinManifest(file.readAll());
    ASSERT_TRUE(parsed.has_value()) << "the pin groups' manifest no longer reads";
    EXPECT_EQ(parsed->currentGroup.value_or(QString()), kUserGroup) << "the current pin group was reset";
    bool kept = false;
    for (const vex::pins::PinGroupRecord& group : vex::pins::pinGroupsFromVariants(parsed->groups.value_or(QVariantList())))
      kept = kept || group.name == kUserGroup;
    EXPECT_TRUE(kept) << "the user's pin group was lost";
  }

  bool busNameOwned() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kBusName).value();
  }

  // Waits for the moment of the launch; false when it never came.
  bool waitForMoment(Moment moment) {
    const int64_t pid = residentPid();
    switch (moment) {
      case Moment::ItsCodeRuns: {
        // Polled without pause: the moment is the start of main().
        QElapsedTimer timer;
        timer.start();
        const int deadline = vex::test::scaledDeadline(30000);
        while (!catchesSigterm(pid))
          if (timer.elapsed() > deadline || !residentRunning()) return false;
        return true;
      }
      case Moment::LockHeld:
        return waitFor([&] { return lockHeld(lockPath(), pid); }, 30000);
      case Moment::BusNameOwned:
        return waitFor([&] { return busNameOwned(); }, 30000);
      case Moment::TrayIconDocked:
        return trayIconWindow().has_value();
    }
    return false;
  }

  // Every moment in turn, each on a launch of its own that a SIGTERM stops
  // there; then a launch that runs whole.
  void stopTheLaunchAtEveryMoment() {
    ASSERT_NO_FATAL_FAILURE(startTray());
    ASSERT_NO_FATAL_FAILURE(storeAPinGroupOfTheUser());
    for (const MomentCase& c : kMoments) {
      SCOPED_TRACE(c.name);
      forgetFirstLaunch();
      ASSERT_NO_FATAL_FAILURE(launchResident());
      ASSERT_TRUE(waitForMoment(c.moment)) << "the launch never came to that moment";
      // Exit 0 within its time, or the test fails here.
      ASSERT_NO_FATAL_FAILURE(stopResident());
      EXPECT_FALSE(lockHeld(lockPath())) << "the single-instance lock is still held";
      EXPECT_FALSE(busNameOwned()) << "the bus name is still owned";
      ASSERT_NO_FATAL_FAILURE(expectTheUsersPinGroupKept());
      // The next launch runs whole: its tray, its hot key and, as nothing
      // stored the first-launch window as shown unless it opened, that window.
      ASSERT_NO_FATAL_FAILURE(startResident());
      ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
      ASSERT_NO_FATAL_FAILURE(stopResident());
      ASSERT_NO_FATAL_FAILURE(expectTheUsersPinGroupKept());
    }
  }
};

TEST_P(LaunchTermination, ASigtermAtAnyMomentOfTheLaunchEndsItCleanly) { stopTheLaunchAtEveryMoment(); }

TEST_P(LaunchTermination, ASigtermAtAnyMomentOfTheLaunchEndsItCleanlyWithEveryCoreBusy) {
  EveryCoreBusy busy;
  stopTheLaunchAtEveryMoment();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaunchTermination, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace launch_termination_test
