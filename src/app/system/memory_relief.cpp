#include "app/system/memory_relief.h"

#include "platform/base/global_queues.h"
#include "platform/base/main_queue.h"
#include "platform/base/process_memory.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <cmath>

namespace vex::app {
namespace {

std::atomic<uint64_t> gPasses{0};
std::atomic<double> gDelayScale{1.0};

}  // namespace

void scheduleMallocPressureRelief(double delaySeconds) {
  double scaled = std::max(0.0, delaySeconds) * gDelayScale.load();
  int milliseconds = int(std::lround(scaled * 1000.0));
  vex::platform::dispatchGlobalAfter(vex::platform::GlobalQueue::Utility, std::max(milliseconds, 1), [] {
    vex::platform::releaseFreeHeapMemory();
    gPasses.fetch_add(1);
  });
}

namespace {

void schedulePasses() {
  scheduleMallocPressureRelief(0.75);
  scheduleMallocPressureRelief(2.5);
  scheduleMallocPressureRelief(6.0);
}

}  // namespace

void scheduleMemoryRelief() {
  // Windows closed just now are usually deleted through deleteLater; run those
  // deletions on the main loop's next turn (never at once: the caller may be
  // a method of an object that has just scheduled its own deletion), and
  // count the passes from there: a pass timed from the call could run before
  // a busy main loop got to the deletions and find their images still alive.
  if (QCoreApplication::instance()) {
    vex::platform::dispatchToMain([] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      schedulePasses();
    });
    return;
  }
  schedulePasses();
}

uint64_t memoryReliefPassCount() { return gPasses.load(); }

void setMemoryReliefDelayScaleForTesting(double scale) { gDelayScale.store(scale > 0 ? scale : 1.0); }

uint64_t currentMemoryFootprint() { return vex::platform::memoryFootprintBytes(); }

}  // namespace vex::app
