#include "platform/base/main_queue.h"

#include "platform/base/system_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace vex::platform {

bool isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void dispatchToMain(std::function<void()> work) {
  if (!work) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    logLine("main-queue work dropped: no application object");
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void dispatchToMainAfter(int milliseconds, std::function<void()> work) {
  if (!work) return;
  if (milliseconds <= 0) {
    dispatchToMain(std::move(work));
    return;
  }
  // Timers only run on a thread with an event loop, so the timer is started on
  // the main thread; the deadline keeps the delay measured from this call.
  QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
  dispatchToMain([deadline, work = std::move(work)]() mutable {
    qint64 remaining = deadline.remainingTime();
    QTimer::singleShot(remaining < 0 ? 0 : int(remaining), Qt::PreciseTimer, QCoreApplication::instance(),
                       std::move(work));
  });
}

}  // namespace vex::platform
