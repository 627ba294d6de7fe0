// The launch's first question to the session bus: does the accessibility bus
// launcher own its name? Only a plain "no" lets Qt's bridge be made as Qt
// makes it; a bus that did not answer in time must not be taken for a
// session without a launcher, or the bridge reads the status of a launcher
// that may be just as slow, on the main thread, for 25 s a read.
#include "platform/desktop/accessibility_bridge_start.h"

#include <gtest/gtest.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>

#include <QtGlobal>

#include <cstdlib>
#include <functional>

namespace accessibility_bridge_start_test {

namespace {

using vex::platform::LauncherName;
using vex::platform::launcherNameFromReply;

QDBusMessage nameHasOwnerCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << QStringLiteral("org.a11y.Bus");
  return call;
}

struct Case {
  const char* what;
  std::function<QDBusMessage()> reply;
  LauncherName expected;
};

TEST(LauncherNameFromTheBus, OnlyAPlainNoMeansNoLauncher) {
  const Case cases[] = {
      {"the bus says the name is owned", [] { return nameHasOwnerCall().createReply(QVariant(true)); },
       LauncherName::Owned},
      {"the bus says nobody owns the name", [] { return nameHasOwnerCall().createReply(QVariant(false)); },
       LauncherName::NotOwned},
      {"no answer within the wait",
       [] { return nameHasOwnerCall().createErrorReply(QDBusError::NoReply, QStringLiteral("no reply in time")); },
       LauncherName::Unknown},
      {"the bus went away",
       [] { return nameHasOwnerCall().createErrorReply(QDBusError::Disconnected, QStringLiteral("gone")); },
       LauncherName::Unknown},
      {"an empty answer", [] { return nameHasOwnerCall().createReply(QVariantList{}); }, LauncherName::Unknown},
      {"an answer of the wrong type", [] { return nameHasOwnerCall().createReply(QVariant(QStringLiteral("false"))); },
       LauncherName::Unknown},
      {"no message at all", [] { return QDBusMessage(); }, LauncherName::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(launcherNameFromReply(c.reply()), c.expected) << c.what;
}

// The switch goes into the environment before the launch's first thread and
// only ever leaves it afterwards: a variable added while the session bus's
// thread reads the environment moved the array under it. A session's own
// switch or bus address stays the session's. Each case runs in a process of
// its own, as a launch does: the reservation is made once per process.
struct SwitchCase {
  const char* what;
  const char* sessionSwitch;   // the session's QT_LINUX_ACCESSIBILITY_ALWAYS_ON, or null
  const char* sessionAddress;  // the session's AT_SPI_BUS_ADDRESS, or null
  bool reservedAfterwards;     // the switch is set once reserved
  bool setAfterRelease;        // and after the release
};

TEST(AccessibilitySwitch, IsReservedBeforeTheFirstThreadAndOnlyEverTakenAwayAfterwards) {
  const SwitchCase cases[] = {
      {"a session that chose nothing", nullptr, nullptr, true, false},
      {"a session that set the switch itself", "0", nullptr, true, true},
      {"a session that gave the bus address", nullptr, "unix:path=/tmp/at-spi-bus", false, false},
  };
  for (const SwitchCase& c : cases) {
    EXPECT_EXIT(
        {
          qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
          qunsetenv("AT_SPI_BUS_ADDRESS");
          if (c.sessionSwitch) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", c.sessionSwitch);
          if (c.sessionAddress) qputenv("AT_SPI_BUS_ADDRESS", c.sessionAddress);
          vex::platform::reserveAccessibilitySwitch();
          const bool reserved = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
          // Once per process: a second call changes nothing.
          vex::platform::reserveAccessibilitySwitch();
          vex::platform::releaseAccessibilitySwitch();
          const bool afterRelease = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
          const bool sessionValueKept =
              !c.sessionSwitch || qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == QByteArray(c.sessionSwitch);
          std::exit(reserved == c.reservedAfterwards && afterRelease == c.setAfterRelease && sessionValueKept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.what;
  }
}

}  // namespace

}  // namespace accessibility_bridge_start_test
