/*
 * Chooses the grabber on each call: the override when one is set, otherwise the display backend's.
 * The pointer is atomic, so it can be read while another thread swaps it.
 */
#include "platform/screen/screen_grab.h"

#include <atomic>

#include "platform/backend/display_backend.h"

namespace vex::platform {

namespace {
std::atomic<ScreenGrabber*> grabberInUse{nullptr};
}  // namespace

ScreenGrabber& sharedScreenGrabber() {
  if (ScreenGrabber* chosen = grabberInUse.load()) return *chosen;
  return displayBackend().screenGrabber();
}

void useScreenGrabber(ScreenGrabber* grabber) { grabberInUse.store(grabber); }

// Goes straight to the backend, even while an override is in use.
void releaseSharedGrabberIdleMemory() { displayBackend().releaseScreenGrabberIdleMemory(); }

}  // namespace vex::platform
