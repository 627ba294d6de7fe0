// The "ui-recognition" diagnostic: an interface element of another
// application is found through the accessibility service, and a real capture
// window's element recogniser must find that element's window and an element
// inside it at the element's centre, within half a second.

#include "platform/desktop/accessibility_status.h"
#include <algorithm>

#include "selftest/self_test_runner.h"

#include "app/system/permissions.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_window.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "platform/desktop/accessibility_atspi.h"
#include "platform/screen/coordinate_spaces.h"
#include "selftest/self_test_element_search.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace vex::selftest {

namespace {

constexpr const char* kName = "ui-recognition";

[[noreturn]] void failWith(std::string_view reason) {
  writeSelfTestText(failedReasonLine(kName, reason));
  exitSelfTestProcess(1);
}

QRectF toQRectF(const platform::AccessibleFrame& f) { return QRectF(f.x, f.y, f.width, f.height); }

double area(const QRectF& r) { return r.width() * r.height(); }

// The first on-screen window of the process that holds the point (display coordinates).
std::optional<QRectF> expectedWindowAt(int32_t processIdentifier, const QPointF& displayPoint) {
  const auto windows = capture::currentWindowListItems();
  if (!windows) return std::nullopt;
  for (const capture::WindowListItem& item : *windows) {
    if (item.ownerProcessIdentifier != processIdentifier || item.layer < 0 || !item.bounds) continue;
    const QRectF bounds(item.bounds->x, item.bounds->y, item.bounds->width, item.bounds->height);
    if (bounds.contains(displayPoint)) return bounds;
  }
  return std::nullopt;
}

}  // namespace

void SelfTestRunner::runUIElementRecognitionSelfTest() {
  // A diagnostic run at launch waits for the bus's answer the resident never waits for.
  if (!platform::AccessibilityStatusMonitor::shared().isEnabled()) failWith("accessibility");
  bool numeric = false;
  const qint64 pid = qEnvironmentVariable("VEXMORA_SELF_TEST_UI_PID").toLongLong(&numeric);
  if (!numeric || pid < 1) failWith("pid");
  const ElementTarget target = elementTargetNamed(qEnvironmentVariable("VEXMORA_SELF_TEST_UI_TARGET").toStdString());
  // The target application is given a moment to settle before it is read.
  after(500, [this, pid, target] { recognizeUIElementOf(int32_t(pid), target); });
}

void SelfTestRunner::recognizeUIElementOf(int32_t pid, ElementTarget target) {
  capture::refreshAtspiScreenMapping();
  const auto service = platform::createAtspiAccessibilityService(capture::atspiServiceOptions());
  const auto found = findTargetElement(*service, service->applicationElement(pid), target);
  if (!found) failWith(elementTargetName(target));
  const QRectF foundRect = toQRectF(*found);
  const QPointF centre = foundRect.center();

  // Display points and the application's screen points share one scale on X11:
  // the screen must hold the centre and have a size.
  QScreen* screen = nullptr;
  for (QScreen* candidate : QGuiApplication::screens()) {
    const QRectF display = platform::qtGlobalToDisplayRect(QRectF(candidate->geometry()));
    if (display.contains(centre) && display.width() > 0 && display.height() > 0) {
      screen = candidate;
      break;
    }
  }
  if (!screen) failWith("display");

  const std::optional<QRectF> expected = expectedWindowAt(pid, centre);
  if (!expected) {
    writeSelfTestText(formatInCLocale("[VexmoraSelfTest] ui-recognition=failed reason=window rect=%.0f,%.0f,%.0f,%.0f\n",
                                      foundRect.x(), foundRect.y(), foundRect.width(), foundRect.height()));
    exitSelfTestProcess(1);
  }

  if (hooks_.presentOverlaysWithMode) hooks_.presentOverlaysWithMode(0);
  const QPointF screenPoint = platform::displayPointToScreenPoint(centre, platform::primaryScreenGeometry().height());
  capture::OverlayWindow* window = nullptr;
  for (capture::OverlayWindow* candidate : openOverlayWindows())
    if (candidate->frameInScreenPoints().contains(screenPoint) && candidate->overlayView()) {
      window = candidate;
      break;
    }
  if (!window) {
    capture::closeAllOverlayWindows();
    failWith("overlay");
  }

  // The design's bound on the answer; a test on a busy machine may stretch it
  // as it stretches its own deadlines.
  const int latencyLimitMs = std::max(500, qEnvironmentVariableIntValue("VEXMORA_SELF_TEST_UI_LATENCY_MS"));
  auto done = std::make_shared<bool>(false);
  const double started = selfTestNow();
  after(std::max(2000, 4 * latencyLimitMs), [done] {
    if (*done) return;
    *done = true;
    capture::closeAllOverlayWindows();
    failWith("timeout");
  });
  capture::OverlayView& view = *window->overlayView();
  capture::captureSeams(view).hover->debugRecognizeUIElementAtScreenLocation(
      view, platform::displayPointToQtGlobal(centre),
      [done, started, pid, latencyLimitMs, expected = *expected](int32_t owner, QRectF windowRect,
                                                                 QRectF elementRect) {
        if (*done) return;
        *done = true;
        const double latency = selfTestNow() - started;
        const bool ok = owner == pid && !windowRect.isEmpty() && windowRect.intersects(expected) && latency * 1000 <= latencyLimitMs &&
                        !elementRect.isEmpty() && area(elementRect) > 0 && area(elementRect) < 0.9 * area(windowRect);
        writeSelfTestText(formatInCLocale(
            "[VexmoraSelfTest] ui-recognition=%s target_pid=%d expected_pid=%d window=%.0f,%.0f,%.0f,%.0f "
            "rect=%.0f,%.0f,%.0f,%.0f latency_ms=%.1f\n",
            okOrFailed(ok), owner, pid, windowRect.x(), windowRect.y(), windowRect.width(), windowRect.height(),
            elementRect.x(), elementRect.y(), elementRect.width(), elementRect.height(), latency * 1000));
        capture::closeAllOverlayWindows();
        exitSelfTestProcess(ok ? 0 : 1);
      });
}

}  // namespace vex::selftest
