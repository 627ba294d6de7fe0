#include "platform/base/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vex::platform {

bool lowerThisThreadPriority() {
  // On Linux a niceness set for a thread id holds for that thread only.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, thread, 5) == 0;
}

}  // namespace vex::platform
