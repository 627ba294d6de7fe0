// Runs inside a private D-Bus session: a stand-in accessibility bus answers
// the status query the way the AT-SPI bus launcher does.
#include "platform/desktop/accessibility_status.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QThread>

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <vector>

namespace accessibility_status_test {

namespace {

class A11yStatus : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
  Q_PROPERTY(bool IsEnabled READ isEnabled)
  Q_PROPERTY(bool ScreenReaderEnabled READ isEnabled)

 public:
  bool isEnabled() const { return enabled.load(); }
  std::atomic<bool> enabled{false};
};

// The program reads the status under a bound of its own (half a second): a
// launcher that does not answer must hold nothing up. Here the stand-in runs
// on a thread of this test, which a loaded machine may not schedule within
// that bound; the reads below check what is read, so they wait as long as
// the test's deadlines do.
int readBound() { return vex::test::scaledDeadline(5000); }

}  // namespace

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "a11y";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(AccessibilityStatus, ReadsIsEnabledFromTheAccessibilityBus) {
  application();

  // The stand-in lives on its own connection and thread, as another process would.
  QThread serviceThread;
  serviceThread.start();
  A11yStatus status;
  status.moveToThread(&serviceThread);
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "a11y-stand-in");
  ASSERT_TRUE(service.isConnected());
  ASSERT_TRUE(service.registerObject("/org/a11y/bus", &status, QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(service.registerService("org.a11y.Bus"));

  status.enabled = true;
  EXPECT_TRUE(vex::platform::isAccessibilityBusEnabled(readBound()));
  status.enabled = false;
  EXPECT_FALSE(vex::platform::isAccessibilityBusEnabled(readBound()));

  service.unregisterObject("/org/a11y/bus");
  service.unregisterService("org.a11y.Bus");
  QDBusConnection::disconnectFromBus("a11y-stand-in");
  serviceThread.quit();
  serviceThread.wait();
}

TEST(AccessibilityStatus, TheMonitorKeepsTheValueAndFollowsAnnouncedChanges) {
  application();
  QThread serviceThread;
  serviceThread.start();
  A11yStatus status;
  status.enabled = true;
  status.moveToThread(&serviceThread);
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "a11y-monitor-stand-in");
  ASSERT_TRUE(service.isConnected());
  ASSERT_TRUE(service.registerObject("/org/a11y/bus", &status, QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(service.registerService("org.a11y.Bus"));

  vex::platform::AccessibilityStatusMonitor monitor(readBound());
  std::vector<bool> announced;
  QObject::connect(&monitor, &vex::platform::AccessibilityStatusMonitor::enabledChanged,
                   [&](bool enabled) { announced.push_back(enabled); });
  EXPECT_TRUE(monitor.isEnabled());  // the first read, waited for once

  // The kept value answers without asking the bus again.
  status.enabled = false;
  EXPECT_TRUE(monitor.isEnabled());

  // The bus launcher announces a change: the monitor follows without a read.
  QDBusMessage changed = QDBusMessage::createSignal("/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                                    "PropertiesChanged");
  changed << QStringLiteral("org.a11y.Status") << QVariantMap{{QStringLiteral("IsEnabled"), false}} << QStringList{};
  ASSERT_TRUE(service.send(changed));
  ASSERT_TRUE(waitFor([&] { return !monitor.isEnabled(); })) << "the announced change was not taken";
  EXPECT_EQ(announced, (std::vector<bool>{false}));

  // An invalidated value is read again, off the calling thread.
  status.enabled = true;
  QDBusMessage invalidated = QDBusMessage::createSignal("/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                                        "PropertiesChanged");
  invalidated << QStringLiteral("org.a11y.Status") << QVariantMap{} << QStringList{QStringLiteral("IsEnabled")};
  ASSERT_TRUE(service.send(invalidated));
  ASSERT_TRUE(waitFor([&] { return monitor.isEnabled(); })) << "the invalidated value was not read again";
  EXPECT_EQ(announced, (std::vector<bool>{false, true}));

  service.unregisterObject("/org/a11y/bus");
  service.unregisterService("org.a11y.Bus");
  QDBusConnection::disconnectFromBus("a11y-monitor-stand-in");
  serviceThread.quit();
  serviceThread.wait();
}

}  // namespace accessibility_status_test

#include "accessibility_status_test.moc"
