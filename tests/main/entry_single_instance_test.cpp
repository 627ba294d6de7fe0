// The single-instance protocol: a real resident `vexmora` process and second
// instances on a private session bus, and the guard's checks in-process.
#include "app/system/single_instance.h"
#include "platform/desktop/instance_bus.h"
#include "support/cannot_run_here.h"

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <unistd.h>
#include "support/signal_process.h"
#include "support/slowness.h"

namespace vex::app {

namespace entry_single_instance_test {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "app_entry_single_instance_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Waits for `done`; `milliseconds` is a quiet machine's and grows with the load.
bool processEventsUntil(const std::function<bool()>& done, int milliseconds) {
  const int limit = vex::test::scaledDeadline(milliseconds);
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Lets the events of a fixed time through: a grace period after which
// something must not have happened, which the load does not lengthen.
void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(SingleInstanceRules, ForwardedResultBecomesExitCode) {
  struct Case {
    QVariant result;
    int code;
  } cases[] = {
      {QVariant(0u), 0},       {QVariant(1u), 0},         {QVariant(2u), 2},   {QVariant(5u), 5},
      {QVariant(7u), 7},       {QVariant(8u), 1},         {QVariant(255u), 1}, {QVariant(258u), 2},  // low 8 bits
      {QVariant(qint64(-1)), 1}, {QVariant(int(6)), 6},   {QVariant(), 1},     {QVariant("5"), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(exitCodeForForwardedResult(c.result), c.code) << c.result.toString().toStdString();
}

TEST(SingleInstanceRules, NamespaceAndBusName) {
  EXPECT_EQ(singleInstanceNamespaceFor({}, {}), "com.vexmora.Vexmora");
  EXPECT_EQ(singleInstanceNamespaceFor("tray", "abc"), "com.vexmora.Vexmora");
  EXPECT_EQ(singleInstanceNamespaceFor("single-instance", ""), "com.vexmora.Vexmora");
  EXPECT_EQ(singleInstanceNamespaceFor("single-instance", "ab- cd"), "com.vexmora.Vexmora.single-instance-test.abcd");
  EXPECT_EQ(singleInstanceNamespaceFor("single-instance", "-.! "), "com.vexmora.Vexmora.single-instance-test");
  EXPECT_EQ(singleInstanceNamespaceFor("single-instance", "测试1"), "com.vexmora.Vexmora.single-instance-test.测试1");
  EXPECT_TRUE(bypassesSingleInstanceCheck("tray"));
  EXPECT_FALSE(bypassesSingleInstanceCheck("single-instance"));
  EXPECT_FALSE(bypassesSingleInstanceCheck(""));

  using platform::InstanceBus;
  EXPECT_EQ(InstanceBus::busNameForNamespace("com.vexmora.Vexmora"), "com.vexmora.Vexmora");
  EXPECT_EQ(InstanceBus::busNameForNamespace("com.vexmora.Vexmora.single-instance-test.9a"),
            "com.vexmora.Vexmora.single_2dinstance_2dtest._39a");
  // Different namespaces never share a bus name.
  EXPECT_NE(InstanceBus::busNameForNamespace("a.b_2d"), InstanceBus::busNameForNamespace("a.b-"));
  EXPECT_NE(InstanceBus::busNameForNamespace("a.测"), InstanceBus::busNameForNamespace("a.试"));
  EXPECT_TRUE(InstanceBus::busNameForNamespace(QString(300, QLatin1Char('x')) + ".y").size() <= 255);
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(folder_.isValid());
  }
  SingleInstanceGuard::Options options(const QString& connection) {
    SingleInstanceGuard::Options o;
    o.lockFolder = folder_.path();
    o.busConnectionName = connection;
    o.replyWait = std::chrono::milliseconds(1500);
    o.withdrawWait = std::chrono::milliseconds(1500);
    o.log = [this](const std::string& line) { logged.push_back(line); };
    return o;
  }
  QTemporaryDir folder_;
  std::vector<std::string> logged;
};

TEST_F(GuardTest, ResidentActsOnlyOnWakesFromItsOwnUserAndOnlyItsOwnerIsHeard) {
  const QString ns = QStringLiteral("com.vexmora.Vexmora.guard-test.uid");
  auto residentOptions = options(QStringLiteral("guard-resident"));
  residentOptions.expectedPeerUid = ::getuid() + 1;  // every caller looks like another user
  SingleInstanceGuard resident(ns, residentOptions);
  ASSERT_TRUE(resident.acquireLock());
  int wakes = 0;
  resident.startListening([&](const std::optional<QStringList>&, const QString&, const QString&) { ++wakes; });

  SingleInstanceGuard second(ns, options(QStringLiteral("guard-second")));
  ASSERT_FALSE(second.acquireLock());
  ASSERT_TRUE(second.isSecondary());
  std::optional<int> exitCode;
  QString message;
  second.forward({QStringLiteral("status")}, [&](int code, const QString& text) {
    exitCode = code;
    message = text;
  });
  // Nobody answers a wake (nor a withdrawal) from another user: the wait runs
  // out with 1, and the command line is told the request was taken back.
  ASSERT_TRUE(processEventsUntil([&] { return exitCode.has_value(); }, 8000));
  EXPECT_EQ(*exitCode, 1);
  EXPECT_TRUE(message.contains(QStringLiteral("withdrawn"))) << message.toStdString();
  EXPECT_EQ(wakes, 0);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("其他用户"), std::string::npos);
}

TEST_F(GuardTest, ForwardedArgumentsThatAreNotTextAreRefusedNotDropped) {
  const QString ns = QStringLiteral("com.vexmora.Vexmora.guard-test.nontext");
  SingleInstanceGuard resident(ns, options(QStringLiteral("nontext-resident")));
  ASSERT_TRUE(resident.acquireLock());
  std::optional<QStringList> received;
  QString invalidReply;
  resident.startListening([&](const std::optional<QStringList>& arguments, const QString&, const QString&) {
    received = arguments.value_or(QStringList{QStringLiteral("<none>")});
  });
  resident.setInvalidArgumentsHandler([&](const QString& responseName, const QString&) { invalidReply = responseName; });

  // A peer of the same user that sends variants instead of a string array.
  auto wake = [&](const QString& userInfo) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", platform::InstanceBus::busNameForNamespace(ns), "--object-path",
                 platform::InstanceBus::kObjectPath, "--method",
                 QString::fromLatin1(platform::InstanceBus::kInterface) + ".Notify",
                 ns + ".wake-existing-instance", userInfo});
    // The call returns only once the resident has handled it: keep its events flowing.
    processEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 10000);
    return gdbus.exitCode();
  };
  ASSERT_EQ(wake(QStringLiteral("{'arguments': <[<'status'>, <7>]>, 'responseName': <'reply.one'>}")), 0);
  ASSERT_TRUE(processEventsUntil([&] { return !invalidReply.isEmpty(); }, 5000));
  EXPECT_EQ(invalidReply, QStringLiteral("reply.one"));
  EXPECT_FALSE(received.has_value());

  // Variants that all hold text are an ordinary argument list.
  ASSERT_EQ(wake(QStringLiteral("{'arguments': <[<'pins'>, <'list'>]>, 'responseName': <'reply.two'>}")), 0);
  ASSERT_TRUE(processEventsUntil([&] { return received.has_value(); }, 5000));
  EXPECT_EQ(*received, (QStringList{"pins", "list"}));
}

