// Runs inside a private D-Bus session. Blocking calls that threads make at
// once must never meet on one connection: Qt keeps each connection's last
// error unguarded, and two calls writing it together corrupt the heap.
#include "platform/desktop/session_bus_calls.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace session_bus_calls_test {

namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "session-bus-calls";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::yield();
  }
  return true;
}

// A service of another program: it keeps every call unanswered until the
// test answers them, and notes who sent each.
class HoldingService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.vexmora.Test.Holding")

 public:
  std::vector<QDBusMessage> held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

 public slots:
  void Hold() {
    setDelayedReply(true);
    std::lock_guard<std::mutex> lock(mutex_);
    held_.push_back(message());
  }

 private:
  std::mutex mutex_;
  std::vector<QDBusMessage> held_;
};

QDBusMessage holdCall() {
  return QDBusMessage::createMethodCall(QStringLiteral("com.vexmora.Test.Holding"), QStringLiteral("/holding"),
                                        QStringLiteral("com.vexmora.Test.Holding"), QStringLiteral("Hold"));
}

}  // namespace

// Two callers waiting at the same time, and the main thread's own shared
// connection beside them: three different senders on the bus.
TEST(SessionBusCalls, CallersWaitingAtOnceEachHaveAConnectionOfTheirOwn) {
  application();
  QThread serviceThread;
  serviceThread.start();
  HoldingService service;
  service.moveToThread(&serviceThread);
  QDBusConnection serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holding-stand-in");
  ASSERT_TRUE(serviceBus.isConnected());
  ASSERT_TRUE(serviceBus.registerObject("/holding", &service, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceBus.registerService("com.vexmora.Test.Holding"));

  constexpr int kCallers = 2;
  std::vector<QDBusMessage> replies(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&replies, i] { replies[i] = vex::platform::callSessionBus(holdCall(), 20000); });
  const bool bothHeld = waitFor([&] { return service.held().size() == kCallers; });
  const std::vector<QDBusMessage> held = service.held();
  for (const QDBusMessage& call : held) serviceBus.send(call.createReply());
  for (std::thread& caller : callers) caller.join();

  ASSERT_TRUE(bothHeld) << "calls held: " << held.size();
  for (const QDBusMessage& reply : replies) EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const std::string shared = QDBusConnection::sessionBus().baseService().toStdString();
  ASSERT_FALSE(shared.empty());
  EXPECT_NE(held[0].service().toStdString(), held[1].service().toStdString());
  for (const QDBusMessage& call : held) EXPECT_NE(call.service().toStdString(), shared);

  serviceBus.unregisterObject("/holding");
  serviceBus.unregisterService("com.vexmora.Test.Holding");
  QDBusConnection::disconnectFromBus("holding-stand-in");
  serviceThread.quit();
  serviceThread.wait();
}

// The failure itself: many threads asking at once, each answered with an
// error (whose texts are what the connection keeps), while the main thread
// asks on Qt's shared connection. On one shared connection this ends in a
// corrupted heap within a few thousand calls.
TEST(SessionBusCalls, ManyThreadsAskingAtOnceAllGetTheirAnswers) {
  application();
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 1500;
  std::atomic<int> errors{0};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&errors, &running, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.vexmora.Test.Nobody%1").arg((t + i) % 5),
                                                           QStringLiteral("/nobody"), QStringLiteral("com.vexmora.Test.Nobody"),
                                                           QStringLiteral("Anything"));
        if (vex::platform::callSessionBus(call, 5000).type() == QDBusMessage::ErrorMessage) ++errors;
      }
      --running;
    });
  }
  // The main thread's own questions on the shared connection meanwhile, as
  // the program's main thread asks while its workers do.
  int mainCalls = 0;
  while (running.load() > 0) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.vexmora.Test.NobodyMain"), QStringLiteral("/nobody"),
                                                       QStringLiteral("com.vexmora.Test.Nobody"), QStringLiteral("Anything"));
    QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    ++mainCalls;
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(errors.load(), kThreads * kCallsEach);
  EXPECT_GT(mainCalls, 0);
}

}  // namespace session_bus_calls_test

#include "session_bus_calls_test.moc"
