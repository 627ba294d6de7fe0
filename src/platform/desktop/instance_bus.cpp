/*
 * Carries named messages between processes over the D-Bus session bus. open() has to succeed
 * first: it picks the connection, exports the endpoint and sets open_, which the bus calls test
 * before doing anything. Outgoing messages are Notify method calls to a destination; incoming ones
 * reach the endpoint's slot and go through deliver(), which unpacks their values for the handler.
 * The connection is not stored but looked up again by privateConnectionName_, where an empty name
 * means the process-wide session bus.
 */
#include "platform/desktop/instance_bus.h"

#include <QDBusArgument>
#include <QDBusVariant>

#include "platform/desktop/instance_bus_endpoint.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QCryptographicHash>

namespace vex::platform {

namespace {

QDBusConnection connectionFor(const QString& privateName) {
  return privateName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(privateName);
}

// Bytes from 0x80 up fall outside all three ranges whether char is signed or not, so non-ASCII
// text gets escaped whatever the locale.
bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// message() is only meaningful while QtDBus is dispatching a call to this slot, so the sender is
// read here and passed on.
void InstanceBusEndpoint::Notify(const QString& name, const QVariantMap& userInfo) {
  bus_->deliver(message().service(), name, userInfo);
}

// Example: "app.2x-y" becomes "app._32x_2dy". The underscore is itself escaped, as "_5f", so an
// escape cannot be confused with literal text.
QString InstanceBus::busNameForNamespace(const QString& singleInstanceNamespace) {
  static const char kHex[] = "0123456789abcdef";
  const QByteArray utf8 = singleInstanceNamespace.toUtf8();
  QByteArray out;
  bool elementStart = true;
  for (const char c : utf8) {
    // A leading or doubled dot is not taken here but escaped below, since bus names may not have
    // empty elements: "a..b" gives "a._2eb".
    if (c == '.' && !elementStart) {
      out.append('.');
      elementStart = true;
      continue;
    }
    const bool digit = c >= '0' && c <= '9';
    if (isAsciiAlnum(c) && !(elementStart && digit)) {
      out.append(c);
    } else {
      // As a signed char, a byte from 0x80 up would shift to a negative index into kHex.
      const auto byte = static_cast<unsigned char>(c);
      out.append('_').append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
    }
    elementStart = false;
  }
  // D-Bus requires at least two non-empty elements and at most 255 characters, so "vexmora" or
  // "a.b." takes the digest instead.
  if (out.isEmpty() || out.endsWith('.') || !out.contains('.') || out.size() > 255) {
    // Still unique, and always a valid name.
    const QByteArray digest =
        QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    // The "h" keeps the last element from starting with a digit, which the hex digest may do.
    return QStringLiteral("com.vexmora.Vexmora.instance.h") + QString::fromLatin1(digest);
  }
  return QString::fromLatin1(out);
}

InstanceBus::InstanceBus(QString connectionName, QObject* parent)
    : QObject(parent), connectionName_(std::move(connectionName)) {}

InstanceBus::~InstanceBus() {
  // The name and the object go first because both steps still look the connection up by name.
  // Disconnecting depends on the private name rather than on open_, as open() can fail after
  // connecting.
  releaseName();
  if (open_) connectionFor(privateConnectionName_).unregisterObject(kObjectPath);
  if (!privateConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(privateConnectionName_);
}

bool InstanceBus::open(QString* error) {
  if (open_) return true;
  if (!connectionName_.isEmpty()) {
    privateConnectionName_ = connectionName_;
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, privateConnectionName_);
  }
  QDBusConnection connection = connectionFor(privateConnectionName_);
  if (!connection.isConnected()) {
    if (error) {
      const QString reason = connection.lastError().message();
      *error = reason.isEmpty() ? QStringLiteral("no D-Bus session bus") : reason;
    }
    return false;
  }
  endpoint_ = std::make_unique<InstanceBusEndpoint>(this);
  // Fails when the path is already taken on this connection, as by a second InstanceBus sharing
  // the process's session bus. The endpoint is then dropped, and open() may be tried again.
  if (!connection.registerObject(kObjectPath, endpoint_.get(), QDBusConnection::ExportAllSlots)) {
    if (error) *error = QStringLiteral("cannot export %1").arg(QLatin1String(kObjectPath));
    endpoint_.reset();
    return false;
  }
  open_ = true;
  return true;
}

bool InstanceBus::ownName(const QString& busName, QString* error) {
  if (!open_) {
    if (error) *error = QStringLiteral("not connected");
    return false;
  }
  QDBusConnectionInterface* bus = connectionFor(privateConnectionName_).interface();
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
      busName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  // An invalid reply means the call itself failed; a valid one with another result means the name
  // was not granted. The two get different error texts.
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    if (error) {
      *error = reply.isValid() ? QStringLiteral("%1 is owned by another connection").arg(busName)
                               : reply.error().message();
    }
    return false;
  }
  ownedName_ = busName;
  return true;
}

void InstanceBus::releaseName() {
  // Clearing ownedName_ below makes a repeated call harmless, so the destructor can follow an
  // explicit release.
  if (ownedName_.isEmpty() || !open_) return;
  connectionFor(privateConnectionName_).interface()->unregisterService(ownedName_);
  ownedName_.clear();
}

QString InstanceBus::uniqueName() const {
  return open_ ? connectionFor(privateConnectionName_).baseService() : QString();
}

std::optional<QString> InstanceBus::ownerOf(const QString& busName) const {
  if (!open_) return std::nullopt;
  const QDBusReply<QString> reply = connectionFor(privateConnectionName_).interface()->serviceOwner(busName);
  // The daemon answers for an unowned name with an error, so a free name and a failed call both
  // give nullopt.
  if (!reply.isValid() || reply.value().isEmpty()) return std::nullopt;
  return reply.value();
}

std::optional<uint> InstanceBus::peerUid(const QString& uniqueName) const {
  if (!open_ || uniqueName.isEmpty()) return std::nullopt;
  const QDBusReply<uint> reply = connectionFor(privateConnectionName_).interface()->serviceUid(uniqueName);
  // Failure must stay distinct from a number, because uid 0 is a real user.
  if (!reply.isValid()) return std::nullopt;
  return reply.value();
}

bool InstanceBus::post(const QString& destination, const QString& name, const QVariantMap& userInfo) {
  if (!open_ || destination.isEmpty()) return false;
  QDBusMessage message =
      QDBusMessage::createMethodCall(destination, kObjectPath, kInterface, QStringLiteral("Notify"));
  // Otherwise the daemon could launch a service to receive a message meant only for a running
  // instance.
  message.setAutoStartService(false);
  message << name << userInfo;
  // True means the message was queued for sending, not that anyone received it.
  return connectionFor(privateConnectionName_).send(message);
}

bool InstanceBus::postAndWaitForHandling(const QString& destination, const QString& name,
                                         const QVariantMap& userInfo, int timeoutMs,
                                         std::function<void()> answered) {
  if (!open_ || destination.isEmpty()) return false;
  QDBusMessage message =
      QDBusMessage::createMethodCall(destination, kObjectPath, kInterface, QStringLiteral("Notify"));
  message.setAutoStartService(false);
  message << name << userInfo;
  const QDBusPendingCall pending = connectionFor(privateConnectionName_).asyncCall(message, timeoutMs);
  auto* watcher = new QDBusPendingCallWatcher(pending, this);
  // A reply, an error and a timeout all end in finished, so answered() cannot tell them apart.
  // With this object as context, it is not called once the bus object is destroyed.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (answered) answered();
          });
  return true;
}