TEST_F(GuardTest, SecondInstanceTakesTheReplyOnlyFromTheProcessItWoke) {
  const QString ns = QStringLiteral("com.vexmora.Vexmora.guard-test.reply");
  SingleInstanceGuard resident(ns, options(QStringLiteral("reply-resident")));
  ASSERT_TRUE(resident.acquireLock());
  std::optional<QStringList> received;
  QString responseName, requester;
  resident.startListening([&](const std::optional<QStringList>& arguments, const QString& name, const QString& from) {
    received = arguments;
    responseName = name;
    requester = from;
  });
  SingleInstanceGuard second(ns, options(QStringLiteral("reply-second")));
  ASSERT_FALSE(second.acquireLock());
  std::optional<int> exitCode;
  QString message;
  second.forward({QStringLiteral("pins"), QStringLiteral("list")}, [&](int code, const QString& text) {
    exitCode = code;
    message = text;
  });
  ASSERT_TRUE(processEventsUntil([&] { return received.has_value(); }, 5000));
  EXPECT_EQ(*received, (QStringList{"pins", "list"}));
  EXPECT_TRUE(responseName.startsWith(QStringLiteral("%1.action-response.%2.").arg(ns).arg(::getpid())))
      << responseName.toStdString();
  EXPECT_EQ(requester, second.busUniqueName());

  // Another process on the bus cannot answer in the resident's place.
  platform::InstanceBus intruder(QStringLiteral("reply-intruder"));
  ASSERT_TRUE(intruder.open(nullptr));
  intruder.post(second.busUniqueName(), responseName, {{"result", 0u}});
  intruder.flush();
  processEventsFor(300);
  EXPECT_FALSE(exitCode.has_value());

  resident.postReply(requester, responseName, 5, QStringLiteral("declined"));
  ASSERT_TRUE(processEventsUntil([&] { return exitCode.has_value(); }, 5000));
  EXPECT_EQ(*exitCode, 5);
  EXPECT_EQ(message, QStringLiteral("declined"));
}

