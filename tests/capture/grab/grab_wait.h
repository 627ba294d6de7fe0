#pragma once
// Letting the Qt event loop run in tests without QtTest.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include "support/slowness.h"

namespace vex::test {

inline void runEventLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the loop until the condition holds or the time is up; answers the condition.
inline bool runEventLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > vex::test::scaledDeadline(timeoutMilliseconds)) return false;
    runEventLoopFor(5);
  }
  return true;
}

}  // namespace vex::test