bool InstanceBus::flush() {
  if (!open_) return false;
  // Messages of one connection reach the daemon in order: once it answers
  // this call, everything sent before it has been routed.
  const QDBusReply<QString> reply =
      connectionFor(privateConnectionName_).interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
  return reply.isValid();
}

void InstanceBus::watchName(const QString& busName, std::function<void(const QString&)> onChange) {
  if (!open_) return;
  // Only one name is watched at a time; a new watch replaces the former one.
  delete watcher_;
  auto* watcher = new QDBusServiceWatcher(busName, connectionFor(privateConnectionName_),
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [onChange = std::move(onChange)](const QString&, const QString&, const QString& newOwner) {
            onChange(newOwner);
          });
  watcher_ = watcher;
}

std::unique_ptr<QObject> InstanceBus::watchPeerDeparture(const QString& uniqueName, std::function<void()> gone) {
  if (!open_ || uniqueName.isEmpty()) return nullptr;
  auto watcher = std::make_unique<QDBusServiceWatcher>(uniqueName, connectionFor(privateConnectionName_),
                                                       QDBusServiceWatcher::WatchForUnregistration);
  // The watcher is its own context and has no parent, so destroying the returned pointer ends the
  // callback.
  connect(watcher.get(), &QDBusServiceWatcher::serviceUnregistered, watcher.get(),
          [gone = std::move(gone)](const QString&) {
            if (gone) gone();
          });
  return watcher;
}

namespace {

// QtDBus hands over arrays it cannot convert by itself (anything but a string
// array, such as "av") as an unread QDBusArgument; readers get a plain list.
QVariant plainValue(const QVariant& value) {
  if (value.userType() != qMetaTypeId<QDBusArgument>()) return value;
  const QDBusArgument argument = value.value<QDBusArgument>();
  // Other unread containers, such as structures, become an invalid QVariant, while their key stays
  // in the map.
  if (argument.currentType() != QDBusArgument::ArrayType) return {};
  QVariantList list;
  argument.beginArray();
  while (!argument.atEnd()) {
    QVariant element = argument.asVariant();
    // Elements of "av" come wrapped in QDBusVariant; the handler should see the inner value.
    if (element.userType() == qMetaTypeId<QDBusVariant>()) element = element.value<QDBusVariant>().variant();
    list.append(element);
  }
  argument.endArray();
  return list;
}

}  // namespace

void InstanceBus::deliver(const QString& sender, const QString& name, const QVariantMap& userInfo) {
  // Messages that arrive before setHandler() are dropped, not kept for later.
  if (!handler_) return;
  QVariantMap plain;
  for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) plain.insert(it.key(), plainValue(it.value()));
  // The handler runs inside the Notify slot, and the D-Bus reply leaves after it returns;
  // postAndWaitForHandling() on the sending side relies on that.
  handler_(sender, name, plain);
}

}  // namespace vex::platform

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_instance_bus.cpp"