TEST_F(GuardTest, AnUnansweredRequestIsTakenBackAndTheResidentsAnswerToThatIsTheExitCode) {
  struct Case {
    const char* name;
    std::optional<int> answer;  // what the resident answers the withdrawal with; none: nothing
    int exitCode;
  } cases[] = {{"confirmed", 5, 5}, {"answered-meanwhile", 0, 0}, {"silent", std::nullopt, 1}};
  for (const Case& c : cases) {
    const QString ns = QStringLiteral("com.vexmora.Vexmora.guard-test.withdraw-%1").arg(QLatin1String(c.name));
    SingleInstanceGuard resident(ns, options(ns + QStringLiteral(".resident")));
    ASSERT_TRUE(resident.acquireLock());
    QString wokenBy, wakeResponse, withdrawnBy, withdrawnResponse;
    resident.startListening([&](const std::optional<QStringList>&, const QString& name, const QString& from) {
      wakeResponse = name;
      wokenBy = from;
    });
    resident.setWithdrawHandler([&](const QString& name, const QString& from) {
      withdrawnResponse = name;
      withdrawnBy = from;
      if (c.answer) resident.postReply(from, name, *c.answer, QStringLiteral("taken back"));
    });
    SingleInstanceGuard second(ns, options(ns + QStringLiteral(".second")));
    ASSERT_FALSE(second.acquireLock());
    std::optional<int> exitCode;
    QString message;
    second.forward({QStringLiteral("quit")}, [&](int code, const QString& text) {
      exitCode = code;
      message = text;
    });
    // The request reaches the resident, which leaves it unanswered: the wait
    // runs out and the request is taken back, naming itself as in the wake.
    ASSERT_TRUE(processEventsUntil([&] { return !withdrawnBy.isEmpty(); }, 8000)) << c.name;
    EXPECT_EQ(withdrawnBy, wokenBy) << c.name;
    EXPECT_EQ(withdrawnResponse, wakeResponse) << c.name;
    ASSERT_TRUE(processEventsUntil([&] { return exitCode.has_value(); }, 8000)) << c.name;
    EXPECT_EQ(*exitCode, c.exitCode) << c.name;
    EXPECT_EQ(message.contains(QStringLiteral("withdrawn")), !c.answer) << c.name << " " << message.toStdString();
  }
}

