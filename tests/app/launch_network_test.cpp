// What the network sees of a launch: the real vexmora, first launch of a new
// user, with a preloaded shim that records every Internet connect and name
// lookup. A build without an update service makes neither; the same binary
// given a (test) update service through the environment does, which shows
// that the shim sees the program's network calls at all.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "support/sanitizer.h"
#include "support/slowness.h"

namespace launch_network_test {

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  return true;
}

class LaunchNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"config", "data", "cache", "state", "runtime"}) {
      ASSERT_TRUE(QDir().mkpath(home_.filePath(QLatin1String(folder))));
    }
    env_.insert(QStringLiteral("HOME"), home_.path());
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    env_.insert(QStringLiteral("XDG_STATE_HOME"), home_.filePath(QStringLiteral("state")));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    for (const QString& name : env_.keys())
      if (name.startsWith(QLatin1String("VEXMORA_TEST_"))) env_.remove(name);
  }

  void TearDown() override {
    if (resident_.state() != QProcess::NotRunning) {
      resident_.terminate();
      if (!resident_.waitForFinished(vex::test::scaledDeadline(10000))) resident_.kill();
      resident_.waitForFinished(vex::test::scaledDeadline(2000));
    }
  }

  // Starts the resident with the shim and waits until it owns its bus name.
  void startResident(const QProcessEnvironment& extra) {
    QProcessEnvironment env = env_;
    for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VEX_NETWORK_SHIM));
    if (vex::test::kBuiltWithAddressSanitizer) {
      // The preloaded shim comes before the sanitizer's runtime, which then
      // refuses to start unless told that this order is meant.
      const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
      env.insert(QStringLiteral("ASAN_OPTIONS"),
                 (options.isEmpty() ? QString() : options + QLatin1Char(':')) +
                     QStringLiteral("verify_asan_link_order=0"));
    }
    env.insert(QStringLiteral("VEX_NETWORK_LOG"), log());
    resident_.setProcessEnvironment(env);
    resident_.setProcessChannelMode(QProcess::ForwardedChannels);
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(vex::test::scaledDeadline(10000)));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor(
        [&] {
          return resident_.state() == QProcess::Running &&
                 bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value();
        },
        vex::test::scaledDeadline(60000)))
        << "the resident never took its bus name";
  }

  QString log() const { return home_.filePath(QStringLiteral("network.log")); }
  QByteArray recorded() const {
    QFile file(log());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
};

// The launch check runs 3 s after launch; 8 s after the resident answers is
// well past it, and an answer before then ends the wait at once. A grace
// period, not a deadline: the timer fires on time on a busy machine too, so
// it is not scaled with the machine's slowness.
constexpr int kPastTheLaunchCheckMs = 8000;

TEST_F(LaunchNetworkTest, ADefaultBuildNeitherConnectsNorLooksUpANameAtLaunch) {
  if (VEX_BUILT_WITH_UPDATE_SERVICE) GTEST_SKIP() << "this build tree was configured with an update service";
  ASSERT_NO_FATAL_FAILURE(startResident({}));
  EXPECT_FALSE(waitFor([&] { return !recorded().isEmpty(); }, kPastTheLaunchCheckMs)) << recorded().toStdString();
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_F(LaunchNetworkTest, AnUpdateServiceGivenByATestIsAskedAtLaunch) {
  QProcessEnvironment service;
  service.insert(QStringLiteral("VEXMORA_TEST_UPDATE_URL"), QStringLiteral("https://localhost:9/api/app/update"));
  service.insert(QStringLiteral("VEXMORA_TEST_UPDATE_DOMAIN"), QStringLiteral("localhost"));
  service.insert(QStringLiteral("VEXMORA_TEST_UPDATE_PUBLIC_KEY"),
                 QStringLiteral("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
  ASSERT_NO_FATAL_FAILURE(startResident(service));
  EXPECT_TRUE(waitFor([&] { return recorded().contains("localhost") || recorded().contains("connect AF_INET"); },
                      vex::test::scaledDeadline(30000)))
      << recorded().toStdString();
}

}  // namespace

}  // namespace launch_network_test
