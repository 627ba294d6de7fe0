#include "platform/screen/screen_grab.h"

#include <atomic>

#include "platform/x11/screen_grab_x11.h"

#include <mutex>

namespace vex::platform {

std::optional<QImage> NullScreenGrabber::grabRootRect(const RootPixelRect&, ScreenGrabError* error) {
  if (error) {
    error->domain = QString::fromLatin1(kScreenGrabErrorDomain);
    error->code = int(ScreenGrabErrorCode::NoDisplay);
    error->message = QStringLiteral("no X display to grab from");
  }
  return std::nullopt;
}

namespace {
std::atomic<ScreenGrabber*> sharedGrabberMade{nullptr};
}  // namespace

ScreenGrabber& sharedScreenGrabber() {
  static std::once_flag once;
  static std::unique_ptr<ScreenGrabber> grabber;
  std::call_once(once, [] {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) grabber = createX11ScreenGrabber();
    if (!grabber) grabber = std::make_unique<NullScreenGrabber>();
    sharedGrabberMade.store(grabber.get());
  });
  return *grabber;
}

void releaseSharedGrabberIdleMemory() {
  if (ScreenGrabber* grabber = sharedGrabberMade.load()) grabber->releaseIdleMemory();
}

}  // namespace vex::platform
