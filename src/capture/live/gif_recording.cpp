// The GIF recording: plain grabs of the live region at the frame interval,
// handed to the encoding worker; the finished file becomes the capture
// window's recorded GIF and the toolbar offers it.
#include "capture/grab/screen_capture.h"
#include "capture/live/gif_recording_files.h"
#include "capture/live/live_capture_modes.h"
#include "capture/live/live_capture_rules.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/base/available_memory.h"
#include "platform/base/main_queue.h"
#include "platform/base/system_log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>

namespace vex::capture {

namespace {

GifRecordingCounters& counters() {
  static GifRecordingCounters c;
  return c;
}

void finishGifRecordingNow(OverlayView& view);

using Clock = std::chrono::steady_clock;

void recordGIFFrame(OverlayView& view) {
  auto& live = view.state().live;
  LiveModeResources* r = liveResources(view);
  if (!r || !live.gifCaptureActive || r->inFrame) return;
  auto& resources = *r;
  resources.inFrame = true;
  const QImage frame = captureLiveRegionFrame(live.liveCaptureRect);
  if (!frame.isNull()) {
    ++counters().grabbed;
    const int delay = gifFrameDelayCentiseconds(live.captureStep, live.gifMaximumFrames, live.gifDurationSeconds);
    if (resources.recorder) resources.recorder->addFrame(frame, delay);
  } else {
    // The frame is skipped; its time goes to the frame before, so the file
    // still plays for the whole duration.
    ++counters().failedGrabs;
    const int delay = gifFrameDelayCentiseconds(live.captureStep, live.gifMaximumFrames, live.gifDurationSeconds);
    if (resources.recorder) resources.recorder->addMissedTime(delay);
  }
  ++live.captureStep;
  // The schedule follows the clock, not the timer: a late tick makes the next
  // one come sooner (at once when the next frame is due already), so a
  // recording that waited for the processor keeps its rate and its frames.
  if (live.captureStep < live.gifMaximumFrames) {
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - resources.gifStart).count();
    const int64_t wait = gifFrameWaitMs(live.captureStep, live.gifFrameIntervalMs, elapsed);
    // Taken more than a whole interval after its time: counted and reported.
    if (wait == 0 && elapsed >= (live.captureStep + 1) * live.gifFrameIntervalMs) ++counters().late;
    if (resources.captureTimer) resources.captureTimer->start(int(wait));
  }
  resources.inFrame = false;
  if (live.captureStep >= live.gifMaximumFrames) finishGifRecordingNow(view);
}

void completeGifRecording(OverlayView& view, bool finished);

// The encoder writes every frame it still holds and closes the file on its
// own threads (tens of milliseconds for a large region, longer when a busy
// machine let frames pile up): the capture keeps answering meanwhile, still
// in its recording state, and Esc still closes it.
void finishGifRecordingNow(OverlayView& view) {
  stopCaptureTimerOf(view);
  LiveModeResources* r = findLiveResources(view);
  if (!r || !r->recorder) {
    completeGifRecording(view, false);
    return;
  }
  auto& resources = *r;
  const uint64_t generation = resources.gifGeneration;
  QPointer<OverlayView> guard(&view);
  resources.recorder->finishInBackground([guard, generation](bool finished) {
    platform::dispatchToMain([guard, generation, finished] {
      // A capture closed or recording anew meanwhile has dealt with this file.
      const LiveModeResources* current = guard ? findLiveResources(*guard) : nullptr;
      if (!current || current->gifGeneration != generation || !current->recorder) return;
      completeGifRecording(*guard, finished);
    });
  });
}

void completeGifRecording(OverlayView& view, bool finished) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (LiveModeResources* resources = findLiveResources(view); resources && resources->recorder) {
    counters().merged = resources->recorder->mergedFrames();
    resources->recorder.reset();
  }
  live.gifCaptureActive = false;
  view.setAttribute(Qt::WA_TransparentForMouseEvents, false);
  if (window) window->clearLiveRegion();
  const QString path = live.pendingGIFPath;
  const qint64 size = path.isEmpty() ? 0 : QFileInfo(path).size();
  if (counters().merged > 0 || counters().failedGrabs > 0 || counters().late > 0)
    platform::logLine(QStringLiteral("GIF frames: %1 grabbed, %2 grabs failed, %3 merged into the frame before "
                                     "for want of memory or encoding, %4 late; the file plays for the whole duration")
                          .arg(counters().grabbed)
                          .arg(counters().failedGrabs)
                          .arg(counters().merged)
                          .arg(counters().late)
                          .toStdString());
  if (!window) return;
  if (finished && size > 0) {
    window->state().recordedGIFPath = path;
    view.refreshSelectionOverlay();
    window->orderFront(true);
    captureSeams(view).toolbar->showToolbar(view);
    platform::logLine(QStringLiteral("GIF 已生成: %1").arg(path).toStdString());
    return;
  }
  if (!path.isEmpty()) QFile::remove(path);
  live.pendingGIFPath.clear();
  view.refreshSelectionOverlay();
  showCapturePanel(*window);
  runLiveAlert(QStringLiteral("GIF 录制失败"), QStringLiteral("未能生成有效动图，请缩小选区后重试。"),
               QStringLiteral("好"));
}

}  // namespace