TEST_F(GuardTest, ALateAnswerToAWithdrawnRequestIsNeverTakenByTheNextRequest) {
  // Two requests from one process id in turn (a process id comes round
  // again): the first is taken back at its wait limit, and the answer the
  // resident gives it late must not end the second.
  const QString ns = QStringLiteral("com.vexmora.Vexmora.guard-test.late");
  SingleInstanceGuard resident(ns, options(QStringLiteral("late-resident")));
  ASSERT_TRUE(resident.acquireLock());
  std::vector<std::pair<QString, QString>> wakes;  // (response name, requester)
  resident.startListening([&](const std::optional<QStringList>&, const QString& name, const QString& from) {
    wakes.emplace_back(name, from);
  });
  resident.setWithdrawHandler([](const QString&, const QString&) {});  // busy: confirms nothing

  SingleInstanceGuard first(ns, options(QStringLiteral("late-first")));
  ASSERT_FALSE(first.acquireLock());
  std::optional<int> firstExit;
  first.forward({QStringLiteral("capture"), QStringLiteral("--output"), QStringLiteral("clipboard")},
                [&](int code, const QString&) { firstExit = code; });
  ASSERT_TRUE(processEventsUntil([&] { return firstExit.has_value(); }, 10000));
  EXPECT_EQ(*firstExit, 1);

  SingleInstanceGuard next(ns, options(QStringLiteral("late-next")));
  ASSERT_FALSE(next.acquireLock());
  std::optional<int> nextExit;
  next.forward({QStringLiteral("capture"), QStringLiteral("--output"), QStringLiteral("clipboard")},
               [&](int code, const QString&) { nextExit = code; });
  ASSERT_TRUE(processEventsUntil([&] { return wakes.size() == 2; }, 5000));
  EXPECT_NE(wakes[0].first, wakes[1].first);

  // The late answer of the first request, even delivered to the next one's
  // connection, is not the next one's answer.
  resident.postReply(wakes[1].second, wakes[0].first, 5, QStringLiteral("withdrawn"));
  processEventsFor(500);
  EXPECT_FALSE(nextExit.has_value());
  resident.postReply(wakes[1].second, wakes[1].first, 0);
  ASSERT_TRUE(processEventsUntil([&] { return nextExit.has_value(); }, 5000));
  EXPECT_EQ(*nextExit, 0);
}

// A real resident process and second instances started as a user would.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      env_.insert(QLatin1String(name), home_.path() + QLatin1Char('/') + QLatin1String(name));
    }
    env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
    env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    probe_ = std::make_unique<platform::InstanceBus>(QStringLiteral("process-probe"));
    ASSERT_TRUE(probe_->open(nullptr));
  }
  void TearDown() override {
    if (resident_.state() != QProcess::NotRunning) {
      resident_.terminate();
      resident_.waitForFinished(vex::test::scaledDeadline(5000));
    }
  }
  QString lockFolder() const { return env_.value("XDG_CACHE_HOME") + QStringLiteral("/com.vexmora.Vexmora"); }

  void startResident() {
    resident_.setProcessEnvironment(env_);
    resident_.setProcessChannelMode(QProcess::SeparateChannels);
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(vex::test::scaledDeadline(5000)));
    // These cases are about what the second instance does once a resident
    // holds the name; how soon a launch gets there is the launch tests' own
    // check, so a machine busy enough to slow it is waited out here.
    ASSERT_TRUE(processEventsUntil([&] { return probe_->ownerOf(QStringLiteral("com.vexmora.Vexmora")).has_value(); },
                                   30000))
        << resident_.readAllStandardError().toStdString();
  }

  struct Run {
    int exitCode = -1;
    qint64 milliseconds = 0;
    QByteArray standardError;
  };
  Run runSecond(const QStringList& arguments, QProcessEnvironment env) {
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    second.start(QStringLiteral(VEXMORA_BINARY), arguments);
    second.waitForFinished(vex::test::scaledDeadline(20000));
    return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1, timer.elapsed(),
            second.readAllStandardError()};
  }
  // What loading the program costs before it does anything (`--version`
  // touches neither the lock nor the bus), measured just now: on a busy
  // machine that alone takes seconds. The bounds below are on the time a run
  // takes beyond it, which a wait on the bus's 25 s time-out would blow.
  qint64 startUpMilliseconds() { return runSecond({QStringLiteral("--version")}, env_).milliseconds; }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  std::unique_ptr<platform::InstanceBus> probe_;
};

