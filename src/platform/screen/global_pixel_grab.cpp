/*
 * Turns a rectangle of Qt's desktop into pixels in two steps: the shared grabber maps it to global
 * pixels on the calling thread, then the pixels are read, either in place or on one serial worker.
 * Image and error travel in the same struct, so a callback has one path for success and failure.
 * The asynchronous forms answer through the main queue or a timer bound to the application object.
 */
#include "platform/screen/global_pixel_grab.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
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

GlobalPixelGrab failed(ScreenGrabErrorCode code, const QString& message) {
  GlobalPixelGrab grab;
  grab.error.code = int(code);
  grab.error.message = message;
  return grab;
}

GlobalPixelGrab offEveryScreen() {
  return failed(ScreenGrabErrorCode::EmptyRect, QStringLiteral("no screen holds the rectangle"));
}

}  // namespace

std::optional<QRect> globalPixelRectFor(const QRectF& globalRect) {
  return sharedScreenGrabber().globalPixelRectFor(globalRect);
}

GlobalPixelGrab grabGlobalPixels(const QRect& globalPixelRect) {
  GlobalPixelGrab grab;
  grab.image = sharedScreenGrabber().grabGlobalPixels(globalPixelRect, &grab.error);
  return grab;
}

GlobalPixelGrab grabGlobalRect(const QRectF& globalRect) {
  const std::optional<QRect> pixels = globalPixelRectFor(globalRect);
  return pixels ? grabGlobalPixels(*pixels) : offEveryScreen();
}

void grabGlobalRectAsync(const QRectF& globalRect, std::function<void(GlobalPixelGrab)> done) {
  // The worker's block and both fallback answers need the callback, so they share one copy instead
  // of moving it into whichever is built first.
  auto shared = std::make_shared<std::function<void(GlobalPixelGrab)>>(std::move(done));
  const std::optional<QRect> pixels = globalPixelRectFor(globalRect);
  if (!pixels) {
    dispatchToMain([shared] { (*shared)(offEveryScreen()); });
    return;
  }
  const bool queued = grabQueue().async([pixels = *pixels, shared] {
    // Held by pointer so that the lambda stays copyable, and so the result can be moved out of it
    // although the lambda is not mutable.
    auto grab = std::make_shared<GlobalPixelGrab>(grabGlobalPixels(pixels));
    dispatchToMain([shared, grab] { (*shared)(std::move(*grab)); });
  });
  // When the queue does not take the block, the caller is answered from here instead of waiting
  // for a callback that would not come.
  if (!queued) {
    dispatchToMain([shared] {
      (*shared)(failed(ScreenGrabErrorCode::NoDisplay, QStringLiteral("the screen-grab queue has stopped")));
    });
  }
}

void grabBelowWindowAsync(QWindow* window, const QRectF& globalRect, int settleMilliseconds,
                          std::function<void(GlobalPixelGrab)> done) {
  std::shared_ptr<ConcealedWindow> concealed = sharedScreenGrabber().concealWindow(window);
  if (!concealed) {
    dispatchToMain([done = std::move(done)] {
      done(failed(ScreenGrabErrorCode::ServerError, QStringLiteral("the window could not be cut out of the screen")));
    });
    return;
  }
  // A negative delay becomes 0, which still goes through the event loop. The lambda owns the
  // handle, so the window stays concealed until the timer fires.
  QTimer::singleShot(std::max(settleMilliseconds, 0), QCoreApplication::instance(),
                     [concealed, globalRect, done = std::move(done)]() mutable {
                       GlobalPixelGrab grab = grabGlobalRect(globalRect);
                       // Dropped after the pixels are read and before the callback, so the window
                       // is already being put back when the caller handles the result.
                       concealed.reset();
                       done(std::move(grab));
                     });
}

}  // namespace vex::platform
