#include "platform/desktop/qt_accessibility_bridge.h"

#include "platform/desktop/accessibility_status.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <unordered_set>

// Qt's hooks for tools that follow every QObject (exported by QtCore).
extern "C" quintptr qtHookData[];

namespace vex::platform {
namespace {

const char kAlwaysOn[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
const char kBusAddress[] = "AT_SPI_BUS_ADDRESS";
// Qt's name for its connection to the accessibility bus.
const char kAccessibilityConnection[] = "a11y";

// The slots of qtHookData: its layout version, its size, then the hooks.
constexpr int kHookDataSize = 1;
constexpr int kAddObjectHook = 3;
constexpr int kRemoveObjectHook = 4;
using ObjectHook = void (*)(QObject*);

bool ownSwitch = false;

// The objects made while the bridge is made.
std::mutex seenMutex;
std::unordered_set<QObject*>* seen = nullptr;
ObjectHook previousAdd = nullptr;
ObjectHook previousRemove = nullptr;

// Only the thread that makes the bridge gathers: an object another thread
// makes meanwhile (a bus read on a worker) may be gone before it is looked at.
thread_local bool gathering = false;

void objectAdded(QObject* object) {
  if (gathering) {
    std::lock_guard<std::mutex> lock(seenMutex);
    if (seen) seen->insert(object);
  }
  if (previousAdd) previousAdd(object);
}

void objectRemoved(QObject* object) {
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    if (seen) seen->erase(object);
  }
  if (previousRemove) previousRemove(object);
}

bool hooksAvailable() { return qtHookData[kHookDataSize] > quintptr(kRemoveObjectHook); }

// Makes Qt's bridge now (it is made on the first question about
// accessibility) and answers what was made meanwhile on this thread.
std::unordered_set<QObject*> makeBridge() {
  std::unordered_set<QObject*> made;
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    seen = &made;
    previousAdd = reinterpret_cast<ObjectHook>(qtHookData[kAddObjectHook]);
    previousRemove = reinterpret_cast<ObjectHook>(qtHookData[kRemoveObjectHook]);
    qtHookData[kAddObjectHook] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[kRemoveObjectHook] = reinterpret_cast<quintptr>(&objectRemoved);
  }
  gathering = true;
  QAccessible::isActive();
  gathering = false;
  std::lock_guard<std::mutex> lock(seenMutex);
  qtHookData[kAddObjectHook] = reinterpret_cast<quintptr>(previousAdd);
  qtHookData[kRemoveObjectHook] = reinterpret_cast<quintptr>(previousRemove);
  seen = nullptr;
  return made;
}

bool endsWith(const char* text, const char* end) {
  const size_t n = std::strlen(text), m = std::strlen(end);
  return n >= m && std::strcmp(text + n - m, end) == 0;
}

// Switches the bridge from the status the monitor reads off the main thread.
class BridgeSwitch final : public QObject {
  Q_OBJECT

 public:
  BridgeSwitch(QObject* bridge, QObject* busConnection) : QObject(bridge), bridge_(bridge) {
    AccessibilityStatusMonitor& monitor = AccessibilityStatusMonitor::shared();
    connect(&monitor, &AccessibilityStatusMonitor::assistiveTechnologiesChanged, this, &BridgeSwitch::apply);
    // Qt's connection announces "enabled" once the accessibility bus is connected.
    connect(busConnection, SIGNAL(enabledChanged(bool)), this, SLOT(apply()));
    apply();
  }

 public slots:
  void apply() {
    const bool on = AccessibilityStatusMonitor::shared().assistiveTechnologiesOnNow() &&
                    QDBusConnection(QString::fromLatin1(kAccessibilityConnection)).isConnected();
    if (!bridge_ || on == on_) return;
    on_ = on;
    QMetaObject::invokeMethod(bridge_.data(), "enabledChanged", Qt::DirectConnection, Q_ARG(bool, on));
  }

 private:
  QPointer<QObject> bridge_;
  bool on_ = false;
};

}  // namespace

void prepareQtAccessibilityBridge() {
  if (qEnvironmentVariableIsSet(kAlwaysOn) || !qEnvironmentVariableIsEmpty(kBusAddress) || !hooksAvailable()) return;
  qputenv(kAlwaysOn, "1");
  ownSwitch = true;
}

bool driveQtAccessibilityBridge() {
  if (!ownSwitch) return true;
  QObject* bridge = nullptr;
  QObject* busConnection = nullptr;
  for (QObject* object : makeBridge()) {
    const QMetaObject* meta = object->metaObject();
    if (std::strcmp(meta->className(), "QSpiAccessibleBridge") == 0 &&
        meta->indexOfSlot("enabledChanged(bool)") >= 0)
      bridge = object;
    else if (endsWith(meta->className(), "DBusConnection") && meta->indexOfSignal("enabledChanged(bool)") >= 0 &&
             meta->indexOfSlot("serviceRegistered()") >= 0)
      busConnection = object;
  }
  bool taken = false;
  if (bridge && busConnection) {
    // Qt reads "always on" once, when it first learns of the bus launcher:
    // learnt now, so that the variable can leave the environment that the
    // programs we start inherit. (A launcher not running yet is started on
    // the way, as reading the status starts it anyway.)
    QMetaObject::invokeMethod(busConnection, "serviceRegistered", Qt::DirectConnection);
    taken = QObject::disconnect(busConnection, SIGNAL(enabledChanged(bool)), bridge, SLOT(enabledChanged(bool)));
    if (taken) new BridgeSwitch(bridge, busConnection);
  }
  qunsetenv(kAlwaysOn);
  return taken;
}

}  // namespace vex::platform

#include "qt_accessibility_bridge.moc"
