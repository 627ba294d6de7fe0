// The "pin" diagnostic: a selection of a real capture window is pinned, and
// hiding the current pin group gives the pinned image memory back.

#include "selftest/self_test_runner.h"

#include "capture/grab/screen_capture.h"
#include "capture/overlay/overlay_window.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "selftest/self_test_files.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace vex::selftest {

namespace {

uint64_t pinnedImageBytesForSelfTest() { return pins::PinStore::shared().totalPinnedBytes; }

// Pins the rectangle (window coordinates, origin at the window's bottom left)
// of the capture window's frozen picture, or of the live screen without one,
// and closes the capture.
bool createPinnedImageForRect(capture::OverlayWindow* window, const QRectF& rect) {
  if (!window) return false;
  window->state().setSelectedRect(rect);
  const QRectF screenRect = rect.translated(window->frameInScreenPoints().topLeft());
  QImage image = window->copyFrozenImageForScreenRect(screenRect);
  if (image.isNull()) image = capture::captureScreenRect(screenRect);
  if (image.isNull()) return false;
  pins::PinWindow* pin = pins::PinWindow::initWithImage(
      image, pins::PinRect{screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height()});
  image = QImage();
  if (!pin) return false;
  capture::closeAllOverlayWindows();
  pin->raise();
  pin->activateWindow();
  return true;
}

}  // namespace

void SelfTestRunner::runPinSelfTest() {
  // The pin groups of this run go to a folder of their own, never the user's.
  const QString folder = makePrivateSelfTestFolder(QStringLiteral("vexmora-pin-selftest-"));
  if (!folder.isEmpty()) qputenv("VEXMORA_PIN_GROUP_DIRECTORY", QFile::encodeName(folder));

  capture::OverlayWindow* window = nullptr;
  if (hooks_.presentOverlaysWithMode && hooks_.presentOverlaysWithMode(0)) {
    QScreen* main = QGuiApplication::primaryScreen();
    for (capture::OverlayWindow* candidate : openOverlayWindows())
      if (!window || candidate->targetScreen() == main) window = candidate;
  }
  const bool created = !folder.isEmpty() && createPinnedImageForRect(window, QRectF(80, 80, 240, 160));
  const uint64_t bytes = pinnedImageBytesForSelfTest();
  auto& store = pins::PinStore::shared();
  const bool hidden = store.toggleCurrentPinGroupVisibility() && pinnedImageBytesForSelfTest() == 0;
  const bool shown = store.toggleCurrentPinGroupVisibility() && pinnedImageBytesForSelfTest() > 0;
  const bool ok = created && bytes > 0 && hidden && shown;
  logSelfTestLine(formatInCLocale("[VexmoraSelfTest] pin=%s", okOrFailed(ok)));
  after(500, [this] { terminate(); });
}

}  // namespace vex::selftest
