/*
 * Points the session bus address at a socket path that does not exist, before the application
 * object is made, and expects a false status within two seconds, not a long wait.
 */
#include "platform/desktop/accessibility_status.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>

namespace accessibility_status_nobus_test {

TEST(AccessibilityStatusWithoutBus, NoSessionBusMeansNotTrusted) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vexmora-test-bus", 1);
  int argc = 1;
  char name[] = "a11y";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(vex::platform::isAccessibilityBusEnabled());
  EXPECT_LT(clock.elapsed(), 2000);
}

}  // namespace accessibility_status_nobus_test
