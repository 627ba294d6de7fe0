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

}  // namespace

}  // namespace accessibility_bridge_start_test
