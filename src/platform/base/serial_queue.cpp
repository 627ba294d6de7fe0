/*
 * One worker thread takes tasks from a deque guarded by mutex_ and runs them with the mutex
 * released. wake_ tells the worker about new tasks or a stop, and idle_ tells waitUntilEmpty that
 * nothing is queued or running. stop only sets a flag, so the worker leaves its loop after the
 * deque has run dry.
 */
#include "platform/base/serial_queue.h"

#include "platform/base/system_log.h"

#include <exception>
#include <pthread.h>

namespace vex::platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  worker_ = std::thread([this] { run(); });
  workerId_ = worker_.get_id();
  // Thread names are at most 15 bytes; the end of a label is its telling part.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(worker_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() { stop(); }

void SerialQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A second mutex lets concurrent stop calls join only once. mutex_ cannot serve here, because
  // the worker needs it to finish its remaining tasks.
  std::lock_guard<std::mutex> join(joinMutex_);
  if (worker_.joinable()) {
    if (isCurrent()) {
      // A thread cannot join itself.
      worker_.detach();
    } else {
      worker_.join();
    }
  }
}

bool SerialQueue::isStopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

bool SerialQueue::isCurrent() const { return workerId_ == std::this_thread::get_id(); }

bool SerialQueue::async(std::function<void()> task) {
  if (!task) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool SerialQueue::sync(std::function<void()> task) {
  if (!task) return false;
  if (isCurrent()) {
    task();
    return true;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  // Capturing locals by reference works because this call does not return before the reporter's
  // destructor has set the flag.
  const bool queued = async([&] {
    // Reported also when the task throws, so the caller never waits forever.
    struct Done {
      std::mutex& mutex;
      std::condition_variable& signal;
      bool& flag;
      ~Done() {
        std::lock_guard<std::mutex> lock(mutex);
        flag = true;
        // Notified under the lock: otherwise the waiter could see the flag, return and destroy the
        // condition variable while it is still being used here.
        signal.notify_all();
      }
    } reporter{doneMutex, doneSignal, done};
    task();
  });
  if (!queued) return false;
  std::unique_lock<std::mutex> lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
  return true;
}

void SerialQueue::waitUntilEmpty() {
  if (isCurrent()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // The worker removes a task before running it, so an empty deque alone does not mean the last
  // task has finished.
  idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void SerialQueue::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) {
      if (stopping_) break;
      continue;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    running_ = true;
    // Released so that the task itself, and other threads, can queue more work meanwhile.
    lock.unlock();
    // An exception leaving the thread function would end the whole process.
    try {
      task();
    } catch (const std::exception& error) {
      logLine(std::string("task on queue ") + label_ + " failed: " + error.what());
    } catch (...) {
      logLine(std::string("task on queue ") + label_ + " failed");
    }
    task = nullptr;  // release captures before reporting idle
    lock.lock();
    running_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace vex::platform
