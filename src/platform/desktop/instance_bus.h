#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace vex::platform {

class InstanceBusEndpoint;

// The session-bus side of the single-instance protocol. Each process exposes
// one object with one method, Notify(name, userInfo), on a fixed interface:
// the protocol's message names ("<namespace>.wake-existing-instance",
// "<namespace>.action-response.<pid>") are not valid member names, so they
// travel as the first argument. The resident instance also owns a well-known
// name derived from its namespace; a second instance addresses that name's
// owner directly, so a reply can be matched to the process it woke.
class InstanceBus : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kInterface = "com.vexmora.Vexmora.SingleInstance";
  static constexpr const char* kObjectPath = "/com/vexmora/Vexmora/SingleInstance";

  // A valid, collision-free bus name for a namespace: letters and digits stay,
  // dots separate elements, every other byte (and a digit that starts an
  // element) becomes "_" and two hex digits.
  static QString busNameForNamespace(const QString& singleInstanceNamespace);

  // `connectionName` empty: the process's session bus; otherwise a private
  // connection of that name to the session bus (tests run two peers in one
  // process that way).
  explicit InstanceBus(QString connectionName = {}, QObject* parent = nullptr);
  ~InstanceBus() override;

  // Connects and exposes the Notify object. False with a reason when no
  // session bus can be reached.
  bool open(QString* error);
  bool isOpen() const { return open_; }

  // Asks for a well-known name (no queueing, no replacement); false with a
  // reason when another connection owns it.
  bool ownName(const QString& busName, QString* error);
  void releaseName();

  QString uniqueName() const;
  // The unique name that owns `busName` now; nullopt when nobody does.
  std::optional<QString> ownerOf(const QString& busName) const;
  // The Unix user id of a peer connection, as the bus daemon knows it.
  std::optional<uint> peerUid(const QString& uniqueName) const;

  // Sends Notify(name, userInfo) to `destination` without waiting for an
  // answer; flush() returns once the bus daemon has taken every message sent
  // before it (a round trip on the same connection).
  bool post(const QString& destination, const QString& name, const QVariantMap& userInfo);
  bool flush();
  // Sends Notify(name, userInfo) and calls `answered` once the receiver has
  // handled it (or failed, or `timeoutMs` ran out), without blocking the
  // event loop. The receiver checks who sent a message while it handles it,
  // so a sender that must not vanish before that check waits for this.
  bool postAndWaitForHandling(const QString& destination, const QString& name, const QVariantMap& userInfo,
                              int timeoutMs, std::function<void()> answered);

  // Every Notify that reaches this process, with the sender's unique name.
  using Handler = std::function<void(const QString& sender, const QString& name,
                                     const QVariantMap& userInfo)>;
  void setHandler(Handler handler) { handler_ = std::move(handler); }

  // Called with the new owner (empty when the name was released).
  void watchName(const QString& busName, std::function<void(const QString& owner)> onChange);
  // Calls `gone` once the peer `uniqueName` leaves the bus, as long as the
  // returned watch lives; none when not connected.
  std::unique_ptr<QObject> watchPeerDeparture(const QString& uniqueName, std::function<void()> gone);

 private:
  friend class InstanceBusEndpoint;
  void deliver(const QString& sender, const QString& name, const QVariantMap& userInfo);

  QString connectionName_;
  QString privateConnectionName_;
  QString ownedName_;
  bool open_ = false;
  Handler handler_;
  std::unique_ptr<InstanceBusEndpoint> endpoint_;
  QObject* watcher_ = nullptr;
};

}  // namespace vex::platform
