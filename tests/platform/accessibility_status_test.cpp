// Runs inside a private D-Bus session: a stand-in accessibility bus answers
// the status query the way the AT-SPI bus launcher does.
#include "platform/accessibility_status.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QThread>

#include <atomic>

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

}  // namespace

TEST(AccessibilityStatus, ReadsIsEnabledFromTheAccessibilityBus) {
  int argc = 1;
  char name[] = "a11y";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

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
  EXPECT_TRUE(vex::platform::isAccessibilityBusEnabled());
  status.enabled = false;
  EXPECT_FALSE(vex::platform::isAccessibilityBusEnabled());

  service.unregisterObject("/org/a11y/bus");
  service.unregisterService("org.a11y.Bus");
  QDBusConnection::disconnectFromBus("a11y-stand-in");
  serviceThread.quit();
  serviceThread.wait();
}

#include "accessibility_status_test.moc"