GifRecordingCounters lastGifRecordingCounters() { return counters(); }

void startGIFRecording(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  LiveModeResources* r = liveResources(view);
  if (!window || !r || live.gifCaptureActive || live.longCaptureActive) return;
  const QRectF region = view.selectedRectInScreenCoordinates();
  QScreen* screen = window->targetScreen() ? window->targetScreen() : QGuiApplication::primaryScreen();
  const double scale = screen ? screen->devicePixelRatio() : 1.0;
  const auto plan = planGifRecording(region.width(), region.height(), scale, live.gifFrameRate, live.gifDurationSeconds);
  if (!plan) {
    runLiveAlert(QStringLiteral("选区过大"), QStringLiteral("低内存保护已阻止 GIF 录制，请缩小选区后重试。"),
                 QStringLiteral("好"));
    return;
  }
  stopCaptureTimerOf(view);
  // An earlier recording of this capture makes way for the new one.
  if (!live.pendingGIFPath.isEmpty() && window->state().recordedGIFPath == live.pendingGIFPath)
    QFile::remove(live.pendingGIFPath);
  const QString path = newTemporaryGifPath(QStringLiteral("Vexmora_%1.gif"));
  live.pendingGIFPath = path;
  window->state().recordedGIFPath.clear();
  auto& resources = *r;
  resources.recorder = std::make_unique<GifEncodingQueue>();
  static uint64_t recordings = 0;
  resources.gifGeneration = ++recordings;
  std::string error;
  const int64_t frameBytes = plan->pixelWidth * plan->pixelHeight * 4;
  if (path.isEmpty() ||
      !resources.recorder->start(path.toStdString(),
                                 GifEncodingQueue::memoryBudget(frameBytes, platform::availableMemoryBytes()),
                                 GifEncodingQueue::encodingThreads(), &error))
    platform::logLine("GIF recorder could not be created: " + error);
  counters() = {};
  live.captureStep = 0;
  live.gifFrameIntervalMs = plan->frameIntervalMs;
  live.gifMaximumFrames = plan->maximumFrames;
  live.gifDurationSeconds = plan->durationSeconds;
  live.gifFrameRate = plan->frameRate;
  live.liveCaptureRect = region;
  live.gifCaptureActive = true;

  captureSeams(view).toolbar->dismissToolbar(view);
  dismissCapturePanel(*window);
  view.setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Gone before the region is uncovered, so no frame shows it.
  captureSeams(view).colorPicker->hideColorPickerHud(view);
  window->setLiveRegion(region);
  view.refreshSelectionOverlay();
  startCaptureTimer(view, int(plan->frameIntervalMs), [](OverlayView& v) { recordGIFFrame(v); });
  resources.gifStart = Clock::now();
}

}  // namespace vex::capture
