#include "platform/desktop/accessibility_bridge_start.h"

#include "platform/desktop/accessibility_status.h"
#include "platform/desktop/session_bus_calls.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QThreadPool>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vex::platform {
namespace {

const char kAlwaysOnVariable[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
const char kBusAddressVariable[] = "AT_SPI_BUS_ADDRESS";
// The worker's own wait for the launcher; the main thread never waits this long.
constexpr int kLauncherTimeoutMilliseconds = 500;

enum class Launcher { NotAsked, Asking, Absent, Answered, Silent };

std::mutex launcherMutex;
std::condition_variable launcherKnown;
Launcher launcher = Launcher::NotAsked;

void settle(Launcher state) {
  {
    std::lock_guard<std::mutex> lock(launcherMutex);
    launcher = state;
  }
  launcherKnown.notify_all();
}

// On a worker, while the main thread goes on with Qt's shared connection:
// the question goes through callSessionBus.
Launcher askLauncher() {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << QStringLiteral("org.a11y.Bus");
  const QDBusMessage reply = callSessionBus(call, kLauncherTimeoutMilliseconds);
  // Without a session bus or a launcher, Qt's bridge asks nobody.
  if (sessionBusUnreachable(reply)) return Launcher::Absent;
  switch (launcherNameFromReply(reply)) {
    case LauncherName::NotOwned:
      return Launcher::Absent;
    case LauncherName::Unknown:
      // A bus too busy to answer in time may well have a launcher that is
      // just as slow: Qt must not read its status on the main thread.
      return Launcher::Silent;
    case LauncherName::Owned:
      break;
  }
  return readAccessibilityBusStatus(kLauncherTimeoutMilliseconds).answered ? Launcher::Answered : Launcher::Silent;
}

bool chosenByEnvironment() { return qEnvironmentVariableIsSet(kAlwaysOnVariable) || !qEnvironmentVariableIsEmpty(kBusAddressVariable); }

}  // namespace

LauncherName launcherNameFromReply(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
      reply.arguments().constFirst().metaType().id() != QMetaType::Bool)
    return LauncherName::Unknown;
  return reply.arguments().constFirst().toBool() ? LauncherName::Owned : LauncherName::NotOwned;
}

void askAccessibilityBusLauncher() {
  {
    std::lock_guard<std::mutex> lock(launcherMutex);
    if (launcher != Launcher::NotAsked) return;
    launcher = Launcher::Asking;
  }
  if (chosenByEnvironment()) {
    settle(Launcher::Absent);
    return;
  }
  QThreadPool::globalInstance()->start([] { settle(askLauncher()); });
}

AccessibilityBridgeStart startQtAccessibilityBridge(int answerWaitMilliseconds) {
  if (chosenByEnvironment()) {
    QAccessible::isActive();
    return AccessibilityBridgeStart::ChosenByEnvironment;
  }
  Launcher known;
  {
    std::unique_lock<std::mutex> lock(launcherMutex);
    launcherKnown.wait_for(lock, std::chrono::milliseconds(answerWaitMilliseconds),
                           [] { return launcher != Launcher::Asking; });
    known = launcher;
  }
  const bool asQt = known == Launcher::Absent || known == Launcher::Answered;
  // Qt reads the switch once, as the bridge first meets the launcher (here,
  // while it is made); it leaves the environment again so that the programs
  // we start decide for themselves.
  if (!asQt) qputenv(kAlwaysOnVariable, "1");
  // The first question about accessibility makes the bridge.
  QAccessible::isActive();
  if (!asQt) qunsetenv(kAlwaysOnVariable);
  return asQt ? AccessibilityBridgeStart::AsQtMakesIt : AccessibilityBridgeStart::WithoutStatusReads;
}

}  // namespace vex::platform
