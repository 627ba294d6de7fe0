/*
 * Switches the accessibility bus on by setting its IsEnabled property through one blocking call on
 * Qt's shared session bus connection.
 */
#include "platform/desktop/accessibility_switch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace vex::platform {

bool enableAccessibilityBus(int timeoutMilliseconds) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
  // Properties.Set expects the value inside a D-Bus variant; a bare bool would change the call's
  // signature.
  call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
       << QVariant::fromValue(QDBusVariant(QVariant(true)));
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMilliseconds);
  // An error or a time-out arrives as an error message, hence false.
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace vex::platform
