#pragma once
// The global work queues: thread pools for work that may run in parallel,
// one per priority, plus delayed dispatch onto them. (Labelled serial queues
// are SerialQueue; the main thread's loop is main_queue.h.)

#include <functional>

class QThreadPool;

namespace vex::platform {

enum class GlobalQueue {
  UserInitiated,  // work the user waits for: recognition, previews, exports
  Utility,        // housekeeping at low priority: memory relief, time-outs
};

QThreadPool& globalQueuePool(GlobalQueue queue);

// Runs the work on the queue's pool.
void dispatchGlobal(GlobalQueue queue, std::function<void()> work);
// Runs the work on the queue's pool once the delay has passed; never blocks
// the caller. The delay is kept by one timer thread shared by all queues.
void dispatchGlobalAfter(GlobalQueue queue, int milliseconds, std::function<void()> work);

}  // namespace vex::platform
