/*
 * Reads the accessibility bus's status with blocking calls and keeps its IsEnabled value in a
 * monitor. Each refresh() runs a numbered read on the thread pool; the worker first fulfils a
 * promise, which frees callers waiting in isEnabled(), then queues store() onto the monitor's
 * thread. store() drops a read whose number is out of date and emits enabledChanged when the kept
 * value differs. Signals from the bus either start a new read or hand a value to store() directly.
 */
#include "platform/desktop/accessibility_status.h"

#include "platform/desktop/session_bus_calls.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>
#include <QThreadPool>
#include <QVariant>

namespace vex::platform {
namespace {

const QString kBusName = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
// What the session bus answers in place of a reply that did not come in time.
const char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

}  // namespace

// Both reads run on workers too: they ask through callSessionBus, never on
// Qt's shared connection, which the main thread uses meanwhile.
bool isAccessibilityBusEnabled(int timeoutMilliseconds) {
  QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kBusPath, kPropertiesInterface, QStringLiteral("Get"));
  call << kStatusInterface << QStringLiteral("IsEnabled");
  const QDBusMessage reply = callSessionBus(call, timeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  QVariant value = reply.arguments().constFirst();
  // Get wraps the property in a D-Bus variant, so it is unwrapped before the type check; otherwise
  // the check would see QDBusVariant and report false even for true.
  if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  if (value.metaType().id() != QMetaType::Bool) return false;
  return value.toBool();
}

AccessibilityBusStatus readAccessibilityBusStatus(int timeoutMilliseconds) {
  AccessibilityBusStatus status;
  QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kBusPath, kPropertiesInterface, QStringLiteral("GetAll"));
  call << kStatusInterface;
  const QDBusMessage reply = callSessionBus(call, timeoutMilliseconds);
  if (sessionBusUnreachable(reply)) return status;
  // An error reply still counts as an answer: with an unknown-method error `answered` is true and
  // both switches stay off. A NoReply error leaves it false, which askLauncher() turns into
  // Silent.
  status.answered = reply.type() == QDBusMessage::ReplyMessage || reply.errorName() != QLatin1String(kNoReply);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return status;
  const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
  const auto flag = [&](const QString& name) {
    const QVariant value = values.value(name);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
  };
  status.enabled = flag(QStringLiteral("IsEnabled"));
  status.screenReaderEnabled = flag(QStringLiteral("ScreenReaderEnabled"));
  return status;
}

AccessibilityStatusMonitor& AccessibilityStatusMonitor::shared() {
  // Never destroyed: callers on other threads may ask until the process ends.
  // It lives on the main thread, where the bus's announcements arrive.
  static AccessibilityStatusMonitor* monitor = [] {
    auto* m = new AccessibilityStatusMonitor;
    // The first caller may be a worker whose thread runs no event loop, and queued store() calls
    // are delivered on the thread the monitor belongs to.
    if (QCoreApplication* app = QCoreApplication::instance()) m->moveToThread(app->thread());
    return m;
  }();
  return *monitor;
}

AccessibilityStatusMonitor::AccessibilityStatusMonitor(int readTimeoutMilliseconds, QObject* parent)
    : QObject(parent), timeout_(readTimeoutMilliseconds) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.connect(kBusName, kBusPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // A bus launcher that starts or restarts later brings its own status.
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                SLOT(busOwnerChanged(QString, QString, QString)));
  }
  // Started after subscribing, so that a change during the first read is still announced. Without
  // a bus it runs as well, which gives isEnabled() a future to wait on.
  refresh();
}

AccessibilityStatusMonitor::~AccessibilityStatusMonitor() {
  // A read still running holds only a weak reference to the monitor.
  std::shared_future<bool> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending = first_;
  }
  if (pending.valid()) pending.wait();
}

bool AccessibilityStatusMonitor::isEnabled() {
  const int known = value_.load();
  if (known >= 0) return known == 1;
  std::shared_future<bool> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending = first_;
  }
  if (!pending.valid()) return false;
  const bool enabled = pending.get();
  int expected = -1;
  // Takes effect just while the value is still -1. If store() has meanwhile put 1 there and this
  // read said false, the exchange fails and the stored 1 is returned.
  value_.compare_exchange_strong(expected, enabled ? 1 : 0);
  return value_.load() == 1;
}

void AccessibilityStatusMonitor::refresh() {
  const unsigned generation = ++generation_;
  auto promise = std::make_shared<std::promise<bool>>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // While no value is known, later callers wait on the newest read; those holding an earlier
    // future still get its result, as each worker shares ownership of its promise.
    if (!first_.valid() || value_.load() < 0) first_ = promise->get_future().share();
  }
  QPointer<AccessibilityStatusMonitor> self(this);
  const int timeout = timeout_;
  QThreadPool::globalInstance()->start([self, promise, generation, timeout] {
    const AccessibilityBusStatus status = readAccessibilityBusStatus(timeout);
    // Set directly from the worker, not through the event loop: if the monitor's own thread waits
    // in isEnabled(), the queued store() could not run to release it.
    promise->set_value(status.enabled);
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, status, generation] {
          if (self) self->store(status, generation);
        },
        Qt::QueuedConnection);
  });
}

void AccessibilityStatusMonitor::store(AccessibilityBusStatus status, unsigned generation) {
  // An older read that answers late never replaces a newer one.
  if (generation != generation_.load()) return;
  // -1 differs from both 0 and 1, so a store that finds it emits even when the answer is false.
  const int before = value_.exchange(status.enabled ? 1 : 0);
  if (before != (status.enabled ? 1 : 0)) emit enabledChanged(status.enabled);
}

void AccessibilityStatusMonitor::propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                                   const QStringList& invalidated) {
  if (interfaceName != kStatusInterface) return;
  // Invalidated names come without a value, so the status has to be read again.
  if (invalidated.contains(QStringLiteral("IsEnabled")) || invalidated.contains(QStringLiteral("ScreenReaderEnabled"))) {
    refresh();
    return;
  }
  const auto announced = [&](const QString& name, bool kept) {
    const auto it = changed.find(name);
    return it != changed.end() && it->metaType().id() == QMetaType::Bool ? it->toBool() : kept;
  };
  if (!changed.contains(QStringLiteral("IsEnabled")) && !changed.contains(QStringLiteral("ScreenReaderEnabled"))) return;
  // Makes reads under way stale: if read 4 is running, the number becomes 5 and its late result is
  // dropped in store().
  ++generation_;
  store({announced(QStringLiteral("IsEnabled"), value_.load() == 1)}, generation_.load());
}

void AccessibilityStatusMonitor::busOwnerChanged(const QString& name, const QString&, const QString&) {
  if (name == kBusName) refresh();
}

}  // namespace vex::platform

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_accessibility_status.cpp"
