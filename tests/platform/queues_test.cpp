#include "platform/base/global_queues.h"
#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace queues_test {

using namespace vex::platform;

TEST(SerialQueue, RunsTasksInOrderOnOneThread) {
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  SerialQueue queue("com.vexmora.Vexmora.capture-history");
  for (int i = 0; i < 200; ++i) {
    queue.async([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  queue.waitUntilEmpty();
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[size_t(i)], i);
  for (auto id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(queue.label(), "com.vexmora.Vexmora.capture-history");
}

TEST(SerialQueue, SyncWaitsAndMayBeNested) {
  SerialQueue queue("sync");
  std::atomic<bool> slowDone{false};
  queue.async([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    slowDone = true;
  });
  int value = 0;
  queue.sync([&] {
    EXPECT_TRUE(slowDone.load());
    EXPECT_TRUE(queue.isCurrent());
    queue.sync([&] { value = 42; });  // would deadlock if it waited for itself
    queue.waitUntilEmpty();
  });
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, WaitUntilEmptyCoversTheRunningTaskAndDestructorDrains) {
  std::atomic<int> done{0};
  {
    SerialQueue queue("drain");
    queue.async([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ++done;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.waitUntilEmpty();
    EXPECT_EQ(done.load(), 1);
    for (int i = 0; i < 10; ++i) {
      queue.async([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++done;
      });
    }
    queue.async([] { throw std::runtime_error("a failing task does not stop the queue"); });
    queue.async([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 12);
}

TEST(SerialQueue, StopRunsWhatIsQueuedThenRefusesMore) {
  SerialQueue queue("stop");
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(queue.async([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      ++done;
    }));
  }
  // A throwing task given to sync reports back instead of leaving its caller waiting.
  EXPECT_TRUE(queue.sync([] { throw std::runtime_error("fails inside sync"); }));
  queue.stop();
  EXPECT_EQ(done.load(), 5);
  EXPECT_TRUE(queue.isStopped());
  EXPECT_FALSE(queue.async([&] { ++done; }));
  EXPECT_FALSE(queue.sync([&] { ++done; }));
  queue.waitUntilEmpty();
  queue.stop();  // a second stop is harmless
  EXPECT_EQ(done.load(), 5);
}

TEST(MainQueue, RunsWorkOnTheMainThreadInOrderAndAfterTheDelay) {
  int argc = 1;
  char name[] = "queues_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_TRUE(isMainThread());

  std::vector<int> order;
  std::atomic<bool> offMain{false};
  std::thread worker([&] {
    offMain = !isMainThread();
    for (int i = 0; i < 5; ++i) {
      dispatchToMain([&, i] {
        EXPECT_EQ(QThread::currentThread(), app.thread());
        order.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_TRUE(offMain.load());

  // The delay counts from the call, not from when the main thread gets round
  // to the work. The main thread is kept busy for a while; a plain piece of
  // work handed over first marks the moment it is free again. Work that came
  // due meanwhile runs as soon as the main thread is free, not its whole delay
  // after that moment. Work due later runs no earlier than its delay, and
  // before a timer of the same delay started at that moment: timers run in
  // the order they come due, however late a busy machine lets them run.
  QElapsedTimer clock;
  clock.start();
  constexpr int kBusy = 1000, kOverdue = 800, kDueLater = 1500;
  qint64 mainFreeAt = -1, overdueAt = -1, dueLaterAt = -1;
  std::vector<std::string> ran;
  const auto runAfterBoth = [&](const char* what) {
    ran.push_back(what);
    if (ran.size() == 2) app.quit();
  };
  std::thread later([&] {
    dispatchToMain([&] {
      mainFreeAt = clock.elapsed();
      QTimer::singleShot(kDueLater, Qt::PreciseTimer, &app, [&] { runAfterBoth("timer started when free"); });
    });
    dispatchToMainAfter(kOverdue, [&] { overdueAt = clock.elapsed(); });
    dispatchToMainAfter(kDueLater, [&] {
      dueLaterAt = clock.elapsed();
      runAfterBoth("work due later");
    });
  });
  later.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(kBusy));
  QTimer::singleShot(20000, &app, &QCoreApplication::quit);
  app.exec();

  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_GE(mainFreeAt, kBusy);
  ASSERT_GE(overdueAt, 0) << "the overdue work never ran";
  EXPECT_LT(overdueAt, mainFreeAt + kOverdue) << "the delay was counted from when the main thread was free";
  EXPECT_GE(dueLaterAt, kDueLater);
  EXPECT_EQ(ran, (std::vector<std::string>{"work due later", "timer started when free"}))
      << "the delay was counted from when the main thread was free";
}

TEST(GlobalQueues, DelayedWorkRunsOnThePoolsNoEarlierThanItsDelay) {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::pair<int, std::chrono::steady_clock::duration>> ran;
  std::vector<std::thread::id> threads;
  auto start = std::chrono::steady_clock::now();
  auto record = [&](int delay) {
    return [&, delay] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.emplace_back(delay, std::chrono::steady_clock::now() - start);
      threads.push_back(std::this_thread::get_id());
      done.notify_all();
    };
  };
  dispatchGlobalAfter(GlobalQueue::Utility, 120, record(120));
  dispatchGlobalAfter(GlobalQueue::Utility, 40, record(40));
  dispatchGlobalAfter(GlobalQueue::UserInitiated, 80, record(80));
  dispatchGlobal(GlobalQueue::UserInitiated, record(0));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return ran.size() == 4; }));
  }
  for (const auto& [delay, at] : ran) EXPECT_GE(at, std::chrono::milliseconds(delay)) << delay;
  for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(globalQueuePool(GlobalQueue::Utility).threadPriority(), QThread::LowPriority);
}

}  // namespace queues_test
