#include "capture/live/scroll_capture.h"

#include "app/text/localized_text.h"
#include "capture/live/scroll_capture_rules.h"
#include "capture/live/scroll_capture_session.h"
#include "capture/live/scroll_capture_target.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "platform/base/system_log.h"
#include "platform/input/key_watch.h"
#include "platform/input/synthetic_wheel.h"
#include "platform/screen/recorded_region.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <string>
#include <utility>

namespace vex::capture {

namespace {

void showTooLargeAlert() {
  auto alert = makeOverlayAlert(app::localizedText(QStringLiteral("选区过大")),
                                app::localizedText(QStringLiteral("低内存保护已阻止长截图，请缩小选区后重试。")),
                                {app::localizedText(QStringLiteral("好"))});
  runOverlayAlert(alert.get());
}

double backingScaleOf(const OverlayWindow* window) {
  double scale = window ? window->devicePixelRatioF() : 0;
  if (!(scale > 0) && qApp) scale = qApp->devicePixelRatio();
  return scale > 0 ? scale : 1;
}

}  // namespace


void startLongCapture(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (!window || live.longCaptureActive || live.gifCaptureActive) return;
  const QRectF region = view.selectedRectInScreenCoordinates();
  const double scale = backingScaleOf(window);
  const auto pixels = longCaptureRegionPixels(region.width(), region.height(), scale);
  if (!pixels) {
    showTooLargeAlert();
    return;
  }

  LongCaptureSession& session = LongCaptureSession::ensure(view);
  session.timer_.stop();
  session.finishing = false;
  auto& r = view.resources();
  r.stitcher.reset();
  std::vector<uint8_t>().swap(r.longFrameBuffer);
  std::vector<uint8_t>().swap(r.longTransposedBuffer);
  live.longCaptureStableScrolls = 0;
  live.longCaptureFailures = 0;
  live.longScrollPendingComparison = false;
  live.liveCaptureRect = region;
  session.loop = {};
  session.lastNotches = 0;
  ++session.generation;
  session.grabInFlight = false;
  session.lastFrame = QImage();
  session.unmatchedFrame = QImage();
  session.expectedShift = {};
  session.scrollShift = {};
  session.heldNotches = 0;
  session.endedUnsure = false;
  session.notchesSent = 0;
  session.notchesSeen = session.notchesAtGrab = session.notchesJoined = 0;
  session.planner = WheelNotchPlanner(live.longScrollHorizontal ? pixels->width : pixels->height);

  const LongCaptureTarget target = longCaptureTargetForRegion(region);
  session.targetRootPixel = target.rootPixel;
  session.guardRegion = {target.rootRegion.x(), target.rootRegion.y(), target.rootRegion.width(),
                         target.rootRegion.height(), live.longScrollHorizontal};
  if (target.processIdentifier < 1) {
    logLongCapture("长截图未识别到选区中心下方的目标窗口");
  } else if (!longCaptureWheel().activateWindow(target.window)) {
    // The keys of a paged list go to the target from now on.
    logLongCapture("长截图目标应用激活失败 pid=" + std::to_string(target.processIdentifier));
  }

  const LongCaptureSubMode mode = longCaptureSubMode(live);
  if (mode == LongCaptureSubMode::Automatic && !longCaptureWheel().warpPointer(target.rootPixel.x(), target.rootPixel.y()))
    logLongCapture("长截图鼠标定位失败 error=1");

  live.longCaptureActive = true;
  const OverlayCollaborators seams = captureSeams(view);
  if (mode == LongCaptureSubMode::Automatic) {
    seams.toolbar->dismissToolbar(view);
    captureSeams(view).capturePanel->dismissCapturePanel(*window);
  } else {
    seams.toolbar->closeToolbar(*window);
  }
  // The region is cut out of the window: the desktop shows there and takes the
  // pointer and the wheel; the keyboard goes to the target (list paging) and
  // the Esc hot key fires.
  // The colour HUD follows the pointer over the region: it goes before the
  // region is uncovered (the shape change flushes its unmapping), so no frame
  // shows it.
  seams.colorPicker->hideColorPickerHud(view);
  window->setLiveRegion(region);
  view.refreshSelectionOverlay();
  if (mode != LongCaptureSubMode::Automatic) captureSeams(view).capturePanel->showCapturePanel(*window);

  session.startMonitoring(mode != LongCaptureSubMode::Automatic);
  // A capture closed while it runs (its window may wait for reuse) lets go of Esc and the wheel.
  QObject::disconnect(window, &OverlayWindow::captureWindowWillClose, &session, nullptr);
  QObject::connect(window, &OverlayWindow::captureWindowWillClose, &session, [s = &session] {
    s->timer_.stop();
    s->stopMonitoring();
  });

  QPointer<OverlayView> guard(&view);
  switch (mode) {
    case LongCaptureSubMode::ListPager:
      requestLongFrame(view);
      if (guard && live.longCaptureActive) session.timer_.start();
      break;
    case LongCaptureSubMode::Manual: requestLongFrame(view); break;
    case LongCaptureSubMode::Automatic: session.timer_.start(); break;
  }
}

namespace {

// Ends the capture and delivers its image. `lastView`: the view the region
// shows once it has settled joins the image first (a person ended it).
void endLongCapture(OverlayView& view, bool lastView) {
  LongCaptureSession* session = LongCaptureSession::of(view);
  // A last frame of the list pager may reach a limit and ask to finish again.
  if (!session || session->finishing) return;
  session->finishing = true;
  QPointer<OverlayView> guard(&view);
  auto& live = view.state().live;
  session->timer_.stop();
  // The wheel guard goes first: the notches it still held reach the window
  // and are counted, so the last view waits for them.
  session->stopMonitoring();
  // A frame still being grabbed is for a capture that no longer runs.
  ++session->generation;
  session->grabInFlight = false;
  if (live.longListPager && live.longCaptureActive) {
    captureLongFrame(view);
  } else if (lastView) {
    appendSettledLastView(view);
  }
  if (!guard) return;

  auto& r = view.resources();
  std::vector<uint8_t>().swap(r.longFrameBuffer);
  std::vector<uint8_t>().swap(r.longTransposedBuffer);
  live.longScrollPendingComparison = false;
  const QImage image = createLongImage(view);
  live.longCaptureActive = false;
  live.longCaptureFailures = 0;
  if (OverlayWindow* window = view.parentWindow()) window->clearLiveRegion();
  r.stitcher.reset();
  session->lastFrame = QImage();
  session->unmatchedFrame = QImage();
  const bool unsure = std::exchange(session->endedUnsure, false);
  deliverLongImage(view, image);
  if (!guard) return;
  session->finishing = false;
  if (unsure && !image.isNull()) {
    if (OverlayWindow* window = view.parentWindow())
      window->modeIndicator()->showText(
          app::localizedText(QStringLiteral("无法确定新内容接在哪里，长截图到此为止")));
  }
}

}  // namespace

void finishLongCapture(OverlayView& view) { endLongCapture(view, false); }

bool finishLongCaptureWith(OverlayView& view, annotation::ToolbarActionId output) {
  if (!view.state().live.longCaptureActive) return false;
  QPointer<OverlayView> guard(&view);
  // Whatever the person ended it with, the image holds the rows the screen
  // showed then, not only those of the last frame the loop took.
  endLongCapture(view, true);
  // The editor holds the long image so far: its own copy, save or pin takes
  // it whole, as its toolbar's buttons do. An automated capture has gone to
  // its output already.
  if (!guard || !guard->state().live.longEditingActive || output == annotation::ToolbarActionId::None) return true;
  captureSeams(*guard).toolbar->handleToolbarAction(*guard, {output});
  return true;
}

void deliverLongImage(OverlayView& view, const QImage& image) {
  QPointer<OverlayView> guard(&view);
  OverlayWindow* window = view.parentWindow();
  if (image.isNull()) {
    closeAllOverlayWindows();
    return;
  }
  if (!window) return;
  const auto openEditor = [guard](const QImage& longImage) {
    if (!guard || !guard->parentWindow()) return false;
    guard->parentWindow()->orderFront(true);
    if (guard->beginLongImageEditing(longImage)) return true;
    logLongCapture("长截图编辑视口创建失败，回退为普通 Pin");
    return false;
  };

  if (window->state().automationOutput == 0) {
    if (openEditor(image)) return;
    // No toolbar: the image goes to a pin; a refused pin leaves what the editor shows.
    captureSeams(view).output->deliverLongCapture(view, image, 3, [guard](bool delivered) {
      if (!delivered && guard) guard->refreshSelectionOverlay();
    });
    return;
  }
  const int64_t output = window->state().automationOutput;
  captureSeams(view).output->deliverLongCapture(view, image, output, [guard, image, openEditor](bool delivered) {
    if (delivered || !guard || !guard->parentWindow()) return;
    // Never lost: the editor opens on the image so it can be delivered again by hand.
    auto& ws = guard->parentWindow()->state();
    ws.automationOutput = 0;
    ws.automationTargetPath.clear();
    if (!openEditor(image)) guard->refreshSelectionOverlay();
  });
}

bool handleManualLongCaptureWheel(OverlayView& view, double deltaX, double deltaY) {
  auto& live = view.state().live;
  // List pager counts as manual: its first forward notch starts it the same way.
  if (!(live.longCaptureManual || live.longListPager) || live.gifCaptureActive || live.longEditingActive) return false;
  // Forward: the dominant axis is the capture's and it turns towards the end (negative, as in Qt).
  const bool horizontalDominant = std::abs(deltaX) > std::abs(deltaY);
  const double delta = live.longScrollHorizontal ? deltaX : deltaY;
  if (horizontalDominant != live.longScrollHorizontal || !(delta < 0)) return false;
  if (!live.longCaptureActive) startLongCapture(view);
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!live.longCaptureActive || !session) return false;
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  if (!stitcher || stitcher->stitchedRows == 0) {
    // The first frame is still being taken: the notch waits for it.
    ++session->heldNotches;
    return true;
  }
  const auto direction = live.longScrollHorizontal ? platform::WheelDirection::Right : platform::WheelDirection::Down;
  if (longCaptureWheel().postNotches(session->targetRootPixel.x(), session->targetRootPixel.y(), direction, 1)) {
    session->countOwnNotches(1);
    live.longScrollPendingComparison = true;
    session->ensureManualTimer();
  } else {
    logLongCapture("手动长截图滚轮转发失败，等待重试");
  }
  return true;
}

namespace {

class ManualWheel final : public ScrollingCaptureInput {
 public:
  bool handleManualWheel(OverlayView& view, double deltaX, double deltaY) override {
    return handleManualLongCaptureWheel(view, deltaX, deltaY);
  }
  bool finishWith(OverlayView& view, annotation::ToolbarActionId output) override {
    if (!view.state().live.longCaptureActive) return false;
    // After the key that asked: the finish may close the window it came through.
    QTimer::singleShot(0, qApp, [guard = QPointer<OverlayView>(&view), output] {
      if (guard) finishLongCaptureWith(*guard, output);
    });
    return true;
  }
};

}  // namespace

void addScrollingCaptureInput(OverlayCollaborators& seams) {
  seams.scrollingCapture = std::make_shared<ManualWheel>();
}

}  // namespace vex::capture
