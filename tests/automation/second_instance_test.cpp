// End to end: a real resident vexmora under Xvfb and a private D-Bus session,
// second instances started as a user would (from a shell, or by xdg-open for a
// vexmora:// link), and the exit codes they bring back. HOME and the XDG
// folders are temporary.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "platform/desktop/instance_bus.h"
#include "support/slowness.h"

namespace second_instance_test {

namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "automation_second_instance_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

template <typename Predicate>
bool processEventsUntil(Predicate done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  const int limit = vex::test::scaledDeadline(milliseconds);
  while (!done()) {
    if (timer.elapsed() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

class SecondInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      env_.insert(QLatin1String(name), home_.path() + QLatin1Char('/') + QLatin1String(name));
      QDir().mkpath(env_.value(QLatin1String(name)));
    }
    env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    // xdg-utils' generic code path, and no browser to fall back on.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"}) {
      env_.remove(QLatin1String(name));
    }
    env_.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
    probe_ = std::make_unique<vex::platform::InstanceBus>(QStringLiteral("automation-probe"));
    ASSERT_TRUE(probe_->open(nullptr));
  }

  void TearDown() override {
    for (QProcess* process : {&resident_, &monitor_}) {
      if (process->state() != QProcess::NotRunning) {
        process->terminate();
        process->waitForFinished(vex::test::scaledDeadline(5000));
      }
    }
  }

  void startResident() {
    resident_.setProcessEnvironment(env_);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(vex::test::scaledDeadline(5000)));
    ASSERT_TRUE(processEventsUntil(
        [&] { return probe_->ownerOf(QStringLiteral("com.vexmora.Vexmora")).has_value(); }, 10000))
        << resident_.readAllStandardError().toStdString();
  }

  int runSecond(const QStringList& arguments, const QString& workingFolder = {}) {
    QProcess second;
    second.setProcessEnvironment(env_);
    if (!workingFolder.isEmpty()) second.setWorkingDirectory(workingFolder);
    second.start(QStringLiteral(VEXMORA_BINARY), arguments);
    if (!second.waitForFinished(vex::test::scaledDeadline(30000))) return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess monitor_;
  std::unique_ptr<vex::platform::InstanceBus> probe_;
};

TEST_F(SecondInstance, ExitsWithTheResidentsAnswer) {
  startResident();
  struct Case {
    QStringList arguments;
    int exitCode;
  } cases[] = {
      {{}, 0},  // only wakes the resident
      // Requests that ask no consent, or are refused before anything is asked.
      {{"status"}, 0},
      {{"vexmora://status"}, 0},
      {{"pins", "opacity", "all", "50"}, 4},  // no pin is open
      {{"history", "list", "--to", "//server/file.json"}, 5},
      {{"--url", "vexmora://status?to=/dev/null"}, 5},
      {{"pin-paths", "/dev/zero"}, 5},
      {{"ocr", "path", "/proc/self/environ"}, 5},
      {{"bogus"}, 2},
      {{"capture", "--mode", "gif", "--output", "clipboard"}, 2},
      {{"pins", "opacity", "all", "101"}, 2},
      {{"history", "list", "--to", "relative.json"}, 2},
      {{"vexmora://status#top"}, 2},
      {{"vexmora://status?to=%0A"}, 2},
      {{"vexmora://pin-paths?path=%C0%AF"}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runSecond(c.arguments, home_.path()), c.exitCode) << c.arguments.join(' ').toStdString();
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

// The reply the resident sends to a second instance, as a bus monitor sees it.
class BusMonitor {
 public:
  explicit BusMonitor(QProcess& process) : process_(process) {}
  bool start(const QProcessEnvironment& env, vex::platform::InstanceBus& probe) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("dbus-monitor"),
                   {QStringLiteral("--session"),
                    QStringLiteral("type='method_call',interface='com.vexmora.Vexmora.SingleInstance'")});
    if (!process_.waitForStarted(vex::test::scaledDeadline(5000))) return false;
    // Ready once it shows a message of our own.
    return processEventsUntil(
        [&] {
          probe.post(probe.uniqueName(), QStringLiteral("monitor-ready"), {});
          probe.flush();
          read();
          return output_.contains("monitor-ready");
        },
        10000);
  }
  // The result of the first reply after `from` bytes of output, once seen.
  std::optional<int> replyResult(qsizetype from) {
    read();
    static const QRegularExpression reply(
        // The reply's "result" may follow its "message" (the keys go in order);
        // the reply name ends in the sender's process id and its request token.
        QStringLiteral("action-response\\.\\d+(?:\\.[0-9a-f]+)?\"\\s*array \\[[^\\]]*?dict entry\\(\\s*string \"result\"\\s*variant\\s+uint32 (\\d+)"));
    const auto match = reply.match(QString::fromUtf8(output_.mid(from)));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
  }
  qsizetype size() {
    read();
    return output_.size();
  }
  const QByteArray& output() { read(); return output_; }

 private:
  void read() { output_ += process_.readAll(); }
  QProcess& process_;
  QByteArray output_;
};

TEST_F(SecondInstance, XdgOpenReachesTheResidentInstance) {
  // Register the scheme for the built executable in the temporary folders.
  QProcess registration;
  registration.setProcessEnvironment(env_);
  registration.setProcessChannelMode(QProcess::MergedChannels);
  registration.start(qEnvironmentVariable("VEXMORA_SOURCE_DIR") + QStringLiteral("/scripts/register-url-scheme"),
                     {QStringLiteral(VEXMORA_BINARY)});
  ASSERT_TRUE(registration.waitForFinished(vex::test::scaledDeadline(30000)));
  ASSERT_EQ(registration.exitCode(), 0) << registration.readAll().toStdString();
  ASSERT_TRUE(QFile::exists(env_.value("XDG_DATA_HOME") + QStringLiteral("/applications/vexmora.desktop")));

  startResident();
  BusMonitor monitor(monitor_);
  ASSERT_TRUE(monitor.start(env_, *probe_)) << monitor.output().toStdString();

  struct Case {
    const char* url;
    int result;
  } cases[] = {
      {"vexmora://status", 0},
      {"vexmora://history/pin?id=0123456789abcdef0123456789abcdef", 4},  // no such entry
      {"vexmora://bogus", 2},
      {"vexmora://capture?mode=gif&output=clipboard", 2},
  };
  for (const auto& c : cases) {
    const qsizetype mark = monitor.size();
    QProcess opener;
    opener.setProcessEnvironment(env_);
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(QStringLiteral("xdg-open"), {QString::fromUtf8(c.url)});
    ASSERT_TRUE(opener.waitForFinished(vex::test::scaledDeadline(30000))) << c.url;
    // xdg-open reports only success or failure of the program it started.
    EXPECT_EQ(opener.exitCode(), c.result == 0 ? 0 : 4) << c.url << opener.readAll().toStdString();
    // A link that cannot be valid is refused by the program xdg-open started,
    // before it wakes the resident: there is no answer on the bus to read.
    if (c.result == 2) continue;
    std::optional<int> result;
    processEventsUntil([&] { return (result = monitor.replyResult(mark)).has_value(); }, 10000);
    ASSERT_TRUE(result.has_value()) << c.url << monitor.output().mid(mark).toStdString();
    EXPECT_EQ(*result, c.result) << c.url;
    EXPECT_TRUE(monitor.output().mid(mark).contains(QByteArray("string \"") + c.url + "\"")) << c.url;
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

}  // namespace

}  // namespace second_instance_test
