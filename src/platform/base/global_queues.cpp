/*
 * Runs work on two process-wide thread pools, the utility one with low priority and two threads.
 * Delayed work waits in a heap served by one timer thread, which passes each entry to its pool
 * when due and does not run it itself.
 */
#include "platform/base/global_queues.h"

#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace vex::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Kept until the process ends and never destroyed, so that work still waiting
// at exit cannot touch a destroyed pool or timer.
QThreadPool* makePool(QThread::Priority priority, int maxThreads) {
  auto* pool = new QThreadPool();
  pool->setThreadPriority(priority);
  pool->setMaxThreadCount(maxThreads);
  pool->setExpiryTimeout(30000);
  return pool;
}

class DelayedDispatcher {
 public:
  void add(Clock::time_point due, GlobalQueue queue, std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!started_) {
        started_ = true;
        // The new thread blocks on mutex_ until this add has pushed its entry. Detaching relies on
        // the dispatcher never being destroyed.
        std::thread([this] { run(); }).detach();
      }
      pending_.push(Entry{due, sequence_++, queue, std::move(work)});
    }
    wake_.notify_one();
  }

 private:
  struct Entry {
    Clock::time_point due;
    unsigned long long sequence;  // equal deadlines keep their order
    GlobalQueue queue;
    std::function<void()> work;
    bool operator>(const Entry& other) const {
      // With std::greater the queue keeps its smallest entry on top: the earliest deadline, then
      // the lowest sequence.
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        wake_.wait(lock);
        continue;
      }
      Clock::time_point due = pending_.top().due;
      if (Clock::now() < due) {
        // An add wakes this wait early and the loop looks at the top again, so new work due in 10
        // ms overtakes work due in 500 ms.
        wake_.wait_until(lock, due);
        continue;
      }
      Entry entry = pending_.top();
      pending_.pop();
      // The lock is released while dispatching, so other threads can add meanwhile; it must be
      // held again before pending_ is read.
      lock.unlock();
      dispatchGlobal(entry.queue, std::move(entry.work));
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> pending_;
  unsigned long long sequence_ = 0;
  bool started_ = false;
};

DelayedDispatcher& delayedDispatcher() {
  static auto* dispatcher = new DelayedDispatcher();
  return *dispatcher;
}

}  // namespace

QThreadPool& globalQueuePool(GlobalQueue queue) {
  static QThreadPool* userInitiated = makePool(QThread::NormalPriority, QThread::idealThreadCount());
  static QThreadPool* utility = makePool(QThread::LowPriority, 2);
  return queue == GlobalQueue::Utility ? *utility : *userInitiated;
}

void dispatchGlobal(GlobalQueue queue, std::function<void()> work) {
  if (!work) return;
  globalQueuePool(queue).start(std::move(work));
}

void dispatchGlobalAfter(GlobalQueue queue, int milliseconds, std::function<void()> work) {
  if (!work) return;
  // Work with no delay skips the timer thread and goes straight to its pool.
  if (milliseconds <= 0) {
    dispatchGlobal(queue, std::move(work));
    return;
  }
  delayedDispatcher().add(Clock::now() + std::chrono::milliseconds(milliseconds), queue, std::move(work));
}

}  // namespace vex::platform
