#include "platform/desktop/session_bus_calls.h"

#include <QDBusConnection>
#include <QDBusError>

#include <mutex>
#include <vector>

namespace vex::platform {
namespace {

// Connections no caller holds now, kept open for the next ones: as many are
// made as callers ever waited at once.
std::mutex idleMutex;
std::vector<QString> idleNames;
int namesMade = 0;

class LentConnection {
 public:
  LentConnection() {
    {
      std::lock_guard<std::mutex> lock(idleMutex);
      if (!idleNames.empty()) {
        name_ = idleNames.back();
        idleNames.pop_back();
      } else {
        name_ = QStringLiteral("vexmora-session-calls-%1").arg(++namesMade);
      }
    }
    connection_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
  }

  ~LentConnection() {
    // A connection that failed or dropped is not lent again: the next caller
    // connects afresh.
    if (!connection_.isConnected()) {
      QDBusConnection::disconnectFromBus(name_);
      return;
    }
    std::lock_guard<std::mutex> lock(idleMutex);
    idleNames.push_back(name_);
  }

  LentConnection(const LentConnection&) = delete;
  LentConnection& operator=(const LentConnection&) = delete;

  QDBusConnection& connection() { return connection_; }

 private:
  QString name_;
  QDBusConnection connection_{QString()};
};

QString unreachableErrorName() { return QDBusError::errorString(QDBusError::Disconnected); }

}  // namespace

QDBusMessage callSessionBus(const QDBusMessage& call, int timeoutMilliseconds) {
  LentConnection lent;
  if (!lent.connection().isConnected()) {
    QString reason = lent.connection().lastError().message();
    if (reason.isEmpty()) reason = QStringLiteral("no D-Bus session bus");
    return call.createErrorReply(unreachableErrorName(), reason);
  }
  return lent.connection().call(call, QDBus::Block, timeoutMilliseconds);
}

bool sessionBusUnreachable(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == unreachableErrorName();
}

}  // namespace vex::platform
