#pragma once
// The end-to-end tests' accessible application (accessible_window.cpp) as a
// child process: started with the accessibility bridge on, read line by line
// ("ready", "paste"), and waited for until the accessibility bus shows its
// focused element, the way the resident will read it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "e2e/x11_test_client.h"
#include "platform/desktop/accessibility_atspi.h"
#include "platform/desktop/accessibility_elements.h"
#include "support/slowness.h"

namespace vex::test {

class AccessibleApp {
 public:
  ~AccessibleApp() { stop(); }

  // `resourceName` becomes the window's WM_CLASS instance ("nemo").
  bool start(const QProcessEnvironment& base, const QStringList& arguments, const QString& resourceName = {}) {
    stop();
    output_.clear();
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!resourceName.isEmpty()) env.insert(QStringLiteral("RESOURCE_NAME"), resourceName);
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(ACCESSIBLE_WINDOW), arguments);
    return process_.waitForStarted(vex::test::scaledDeadline(5000));
  }

  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(3000);
  }

  int count(const char* word) {
    output_ += process_.readAllStandardOutput();
    return int(output_.count(QByteArray(word) + '\n'));
  }
  bool said(const char* word) { return count(word) > 0; }

  // Its window has the focus where it should be, and the accessibility bus
  // shows its focused element.
  bool waitUntilReadable(int milliseconds = 30000) {
    if (!waitFor([&] { return said("ready"); }, milliseconds)) return false;
    platform::AtspiServiceOptions options;  // one point a pixel
    options.messagingTimeoutMilliseconds = 500;
    auto service = platform::createAtspiAccessibilityService(options);
    return waitFor(
        [&] {
          const auto application = service->applicationElement(int32_t(process_.processId()));
          return application && service->focusedElement(application, 256) != nullptr;
        },
        milliseconds);
  }

  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace vex::test
