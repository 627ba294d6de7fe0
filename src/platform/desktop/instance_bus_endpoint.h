#pragma once

#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

namespace vex::platform {

class InstanceBus;

// The exported object: one method, Notify(s name, a{sv} userInfo).
class InstanceBusEndpoint : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.vexmora.Vexmora.SingleInstance")

 public:
  explicit InstanceBusEndpoint(InstanceBus* bus) : bus_(bus) {}

 public Q_SLOTS:
  void Notify(const QString& name, const QVariantMap& userInfo);

 private:
  InstanceBus* bus_;
};

}  // namespace vex::platform
