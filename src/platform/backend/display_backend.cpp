#include "platform/backend/display_backend.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/backend/display_session.h"
#include "platform/x11/x11_display_backend.h"

namespace vex::platform {

namespace {

// No display server at all (unit tests on the offscreen plugin): windows
// exist, nothing beyond them does.
class HeadlessBackend final : public DisplayBackend {
 public:
  const char* name() const override { return "headless"; }
  DisplayCapabilities capabilities() const override { return {}; }
  Qt::WindowFlags unmanagedWindowFlags() const override {
    return Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  }
};

std::unique_ptr<DisplayBackend> makeBackend() {
  // Our X11 code needs the toolkit on X11 too; on a Wayland desktop that
  // is XWayland, unless the user chose a plugin.
  if (isWaylandSession(currentSessionEnvironment()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) return makeX11DisplayBackend();
  return std::make_unique<HeadlessBackend>();
}

std::unique_ptr<DisplayBackend>& chosenBackend() {
  static std::unique_ptr<DisplayBackend> backend;
  return backend;
}

std::atomic<const DisplayBackend*> currentBackend{nullptr};

}  // namespace

const DisplayBackend& chooseDisplayBackend() {
  static std::once_flag once;
  std::call_once(once, [] {
    chosenBackend() = makeBackend();
    currentBackend.store(chosenBackend().get());
  });
  return *currentBackend.load();
}

const DisplayBackend& displayBackend() { return chooseDisplayBackend(); }

std::unique_ptr<DisplayBackend> replaceDisplayBackend(std::unique_ptr<DisplayBackend> backend) {
  chooseDisplayBackend();
  currentBackend.store(backend.get());
  std::swap(chosenBackend(), backend);
  return backend;
}

}  // namespace vex::platform
