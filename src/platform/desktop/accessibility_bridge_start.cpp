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
#include <optional>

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

bool sessionChoseItself() {
  return qEnvironmentVariableIsSet(kAlwaysOnVariable) || !qEnvironmentVariableIsEmpty(kBusAddressVariable);
}

// What the session chose, as the switch was put in place; unset before then.
std::optional<bool> sessionChoiceAtReservation;
// The switch is in the environment on our behalf.
bool switchHeld = false;

bool chosenByEnvironment() { return sessionChoiceAtReservation.value_or(sessionChoseItself()); }

void takeSwitchBack() {
  if (!switchHeld) return;
  qunsetenv(kAlwaysOnVariable);
  switchHeld = false;
}

}  // namespace

void reserveAccessibilitySwitch() {
  if (sessionChoiceAtReservation) return;
  sessionChoiceAtReservation = sessionChoseItself();
  if (*sessionChoiceAtReservation) return;
  qputenv(kAlwaysOnVariable, "1");
  switchHeld = true;
}

void releaseAccessibilitySwitch() { takeSwitchBack(); }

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
  // we start decide for themselves. Reserved before the first thread, it is
  // only taken away here, which moves no memory another thread reads.
  if (asQt) {
    takeSwitchBack();
  } else if (!switchHeld) {
    qputenv(kAlwaysOnVariable, "1");
    switchHeld = true;
  }
  // The first question about accessibility makes the bridge.
  QAccessible::isActive();
  takeSwitchBack();
  return asQt ? AccessibilityBridgeStart::AsQtMakesIt : AccessibilityBridgeStart::WithoutStatusReads;
}

}  // namespace vex::platform
