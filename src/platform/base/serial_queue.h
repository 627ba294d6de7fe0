#pragma once
// A labelled serial queue: one worker thread runs the tasks one after another
// in the order they were queued.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vex::platform {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  // Runs every task still queued, then stops the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  // Queues the task and returns at once; false (and the task dropped) once
  // the queue is stopped.
  bool async(std::function<void()> task);
  // Queues the task and waits until it has run. Called from a task of this
  // same queue, the task runs at once instead of waiting for itself forever.
  // False, without running the task, once the queue is stopped.
  bool sync(std::function<void()> task);
  // Runs every task queued so far, then ends the worker thread; later tasks
  // are refused. Waits for the worker unless called from it.
  void stop();
  bool isStopped() const;
  // Waits until every task queued so far has finished.
  void waitUntilEmpty();
  // True on the worker thread of this queue.
  bool isCurrent() const;

 private:
  void run();

  std::string label_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool stopping_ = false;
  std::mutex joinMutex_;
  std::thread worker_;
  std::thread::id workerId_;  // kept after the worker is joined
};

}  // namespace vex::platform
