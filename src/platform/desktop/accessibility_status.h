#pragma once
// Whether assistive technologies may read other applications: the AT-SPI
// accessibility bus reports itself enabled (org.a11y.Status.IsEnabled on the
// session bus). Asks without prompting and without changing anything.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <future>
#include <mutex>

namespace vex::platform {

// False when the session bus or the accessibility bus cannot be reached
// within the time-out, or the answer is not a boolean. Blocks the caller.
bool isAccessibilityBusEnabled(int timeoutMilliseconds = 500);

// Both switches of the bus launcher: IsEnabled (assistive technologies may
// read applications) and ScreenReaderEnabled (a screen reader runs). A
// switch that cannot be read counts as off. Blocks the caller.
struct AccessibilityBusStatus {
  bool enabled = false;
  bool screenReaderEnabled = false;
  bool answered = false;  // the launcher replied within the time-out
  bool assistiveTechnologiesOn() const { return enabled || screenReaderEnabled; }
};
AccessibilityBusStatus readAccessibilityBusStatus(int timeoutMilliseconds = 500);

// The status as the program uses it: read once on a worker thread, kept, and
// read again when the bus announces a change of IsEnabled (PropertiesChanged)
// or when the bus launcher's name changes owner. Callers on any thread get
// the kept value without a round trip; only a caller that asks before the
// first answer waits for it (at most the read's time-out).
class AccessibilityStatusMonitor final : public QObject {
  Q_OBJECT

 public:
  // The process's monitor, created on first use (needs a QCoreApplication).
  static AccessibilityStatusMonitor& shared();

  explicit AccessibilityStatusMonitor(int readTimeoutMilliseconds = 500, QObject* parent = nullptr);
  ~AccessibilityStatusMonitor() override;

  // Waits for the first read when it has not answered yet (at most its
  // time-out): for callers off the main thread.
  bool isEnabled();
  // The kept values, never waiting: false until the first read answered.
  bool isEnabledNow() const { return value_.load() == 1; }
  // Starts a read on a worker; enabledChanged follows when the value changed.
  void refresh();

 signals:
  // On the monitor's thread, once the kept value changed.
  void enabledChanged(bool enabled);

 private slots:
  void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);
  void busOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  void store(AccessibilityBusStatus status, unsigned generation);

  const int timeout_;
  std::mutex mutex_;
  std::shared_future<bool> first_;
  std::atomic<int> value_{-1};  // -1 not read yet, else 0 or 1
  std::atomic<unsigned> generation_{0};
};

}  // namespace vex::platform
