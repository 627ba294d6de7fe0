#include "platform/screen/global_pixel_grab.h"

#include <memory>

#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"

namespace vex::platform {

namespace {

// One worker for every asynchronous grab: grabs share the display
// connection, so running them one after another costs nothing.
SerialQueue& grabQueue() {
  static auto* queue = new SerialQueue("com.vexmora.Vexmora.screen-grab");
  return *queue;
}

}  // namespace

GlobalPixelGrab grabGlobalPixels(const QRect& globalPixelRect) {
  GlobalPixelGrab grab;
  const RootPixelRect pixels{globalPixelRect.x(), globalPixelRect.y(), globalPixelRect.width(),
                             globalPixelRect.height()};
  grab.image = sharedScreenGrabber().grabRootRect(pixels, &grab.error);
  return grab;
}

void grabGlobalPixelsAsync(const QRect& globalPixelRect, std::function<void(GlobalPixelGrab)> done) {
  auto shared = std::make_shared<std::function<void(GlobalPixelGrab)>>(std::move(done));
  const bool queued = grabQueue().async([globalPixelRect, shared] {
    auto grab = std::make_shared<GlobalPixelGrab>(grabGlobalPixels(globalPixelRect));
    dispatchToMain([shared, grab] { (*shared)(std::move(*grab)); });
  });
  if (!queued) {
    GlobalPixelGrab refused;
    refused.error.code = int(ScreenGrabErrorCode::NoDisplay);
    refused.error.message = QStringLiteral("the screen-grab queue has stopped");
    dispatchToMain([shared, refused] { (*shared)(refused); });
  }
}

}  // namespace vex::platform
