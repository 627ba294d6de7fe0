#include "platform/desktop/tray_host_question.h"

#include "platform/base/main_queue.h"
#include "platform/base/system_log.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

namespace vex::platform {
namespace {

// Long enough for a watcher that answers on a busy machine; the icon still
// comes whenever Qt has its answer, this only decides when to say so.
constexpr int kLateNoticeMilliseconds = 2000;

enum State : int { NotAsked, Asking, Known };
std::atomic<int> state{NotAsked};
// Set as the worker's last step: until then it may still use the application
// object, which must outlive it.
std::atomic<bool> workerRunning{false};

struct Waiter {
  QPointer<QObject> context;
  std::function<void()> known;
};
// Touched on the main thread only.
std::vector<Waiter>& waiters() {
  static std::vector<Waiter> list;
  return list;
}

void runWaiters() {
  std::vector<Waiter> due = std::exchange(waiters(), {});
  for (Waiter& waiter : due)
    if (waiter.context) waiter.known();
}

}  // namespace

const char* trayHostLateNotice() {
  return "the tray icon waits for the tray host (org.kde.StatusNotifierWatcher on the session bus), which has not "
         "answered yet; it shows once the host answers or the bus gives up on it (25 s). The hot keys work meanwhile.";
}

void askTrayHost() {
  int expected = NotAsked;
  if (!state.compare_exchange_strong(expected, Asking)) return;
  workerRunning.store(true);
  QThreadPool::globalInstance()->start([] {
    // Qt asks while the icon object is made and keeps the answer; an icon
    // never shown registers nothing with the host and leaves nothing behind.
    { QSystemTrayIcon probe; }
    state.store(Known);
    dispatchToMain(runWaiters);
    workerRunning.store(false);
  });
  dispatchToMainAfter(kLateNoticeMilliseconds, [] {
    if (trayHostKnown()) return;
    std::fprintf(stderr, "vexmora: %s\n", trayHostLateNotice());
    logLine(trayHostLateNotice());
  });
}

bool trayHostKnown() { return state.load() == Known; }

bool trayHostStillAsked() { return workerRunning.load(); }

void whenTrayHostKnown(QObject* context, std::function<void()> known) {
  if (trayHostKnown()) {
    known();
    return;
  }
  waiters().push_back({context, std::move(known)});
  askTrayHost();
}

}  // namespace vex::platform
