// The memory diagnostics: a capture opened and cancelled ("cancel",
// "whiteboard-memory", "perf") and the tray menu opened and closed
// ("tray-memory"), each watching the footprint come back down.

#include "selftest/self_test_runner.h"

#include "capture/grab/screen_capture.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/backend/display_backend.h"
#include "platform/base/process_memory.h"
#include "selftest/self_test_files.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_verdicts.h"
#include "selftest/self_test_whiteboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace vex::selftest {

namespace {

// The returned view points into storage, which must outlive it. A variable that is set but empty
// gives an empty view, an unset one gives nothing.
std::optional<std::string_view> environmentValue(const char* name, std::string& storage) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  storage = qEnvironmentVariable(name).toStdString();
  return std::string_view(storage);
}

// The local string lives until the number has been worked out, so the view into it never dangles.
double environmentSeconds(const char* name, double fallback) {
  std::string storage;
  return positiveSecondsOr(environmentValue(name, storage), fallback);
}

// The window server's picture of a rectangle of the main display, given with
// its origin at the display's top left.
bool writeScreenRectPng(const QString& path, const QRectF& topLeftRect) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  // Capture rectangles are global points with y up from the main display's bottom.
  const double height = screen->geometry().height();
  // Flips the y axis: on a display 1080 high, a rectangle from y 560 to 1040 gets the origin y
  // 1080 - 1040 = 40.
  const QRectF rect(topLeftRect.x(), height - topLeftRect.bottom(), topLeftRect.width(), topLeftRect.height());
  return writePngExclusively(path, capture::captureScreenRect(rect));
}

}  // namespace

// The hook may still list windows whose capture is closed; they are left out, so the size of the
// result is the count of overlays left. Without the hook the list is empty.
std::vector<capture::OverlayWindow*> SelfTestRunner::openOverlayWindows() const {
  std::vector<capture::OverlayWindow*> open;
  if (!hooks_.overlayWindows) return open;
  for (capture::OverlayWindow* window : hooks_.overlayWindows())
    if (window && !window->captureClosed()) open.push_back(window);
  return open;
}

// One pass opens the overlays, waits, reads the footprint, closes them and hands over to
// pollCancelSelfTest, which may start a second pass.
void SelfTestRunner::runCancelSelfTest() {
  const uint64_t now = platform::memoryFootprintBytes();
  // Only the first non-zero reading is kept, so a second pass is still measured against the cold
  // figure.
  if (state_.cancelColdBaseline == 0 && now != 0) state_.cancelColdBaseline = now;
  const uint64_t baseline = state_.cancelColdBaseline;

  const bool whiteboard = state_.whiteboardMemoryActive;
  if (hooks_.presentOverlaysWithMode) hooks_.presentOverlaysWithMode(whiteboard ? 6 : 0);
  const std::vector<capture::OverlayWindow*> windows = openOverlayWindows();
  if (whiteboard && !windows.empty()) {
    capture::OverlayWindow& first = *windows.front();
    const QRectF bounds = first.overlayView() ? first.overlayView()->viewBounds() : QRectF();
    // Takes 18 percent off each side, leaving the middle 64 percent: a view 1000 wide is used from
    // 180 to 820. A window without a view gives an empty rectangle.
    const double dx = bounds.width() * 0.18, dy = bounds.height() * 0.18;
    state_.whiteboardMemoryConfigured = debugConfigureWhiteboardForRect(first, bounds.adjusted(dx, dy, -dx, -dy));
  } else if (!windows.empty()) {
    windows.front()->state().setSelectedRect(QRectF(120, 120, 480, 320));
  }
  // repaint draws at once instead of queueing, so the selection is painted before the delay
  // starts.
  for (capture::OverlayWindow* window : windows) {
    window->refreshSelectionDisplay();
    window->repaint();
  }

  const double openDelay = environmentSeconds("VEXMORA_SELF_TEST_OPEN_DELAY", 2);
  // The windows are asked for again inside the timer, because those listed before the delay may
  // have closed meanwhile.
  after(static_cast<int>(std::lround(openDelay * 1000)), [this, baseline] {
    const uint64_t open = platform::memoryFootprintBytes();
    for (capture::OverlayWindow* window : openOverlayWindows()) {
      // X11 without a compositor tells nothing about occlusion: a shown window counts as not occluded.
      logSelfTestLine(overlayLine(window->isVisible(), false, platform::displayBackend().windowNumber(window->windowHandle())));
    }
    const QString dumpPath = qEnvironmentVariable("VEXMORA_SELF_TEST_DUMP");
    if (!dumpPath.isEmpty()) {
      QScreen* screen = QGuiApplication::primaryScreen();
      const double height = screen ? screen->geometry().height() : 0;
      // The area is 640 by 480, 40 points in from the left and bottom edges: at height 1080 it
      // runs from y 560 to 1040.
      const bool written = writeScreenRectPng(dumpPath, QRectF(40, height - 520, 640, 480));
      logSelfTestLine(dumpLine(written, dumpPath.toStdString()));
    }
    // The loop walks a separate list of pointers, so closing a window can't disturb the iteration.
    for (capture::OverlayWindow* window : openOverlayWindows()) window->closeCapture();
    // Starts the clock for both the 4 second warm-up rule and the settle time, and is set anew by
    // a second pass.
    state_.perfCloseTime = selfTestNow();
    const double maxWait = environmentSeconds("VEXMORA_SELF_TEST_MAX_WAIT", 45);
    pollCancelSelfTest(baseline, open, selfTestNow() + maxWait);
  });
}