TEST_F(ProcessTest, SecondInstancesWakeTheResidentAndExitWithItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  QProcessEnvironment noDisplay = env_;
  noDisplay.remove(QStringLiteral("DISPLAY"));  // a terminal without X

  const qint64 startUp = startUpMilliseconds();
  const Run wake = runSecond({}, noDisplay);
  EXPECT_EQ(wake.exitCode, 0) << wake.standardError.toStdString();
  // The wake needs the resident's main thread, which a busy machine shares out
  // slowly too: the bound sits well below the bus's 25 s time-out it guards
  // against, not at what an idle machine takes.
  EXPECT_LT(wake.milliseconds - startUp, 10000) << "loading the program took " << startUp << " ms";

  struct Case {
    QStringList arguments;
    int exitCode;
  } cases[] = {
      {{"status"}, 0},                      // valid, answered without asking
      {{"--help", "extra"}, 2},             // not a help request: an unknown command
      {{"-platform", "offscreen"}, 2},      // Qt never sees these; they are no request
      {{QString::fromUtf8("截图")}, 2},
  };
  for (const Case& c : cases) {
    const Run run = runSecond(c.arguments, noDisplay);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << run.standardError.toStdString();
    // A refusal's message is printed.
    EXPECT_EQ(run.standardError.contains("vexmora: "), c.exitCode != 0) << run.standardError.toStdString();
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);

  // Stopped by the session (SIGTERM), it shuts down like a quit from the tray
  // and gives up its name and lock.
  resident_.terminate();
  ASSERT_TRUE(resident_.waitForFinished(vex::test::scaledDeadline(10000)));
  EXPECT_EQ(resident_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(resident_.exitCode(), 0);
  EXPECT_FALSE(probe_->ownerOf(QStringLiteral("com.vexmora.Vexmora")).has_value());
}

TEST_F(ProcessTest, WakesWithoutArgumentsAreNeverTakenForAnotherUsers) {
  // A second instance without arguments exits as soon as the resident has
  // handled its wake; it used to leave at once, and the resident, asking the
  // bus who had sent it, found nobody and ignored the wake.
  ASSERT_NO_FATAL_FAILURE(startResident());
  for (int round = 0; round < 5; ++round) {
    const Run wake = runSecond({}, env_);
    EXPECT_EQ(wake.exitCode, 0) << wake.standardError.toStdString();
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);
  resident_.terminate();
  ASSERT_TRUE(resident_.waitForFinished(vex::test::scaledDeadline(10000)));
  const QString log = QString::fromUtf8(resident_.readAllStandardError());
  EXPECT_FALSE(log.contains(QStringLiteral("忽略来自其他用户的唤醒请求"))) << log.toStdString();
}

TEST_F(ProcessTest, AWakeOutlastsAResidentSlowToHandleIt) {
  // A busy machine can keep the resident from handling a wake for seconds:
  // the second instance stays until it has, or the resident, asking the bus
  // who sent the wake, would find nobody and take it for another user's.
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(vex::test::signalProcess(resident_.processId(), SIGSTOP));
  QProcess second;
  second.setProcessEnvironment(env_);
  second.start(QStringLiteral(VEXMORA_BINARY), {});
  ASSERT_TRUE(second.waitForStarted(vex::test::scaledDeadline(5000)));
  // Past the time a wake waits for a resident to appear.
  const bool leftEarly = second.waitForFinished(4000);
  ASSERT_TRUE(vex::test::signalProcess(resident_.processId(), SIGCONT));
  EXPECT_FALSE(leftEarly) << "the second instance left before its wake was handled";
  ASSERT_TRUE(second.waitForFinished(vex::test::scaledDeadline(20000)));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  resident_.terminate();
  ASSERT_TRUE(resident_.waitForFinished(vex::test::scaledDeadline(10000)));
  const QString log = QString::fromUtf8(resident_.readAllStandardError());
  EXPECT_FALSE(log.contains(QStringLiteral("忽略来自其他用户的唤醒请求"))) << log.toStdString();
}

TEST_F(ProcessTest, SingleInstanceSelfTestReportsBothSidesAndEndsTheResident) {
  env_.insert(QStringLiteral("VEXMORA_SELF_TEST"), QStringLiteral("single-instance"));
  env_.insert(QStringLiteral("VEXMORA_SINGLE_INSTANCE_TEST_ID"), QStringLiteral("run-7"));
  resident_.setProcessEnvironment(env_);
  resident_.start(QStringLiteral(VEXMORA_BINARY), {});
  ASSERT_TRUE(resident_.waitForStarted(vex::test::scaledDeadline(5000)));
  const QString busName = platform::InstanceBus::busNameForNamespace(
      QStringLiteral("com.vexmora.Vexmora.single-instance-test.run7"));
  ASSERT_TRUE(processEventsUntil([&] { return probe_->ownerOf(busName).has_value(); }, 10000));
  const Run second = runSecond({QStringLiteral("status")}, env_);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.standardError.contains("single-instance=secondary\n"));
  ASSERT_TRUE(resident_.waitForFinished(vex::test::scaledDeadline(10000)));
  EXPECT_EQ(resident_.exitCode(), 0);
  EXPECT_TRUE(resident_.readAllStandardError().contains("single-instance=wake\n"));
}

