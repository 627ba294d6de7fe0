/*
 * Shows desktop notifications through the session bus's notification service and maps each
 * caller's tag to the id the service gave it. post() sends asynchronously and records the id when
 * the reply arrives; the service's signals carry that id, which is looked up to find the tag
 * again.
 */
#include "platform/desktop/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace vex::platform {

namespace {
const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
}  // namespace

DesktopNotifications::DesktopNotifications(const QString& appName, QObject* parent)
    : QObject(parent), appName_(appName) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(actionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifications::post(const QString& tag, const QString& title, const QString& body,
                                const QStringList& actions) {
  const auto found = ids_.find(tag);
  // An id of 0 asks for a new notification. Once a tag is known under id 7, posting it again sends
  // 7 and replaces that one in place.
  const uint replaces = found == ids_.end() ? 0 : found->second;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The -1 leaves the display time to the service.
  call << appName_ << replaces << QString() << title << body << actions << QVariantMap() << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    if (reply.isValid()) ids_[tag] = reply.value();
    w->deleteLater();
  });
}

void DesktopNotifications::withdraw(const QString& tag) {
  const auto found = ids_.find(tag);
  if (found == ids_.end()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  call << found->second;
  QDBusConnection::sessionBus().asyncCall(call);
  // Forgotten at once, so a later post() with this tag starts from 0 again.
  ids_.erase(found);
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
  for (const auto& [tag, shownId] : ids_) {
    if (shownId == id) {
      // The callback may call withdraw(), which erases the entry `tag` refers to; the copy
      // outlives that, and the return keeps the loop off the erased iterator.
      const QString copy = tag;
      if (onAction) onAction(copy, action);
      return;
    }
  }
}

void DesktopNotifications::notificationClosed(uint id, uint) {
  for (auto it = ids_.begin(); it != ids_.end(); ++it) {
    // An id that is not in the map, such as one already withdrawn, matches nothing and is ignored.
    if (it->second == id) {
      ids_.erase(it);
      return;
    }
  }
}

}  // namespace vex::platform

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_desktop_notifications.cpp"