// Each call takes a fresh footprint and ends in one of three ways: it repeats the whole test once,
// polls again later, or reports and terminates.
void SelfTestRunner::pollCancelSelfTest(uint64_t baselineBytes, uint64_t openBytes, double deadline) {
  const bool whiteboard = state_.whiteboardMemoryActive;
  CancelFigures figures;
  figures.baselineBytes = baselineBytes;
  figures.openBytes = openBytes;
  figures.finalBytes = platform::memoryFootprintBytes();
  // Only the whiteboard test has a setup that can fail; the others count as configured.
  figures.configured = whiteboard ? state_.whiteboardMemoryConfigured : true;
  figures.overlaysLeft = openOverlayWindows().size();
  const bool ok = cancelPasses(figures);
  if (!ok) {
    const double now = selfTestNow();
    // The repeat needs all overlays gone and at least 4 seconds since closing. The flag is set
    // before the new pass starts, so there is at most one repeat, which gets its own open figure
    // and deadline.
    if (!state_.cancelWarmupComplete && figures.overlaysLeft == 0 && now - state_.perfCloseTime >= 4) {
      // The first pass warmed caches up; measure again against the cold baseline.
      state_.cancelWarmupComplete = true;
      runCancelSelfTest();
      return;
    }
    // Polls every 2 seconds. Once the deadline has passed, a failing result falls through and is
    // reported as it stands.
    if (deadline > now) {
      after(2000, [this, baselineBytes, openBytes, deadline] { pollCancelSelfTest(baselineBytes, openBytes, deadline); });
      return;
    }
  }
  logSelfTestLine(cancelLine(ok, baselineBytes, openBytes, figures.finalBytes, figures.overlaysLeft));
  if (whiteboard) {
    writeSelfTestText(whiteboardMemoryLine(ok, figures.configured, baselineBytes, openBytes, figures.finalBytes));
  }
  if (state_.perfActive) {
    PerfFigures perf;
    perf.coldStartMs = state_.perfStartupMilliseconds;
    perf.baselineBytes = baselineBytes;
    perf.openBytes = openBytes;
    perf.finalBytes = figures.finalBytes;
    // Counts from the last close to the poll that ended the test, so it can exceed the real
    // settling time by about one 2 second interval.
    perf.settleMs = elapsedMilliseconds(state_.perfCloseTime, selfTestNow());
    perf.ok = ok;
    writeSelfTestText(perfLines(perf));
  }
  terminate();
}

// Takes three readings: before opening, 500 ms after opening, and 3 seconds after closing. The
// nested timers leave the event loop free to do the drawing and releasing in between.
void SelfTestRunner::runTrayMemorySelfTest() {
  const uint64_t base = platform::memoryFootprintBytes();
  if (hooks_.trayMenuWillOpen) hooks_.trayMenuWillOpen();
  // What opening the menu prepares is drawn and handed to the server now.
  QCoreApplication::sendPostedEvents();
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) widget->update();
  // update only schedules a paint; sync processes the pending events and synchronises with the
  // window system, so the open reading includes that drawing.
  QGuiApplication::sync();
  after(500, [this, base] {
    const uint64_t open = platform::memoryFootprintBytes();
    if (hooks_.trayMenuDidClose) hooks_.trayMenuDidClose();
    after(3000, [this, base, open] {
      TrayMemoryFigures figures{base, open, platform::memoryFootprintBytes()};
      // A missing tray cannot be measured: it counts as a failed run.
      const bool ok = hooks_.trayMenuWillOpen && hooks_.trayMenuDidClose && trayMemoryPasses(figures);
      writeSelfTestText(trayMemoryLine(ok, figures.baseBytes, figures.openBytes, figures.finalBytes));
      terminate();
    });
  });
}

}  // namespace vex::selftest