TEST_F(ProcessTest, UndecodableArgumentIsRefusedWithoutForwarding) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  // QProcess passes arguments as UTF-8: go through the shell for raw bytes.
  QProcess shell;
  shell.setProcessEnvironment(env_);
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" pin-paths \"$(printf '/tmp/\\377.png')\""),
                                          QStringLiteral(VEXMORA_BINARY)});
  ASSERT_TRUE(shell.waitForFinished(vex::test::scaledDeadline(10000)));
  EXPECT_EQ(shell.exitCode(), 2);
  EXPECT_EQ(shell.readAllStandardError(), QByteArray("vexmora: argument 2 is not valid UTF-8; nothing was done\n"));
}

TEST_F(ProcessTest, LockHeldButNoSessionBusFailsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  QProcessEnvironment noBus = env_;
  noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home_.path() + "/no-bus");
  const qint64 startUp = startUpMilliseconds();
  const Run run = runSecond({QStringLiteral("status")}, noBus);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_LT(run.milliseconds - startUp, 5000) << "loading the program took " << startUp << " ms";
  EXPECT_TRUE(run.standardError.contains("session bus")) << run.standardError.toStdString();
}

TEST_F(ProcessTest, LockPathThatIsAFolderIsLoggedAndTheProcessStaysResident) {
  ASSERT_TRUE(QDir().mkpath(lockFolder() + QStringLiteral("/com.vexmora.Vexmora.lock")));
  ASSERT_NO_FATAL_FAILURE(startResident());
  processEventsUntil([&] { return resident_.waitForReadyRead(50); }, 3000);
  const QByteArray err = resident_.readAllStandardError();
  EXPECT_TRUE(err.contains("[Vexmora] 无法打开单实例锁，继续启动: ")) << err.toStdString();
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_F(ProcessTest, UnwritableCacheFolderIsLoggedAndTheProcessStaysResident) {
  if (::geteuid() == 0) {
    vex::test::noteCannotRunHere();
    GTEST_SKIP() << "file modes do not bind root";
  }
  const QString cache = env_.value("XDG_CACHE_HOME");
  ASSERT_TRUE(QDir().mkpath(cache));
  ASSERT_TRUE(QFile::setPermissions(cache, QFile::ReadOwner | QFile::ExeOwner));
  ASSERT_NO_FATAL_FAILURE(startResident());
  processEventsUntil([&] { return resident_.waitForReadyRead(50); }, 3000);
  const QByteArray err = resident_.readAllStandardError();
  EXPECT_TRUE(err.contains("[Vexmora] 无法创建单实例锁目录，继续启动: ")) << err.toStdString();
  EXPECT_EQ(resident_.state(), QProcess::Running);
  QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace entry_single_instance_test

}  // namespace vex::app
