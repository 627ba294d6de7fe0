/*
 * Reads one D-Bus property with a blocking call on the session bus, so the calling thread may wait
 * for the whole time-out. A failure at any step reads as false.
 */
#include "platform/accessibility_status.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace vex::platform {

bool isAccessibilityBusEnabled(int timeoutMilliseconds) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
  QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  QVariant value = reply.arguments().constFirst();
  // Properties.Get wraps its result in a variant, so the boolean sits one level inside the first
  // argument.
  if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  // toBool would also convert other types, for example the string "no" to true.
  if (value.metaType().id() != QMetaType::Bool) return false;
  return value.toBool();
}

}  // namespace vex::platform
