#pragma once
// Desktop notifications over org.freedesktop.Notifications: one notification
// per tag, with actions; a click on the notification arrives as the action
// "default". Without a notification server nothing is shown and nothing fails.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace vex::platform {

class DesktopNotifications : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotifications(const QString& appName, QObject* parent = nullptr);

  // actions: identifier, title, identifier, title, ... A notification already
  // shown under the tag is replaced.
  void post(const QString& tag, const QString& title, const QString& body, const QStringList& actions);
  void withdraw(const QString& tag);

  // (tag, action identifier) for an action or a click; dismissals do not call it.
  std::function<void(const QString& tag, const QString& action)> onAction;

 private slots:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);

 private:
  QString appName_;
  std::map<QString, uint> ids_;
};

}  // namespace vex::platform
