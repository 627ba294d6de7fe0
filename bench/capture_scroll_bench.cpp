// Scrolling capture: the main thread's work for one automatic step at
// 1920 x 1080, as the capture loop does it every 0.18 s: wheel notches posted
// through XTest, the region grabbed from the root window, and the frame
// appended to the stitcher through the capture view. A window of this program
// shows a long document and scrolls it by the notches (a real X client).
//
//   scripts/with-display build/capture_scroll_bench   (with a 1920x1080 screen)
//
// Prints the median and the slowest step, each against the 180 ms cadence.

#include "capture/grab/screen_capture.h"
#include "capture/live/scroll_capture.h"
#include "capture/live/scroll_capture_rules.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "e2e/scrolling_document_window.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/input/synthetic_wheel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vex;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect full = screen->geometry();
  if (full.width() < 1920 || full.height() < 1080) {
    std::fprintf(stderr, "capture_scroll_bench: needs a screen of at least 1920x1080 (have %dx%d)\n", full.width(),
                 full.height());
    return 1;
  }
  const QRect region(0, 0, 1920, 1080);
  test::ScrollingDocumentWindow document(region, 30000, 20);
  QElapsedTimer wait;
  wait.start();
  while (!document.shown() && wait.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!document.shown()) return 1;

  QImage snapshot(full.size(), QImage::Format_ARGB32_Premultiplied);
  snapshot.fill(Qt::gray);
  capture::OverlayWindow* window =
      capture::OverlayWindow::create(screen, capture::kModeLong, capture::OverlayCollaborators{}, snapshot);
  if (!window) return 1;
  capture::OverlayView* view = window->overlayView();
  const QRectF screenRegion = platform::qtGlobalToScreenRect(QRectF(region));
  auto wheel = platform::displayBackend().createSyntheticWheel();
  capture::WheelNotchPlanner planner(region.height());

  std::vector<double> steps;
  int64_t rowsBefore = 0, lastNotches = 0;
  for (int i = 0; i < 40; ++i) {
    // The document answers the notches of the previous step meanwhile, as between timer ticks.
    const int target = std::min(document.maximumOffset(), document.offset() + int(lastNotches) * 20);
    QElapsedTimer settle;
    settle.start();
    while (document.offset() < target && settle.elapsed() < 2000) QCoreApplication::processEvents();

    QElapsedTimer step;
    step.start();
    const QImage frame = capture::captureScreenRect(screenRegion);
    const capture::StitchStatus s = capture::appendLongImageFrame(*view, frame);
    if (s == capture::StitchStatus::Appended && lastNotches > 0 && view->resources().stitcher)
      planner.recordShift(lastNotches, capture::stitcherRowCount(*view->resources().stitcher) - rowsBefore);
    rowsBefore = view->resources().stitcher ? capture::stitcherRowCount(*view->resources().stitcher) : 0;
    lastNotches = planner.nextNotches();
    wheel->postNotches(region.center().x(), region.center().y(), platform::WheelDirection::Down, int(lastNotches));
    steps.push_back(step.nsecsElapsed() / 1e6);
    if (s == capture::StitchStatus::LimitReached) break;
  }
  std::sort(steps.begin(), steps.end());
  const double median = steps[steps.size() / 2];
  std::printf("automatic step at 1920x1080 (grab + stitch + notches), %zu steps: median %.1f ms, slowest %.1f ms; "
              "cadence 180 ms\n",
              steps.size(), median, steps.back());
  capture::closeAllOverlayWindows();
  return median < capture::kLongCaptureFrameIntervalMs ? 0 : 2;
}
