#include "capture/live/scroll_capture.h"

#include "app/localized_text.h"
#include "capture/grab/screen_capture.h"
#include "capture/live/scroll_capture_rules.h"
#include "capture/live/scroll_capture_target.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "platform/key_watch.h"
#include "platform/recorded_region.h"
#include "platform/synthetic_wheel.h"
#include "platform/system_log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vex::capture {

namespace {

LongCaptureEscHotkey& escHotkeyService() {
  static LongCaptureEscHotkey service;
  return service;
}

// The Esc hot key is one per process: the view that owns it, and its reference.
struct EscHotkeyOwner {
  QPointer<OverlayView> view;
  uint64_t ref = 0;
};
EscHotkeyOwner& escOwner() {
  static EscHotkeyOwner owner;
  return owner;
}

platform::SyntheticWheel& syntheticWheel() {
  static std::unique_ptr<platform::SyntheticWheel> wheel = platform::createSyntheticWheel();
  return *wheel;
}

void log(const std::string& line) { platform::logLine(line); }

void requestLongFrame(OverlayView& view);

LongCaptureSubMode subModeOf(const LiveCaptureState& live) {
  if (live.longListPager) return LongCaptureSubMode::ListPager;
  if (live.longCaptureManual) return LongCaptureSubMode::Manual;
  return LongCaptureSubMode::Automatic;
}

// Esc pressed in one of our own windows while the capture runs.
class LocalEscapeFilter final : public QObject {
 public:
  explicit LocalEscapeFilter(OverlayView* view) : view_(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
    if (!view_ || !view_->state().live.longCaptureActive) return false;
    QPointer<OverlayView> view = view_;
    // Finished after the key's delivery: the finish may close the window the key is for.
    QTimer::singleShot(0, qApp, [view] {
      if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
    });
    return true;
  }

 private:
  QPointer<OverlayView> view_;
};

// What a running capture holds besides the view's state and buffers.
class LongCaptureSession final : public QObject {
 public:
  explicit LongCaptureSession(OverlayView* view) : QObject(view), view_(view) {
    setObjectName(QLatin1String(kObjectName));
    timer_.setInterval(kLongCaptureFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (view_) requestLongFrame(*view_);
    });
  }
  ~LongCaptureSession() override { stopMonitoring(); }

  // Found by name: the class has no meta-object of its own for findChild to test.
  static LongCaptureSession* of(OverlayView& view) {
    return dynamic_cast<LongCaptureSession*>(
        view.findChild<QObject*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
  }
  static constexpr const char* kObjectName = "vexmora-long-capture-session";
  static LongCaptureSession& ensure(OverlayView& view) {
    if (auto* s = of(view)) return *s;
    return *new LongCaptureSession(&view);
  }

  QTimer timer_;
  LongCaptureLoopState loop;
  WheelNotchPlanner planner{1};
  int64_t lastNotches = 0;
  int64_t rowsBeforeScroll = 0;
  QPoint targetRootPixel;
  platform::WheelGuardRegion guardRegion;
  bool finishing = false;
  // A frame is being grabbed off the main thread; `generation` tells the
  // answer of an earlier capture from this one's.
  bool grabInFlight = false;
  uint64_t generation = 0;
  // The frame handed to the stitcher last: a grab after a scroll waits until
  // the content differs from it and has come to rest.
  QImage lastFrame;
  // The shift the last automatic scroll should give, until a frame is joined.
  StitchShiftBounds expectedShift;
  // Forward notches over a manual capture that is taking its first frame:
  // they reach the window once that frame is in.
  int heldNotches = 0;
  // The capture ended because a frame could not be matched for sure.
  bool endedUnsure = false;
  // The rows the last scroll should give, for as long as they have not all come.
  StitchShiftBounds scrollShift;

  // After a frame was joined: whether the content moved less than the last
  // scroll should have moved it; the next frame is then held to the rest.
  bool shortStepWaits(int64_t stitchedRows) {
    const int64_t moved = stitchedRows - rowsBeforeScroll;
    if (lastNotches < 1 || scrollShift.low <= 1 || moved >= scrollShift.low) return false;
    expectedShift = {int32_t(std::max<int64_t>(1, scrollShift.low - moved)),
                     int32_t(std::max<int64_t>(1, scrollShift.high - moved))};
    return true;
  }

  OverlayView* view() const { return view_; }

  void startMonitoring(bool manual) {
    stopMonitoring();
    auto& owner = escOwner();
    if (!owner.ref && escHotkeyService().registerEscape) {
      uint64_t ref = 0;
      const int32_t status = escHotkeyService().registerEscape(&ref);
      if (status == 0 && ref) {
        owner.ref = ref;
      } else {
        log("长截图 ESC 系统热键注册失败 status=" + std::to_string(status) + "，回退到全局按键观察");
      }
    }
    if (!owner.ref) {
      // Esc is held by another client: watch it without taking it.
      QPointer<OverlayView> view = view_;
      escapeWatch_ = std::make_unique<platform::KeyWatch>();
      const bool watching = escapeWatch_->start(platform::isEscapePress, [view] {
        QTimer::singleShot(0, qApp, [view] {
          if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
        });
      });
      if (!watching) escapeWatch_.reset();
    }
    if (owner.ref) owner.view = view_;
    escapeFilter_ = new LocalEscapeFilter(view_);
    qApp->installEventFilter(escapeFilter_);
    if (manual) installWheelGuard();
  }

  void stopMonitoring() {
    if (escapeFilter_) {
      qApp->removeEventFilter(escapeFilter_);
      delete escapeFilter_;
      escapeFilter_ = nullptr;
    }
    guard_.reset();
    escapeWatch_.reset();
    auto& owner = escOwner();
    if (owner.view == view_ || !owner.view) {
      owner.view = nullptr;
      if (owner.ref && escHotkeyService().unregisterEscape) {
        const int32_t status = escHotkeyService().unregisterEscape(owner.ref);
        if (status == 0) {
          owner.ref = 0;
        } else {
          log("长截图 ESC 系统热键注销失败 status=" + std::to_string(status));
        }
      }
    }
  }

  void ensureManualTimer() {
    if (!timer_.isActive()) timer_.start();
  }

 private:
  void installWheelGuard() {
    QPointer<OverlayView> view = view_;
    guard_ = platform::startForwardWheelGuard(guardRegion, [view] {
      // The guard's thread: the state is the main thread's.
      QMetaObject::invokeMethod(qApp, [view] {
        if (!view) return;
        auto& live = view->state().live;
        if (!live.longCaptureActive || !live.longCaptureManual) return;
        live.longScrollPendingComparison = true;
        if (auto* s = LongCaptureSession::of(*view)) s->ensureManualTimer();
      }, Qt::QueuedConnection);
    });
    if (!guard_->active()) {
      log("手动长截图滚轮事件触点注册失败");
      guard_.reset();
    }
  }

  QPointer<OverlayView> view_;
  LocalEscapeFilter* escapeFilter_ = nullptr;
  std::unique_ptr<platform::ForwardWheelGuard> guard_;
  std::unique_ptr<platform::KeyWatch> escapeWatch_;
};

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

bool postAutomaticScroll(OverlayView& view, LongCaptureSession& session) {
  const auto& live = view.state().live;
  const int64_t notches = session.planner.nextNotches();
  const auto direction = live.longScrollHorizontal ? platform::WheelDirection::Right : platform::WheelDirection::Down;
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  session.rowsBeforeScroll = stitcher ? stitcherRowCount(*stitcher) : 0;
  if (!syntheticWheel().postNotches(session.targetRootPixel.x(), session.targetRootPixel.y(), direction, int(notches)))
    return false;
  session.lastNotches = notches;
  session.expectedShift = session.planner.expectedShift(notches);
  session.scrollShift = session.expectedShift;
  return true;
}

LongFrameOutcome outcomeOf(StitchStatus s) {
  switch (s) {
    case StitchStatus::Appended: return LongFrameOutcome::Appended;
    case StitchStatus::Unchanged: return LongFrameOutcome::Unchanged;
    case StitchStatus::NoOverlap: return LongFrameOutcome::NoOverlap;
    case StitchStatus::InvalidFrame: return LongFrameOutcome::InvalidFrame;
    case StitchStatus::LimitReached: return LongFrameOutcome::LimitReached;
  }
  return LongFrameOutcome::InvalidFrame;
}

// Screen grabs arrive as 32-bit (A)RGB words: swizzled in one pass; anything else is converted first.
bool copyAsPremultipliedRGBA(const QImage& frame, uint8_t* out) {
  const int w = frame.width(), h = frame.height();
  if (frame.format() == QImage::Format_ARGB32_Premultiplied || frame.format() == QImage::Format_RGB32) {
    const bool opaque = frame.format() == QImage::Format_RGB32;
    for (int y = 0; y < h; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      uint8_t* o = out + size_t(y) * size_t(w) * 4;
      for (int x = 0; x < w; ++x, o += 4) {
        const QRgb p = in[x];
        o[0] = uint8_t(qRed(p));
        o[1] = uint8_t(qGreen(p));
        o[2] = uint8_t(qBlue(p));
        o[3] = opaque ? 255 : uint8_t(qAlpha(p));
      }
    }
    return true;
  }
  const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (rgba.isNull()) return false;
  for (int y = 0; y < h; ++y) std::memcpy(out + size_t(y) * size_t(w) * 4, rgba.constScanLine(y), size_t(w) * 4);
  return true;
}

// Grabs the region until the frame has settled (see FrameSettleWatch); runs
// off the main thread, so the capture keeps answering while it waits.
QImage grabSettledFrame(const platform::RootPixelRect& pixels, FrameSettleRule rule, const QImage& previous) {
  FrameSettleWatch watch(rule);
  QElapsedTimer waited;
  waited.start();
  QImage last;
  for (;;) {
    QImage grab = captureRootPixels(pixels);
    if (grab.isNull()) return {};
    const bool same = !last.isNull() && grab == last;
    const bool differs = previous.isNull() || grab != previous;
    if (watch.settled(waited.elapsed(), same, differs)) return grab;
    last = std::move(grab);
    QThread::msleep(unsigned(rule.pollMs));
  }
}

void processLongFrame(OverlayView& view, const QImage& frame, bool scrolledBefore);

// Starts the grab of the next frame, unless one is under way.
void requestLongFrame(OverlayView& view) {
  auto& live = view.state().live;
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!session || !live.longCaptureActive || session->grabInFlight) return;
  const auto pixels = liveRegionRootPixels(live.liveCaptureRect);
  // A scroll seen from here on belongs to the next frame.
  const bool scrolled = live.longScrollPendingComparison;
  live.longScrollPendingComparison = false;
  if (!pixels) {
    processLongFrame(view, QImage(), scrolled);
    return;
  }
  // A window of ours shown over the region since the last frame leaves it now.
  platform::RecordedRegionExclusion::instance().enforce();
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  const bool first = !stitcher || stitcher->stitchedRows == 0;
  const FrameSettleRule rule = settleRuleFor(subModeOf(live), first, scrolled);
  session->grabInFlight = true;
  QPointer<LongCaptureSession> target(session);
  const uint64_t generation = session->generation;
  QThreadPool::globalInstance()->start([pixels = *pixels, rule, previous = session->lastFrame, target, generation,
                                        scrolled] {
    QImage frame = grabSettledFrame(pixels, rule, previous);
    QMetaObject::invokeMethod(
        qApp,
        [frame = std::move(frame), target, generation, scrolled] {
          if (!target || target->generation != generation) return;
          target->grabInFlight = false;
          if (target->view()) processLongFrame(*target->view(), frame, scrolled);
        },
        Qt::QueuedConnection);
  });
}

void deliverLongImage(OverlayView& view, const QImage& image);

}  // namespace

void setLongCaptureEscHotkey(LongCaptureEscHotkey hotkey) { escHotkeyService() = std::move(hotkey); }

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
  session.expectedShift = {};
  session.scrollShift = {};
  session.heldNotches = 0;
  session.endedUnsure = false;
  session.planner = WheelNotchPlanner(live.longScrollHorizontal ? pixels->width : pixels->height);

  const LongCaptureTarget target = longCaptureTargetForRegion(region, uint64_t(window->winId()));
  live.longCaptureTargetQuartzPoint = target.displayPoint;
  session.targetRootPixel = target.rootPixel;
  session.guardRegion = {target.rootRegion.x(), target.rootRegion.y(), target.rootRegion.width(),
                         target.rootRegion.height(), live.longScrollHorizontal};
  live.longCaptureTargetProcessIdentifier = target.processIdentifier;
  if (target.processIdentifier < 1) {
    log("长截图未识别到选区中心下方的目标窗口");
  } else if (!syntheticWheel().activateWindow(target.window)) {
    // The keys of a paged list go to the target from now on.
    log("长截图目标应用激活失败 pid=" + std::to_string(target.processIdentifier));
  }

  const LongCaptureSubMode mode = subModeOf(live);
  if (mode == LongCaptureSubMode::Automatic && !syntheticWheel().warpPointer(target.rootPixel.x(), target.rootPixel.y()))
    log("长截图鼠标定位失败 error=1");

  live.longCaptureActive = true;
  auto& c = overlayCollaborators();
  if (mode == LongCaptureSubMode::Automatic) {
    c.toolbar->dismissToolbar(view);
    c.capturePanel->dismissCapturePanel(*window);
  } else {
    c.toolbar->closeToolbar(*window);
  }
  // The region is cut out of the window: the desktop shows there and takes the
  // pointer and the wheel; the keyboard goes to the target (list paging) and
  // the Esc hot key fires.
  // The colour HUD follows the pointer over the region: it goes before the
  // region is uncovered (the shape change flushes its unmapping), so no frame
  // shows it.
  c.colorPicker->hideColorPickerHud(view);
  window->setLiveRegion(region);
  view.refreshSelectionOverlay();
  if (mode != LongCaptureSubMode::Automatic) c.capturePanel->showCapturePanel(*window);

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

StitchStatus appendLongImageFrame(OverlayView& view, const QImage& frame, StitchShiftBounds expected) {
  const auto& live = view.state().live;
  auto& r = view.resources();
  const int64_t W = frame.width(), H = frame.height();
  if (W <= 0 || W > kStitchMaxWidth || H <= 0 || H > 2147483647LL || (live.longScrollHorizontal && H > kStitchMaxWidth))
    return StitchStatus::InvalidFrame;
  const int64_t along = live.longScrollHorizontal ? W : H;
  if (along > kStitchMaxRows || W * 4 * H > kStitchMaxBytes) return StitchStatus::LimitReached;

  // 8-bit RGBA, premultiplied, rows of exactly W x 4 bytes, in the reused buffer.
  r.longFrameBuffer.resize(size_t(W * 4 * H));
  if (!copyAsPremultipliedRGBA(frame, r.longFrameBuffer.data())) return StitchStatus::InvalidFrame;

  const uint8_t* pixels = r.longFrameBuffer.data();
  int64_t width = W, rows = H;
  if (live.longScrollHorizontal) {
    r.longTransposedBuffer.resize(r.longFrameBuffer.size());
    if (!transposeRGBA(r.longFrameBuffer.data(), W, H, r.longTransposedBuffer.data())) return StitchStatus::InvalidFrame;
    pixels = r.longTransposedBuffer.data();
    width = H;
    rows = W;
  }
  if (!r.stitcher) {
    view.state().live.longCapturePixelWidth = width;
    r.stitcher = std::make_unique<LongImageStitcher>();
    stitcherInit(*r.stitcher, int32_t(width), !live.longScrollHorizontal);
  }
  return live.longListPager ? stitcherAppendPage(*r.stitcher, pixels, rows, width * 4)
                            : stitcherAppendOverlapping(*r.stitcher, pixels, rows, width * 4, expected);
}

void captureLongFrame(OverlayView& view) {
  auto& live = view.state().live;
  if (!LongCaptureSession::of(view) || !live.longCaptureActive) return;
  const bool scrolled = live.longScrollPendingComparison;
  live.longScrollPendingComparison = false;
  processLongFrame(view, captureLiveRegionFrame(live.liveCaptureRect), scrolled);
}

namespace {

void processLongFrame(OverlayView& view, const QImage& frame, bool scrolledBefore) {
  auto& live = view.state().live;
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!session || !live.longCaptureActive) return;
  const LongCaptureSubMode mode = subModeOf(live);
  // Scrolls seen while this frame was grabbed are for the next one.
  const bool scrolledSince = live.longScrollPendingComparison;
  session->loop = {live.longCaptureStableScrolls, live.longCaptureFailures, scrolledBefore};

  LongFrameOutcome outcome = LongFrameOutcome::GrabFailed;
  const LongImageStitcher* before = view.resources().stitcher.get();
  const bool firstFrame = !before || before->stitchedRows == 0;
  if (!frame.isNull()) {
    outcome = outcomeOf(appendLongImageFrame(view, frame, session->expectedShift));
    if (outcome == LongFrameOutcome::Appended || outcome == LongFrameOutcome::Unchanged) session->lastFrame = frame;
    if (outcome == LongFrameOutcome::Appended && session->lastNotches > 0 && view.resources().stitcher) {
      session->planner.recordShift(session->lastNotches,
                                   stitcherRowCount(*view.resources().stitcher) - session->rowsBeforeScroll);
    }
    if (outcome == LongFrameOutcome::Appended) session->expectedShift = {};
  }
  LongFrameDecision decision = decideAfterLongFrame(session->loop, mode, outcome);
  // A step that stopped short of its scroll is the end of the content, or a
  // window still repainting notch by notch: one more frame without a scroll
  // tells which, so no notch is added to those still on their way.
  if (decision.action == LongFrameAction::PostScroll && outcome == LongFrameOutcome::Appended &&
      session->shortStepWaits(stitcherRowCount(*view.resources().stitcher))) {
    session->loop.pendingComparison = true;
    decision = {};
  }
  if (decision.action == LongFrameAction::PostScroll) {
    if (postAutomaticScroll(view, *session)) {
      session->loop.pendingComparison = true;
      decision = {};
    } else {
      decision = decideAfterFailedScroll(session->loop);
    }
  }
  live.longCaptureStableScrolls = session->loop.stableScrolls;
  live.longCaptureFailures = session->loop.failures;
  live.longScrollPendingComparison = session->loop.pendingComparison || scrolledSince;
  if (decision.log) log(decision.log);
  if (decision.action == LongFrameAction::Finish) {
    if (decision.tellUser) session->endedUnsure = true;
    finishLongCapture(view);
    return;
  }
  // The notches that started a manual capture reach the window once its first frame is in.
  if (firstFrame && session->heldNotches > 0 && !frame.isNull()) {
    const int notches = std::exchange(session->heldNotches, 0);
    const auto direction = live.longScrollHorizontal ? platform::WheelDirection::Right : platform::WheelDirection::Down;
    if (syntheticWheel().postNotches(session->targetRootPixel.x(), session->targetRootPixel.y(), direction, notches)) {
      live.longScrollPendingComparison = true;
      session->ensureManualTimer();
      return;
    }
    log("手动长截图滚轮转发失败，等待重试");
  }
  if (decision.action == LongFrameAction::StopTimer && !live.longScrollPendingComparison) session->timer_.stop();
}

}  // namespace

QImage createLongImage(OverlayView& view) {
  auto& r = view.resources();
  const auto& live = view.state().live;
  if (!r.stitcher || !stitcherPixels(*r.stitcher) || live.longCapturePixelWidth <= 0 || stitcherRowCount(*r.stitcher) <= 0)
    return {};
  const int64_t width = live.longCapturePixelWidth;
  const int64_t rows = stitcherRowCount(*r.stitcher);
  StitchBuffer buffer = stitcherTakePixels(*r.stitcher);
  if (buffer.size() < size_t(width * rows * 4)) return {};
  if (live.longScrollHorizontal) {
    // Back to the screen's orientation: as wide as the stitched rows, as high as a frame.
    StitchBuffer turned;
    if (!turned.reserve(buffer.size())) return {};
    turned.resize(buffer.size());
    if (!transposeRGBA(buffer.data(), width, rows, turned.data())) return {};
    buffer = std::move(turned);
    uint8_t* data = buffer.release();
    return QImage(data, int(rows), int(width), int(rows * 4), QImage::Format_RGBA8888_Premultiplied, std::free, data);
  }
  uint8_t* data = buffer.release();
  return QImage(data, int(width), int(rows), int(width * 4), QImage::Format_RGBA8888_Premultiplied, std::free, data);
}

void finishLongCapture(OverlayView& view) {
  LongCaptureSession* session = LongCaptureSession::of(view);
  // A last frame of the list pager may reach a limit and ask to finish again.
  if (!session || session->finishing) return;
  session->finishing = true;
  QPointer<OverlayView> guard(&view);
  auto& live = view.state().live;
  session->timer_.stop();
  session->stopMonitoring();
  // A frame still being grabbed is for a capture that no longer runs.
  ++session->generation;
  session->grabInFlight = false;
  if (live.longListPager && live.longCaptureActive) captureLongFrame(view);
  if (!guard) return;

  auto& r = view.resources();
  std::vector<uint8_t>().swap(r.longFrameBuffer);
  std::vector<uint8_t>().swap(r.longTransposedBuffer);
  live.longScrollPendingComparison = false;
  const QImage image = createLongImage(view);
  live.longCaptureActive = false;
  live.longCaptureTargetProcessIdentifier = 0;
  live.longCaptureFailures = 0;
  if (OverlayWindow* window = view.parentWindow()) window->clearLiveRegion();
  r.stitcher.reset();
  session->lastFrame = QImage();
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

namespace {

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
    log("长截图编辑视口创建失败，回退为普通 Pin");
    return false;
  };

  if (window->state().automationOutput == 0) {
    if (openEditor(image)) return;
    // No toolbar: the image goes to a pin; a refused pin leaves what the editor shows.
    overlayCollaborators().output->deliverLongCapture(view, image, 3, [guard](bool delivered) {
      if (!delivered && guard) guard->refreshSelectionOverlay();
    });
    return;
  }
  const int64_t output = window->state().automationOutput;
  overlayCollaborators().output->deliverLongCapture(view, image, output, [guard, image, openEditor](bool delivered) {
    if (delivered || !guard || !guard->parentWindow()) return;
    // Never lost: the editor opens on the image so it can be delivered again by hand.
    auto& ws = guard->parentWindow()->state();
    ws.automationOutput = 0;
    ws.automationTargetPath.clear();
    if (!openEditor(image)) guard->refreshSelectionOverlay();
  });
}

}  // namespace

void finishLongCaptureFromHotKey() {
  QPointer<OverlayView> view = escOwner().view;
  if (!view || !view->state().live.longCaptureActive) return;
  // Through the event loop: the hot key arrives inside the X event handling.
  QTimer::singleShot(0, qApp, [view] {
    if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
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
  if (syntheticWheel().postNotches(session->targetRootPixel.x(), session->targetRootPixel.y(), direction, 1)) {
    live.longScrollPendingComparison = true;
    session->ensureManualTimer();
  } else {
    log("手动长截图滚轮转发失败，等待重试");
  }
  return true;
}

}  // namespace vex::capture

namespace vex::capture {

namespace {

class ManualWheel final : public ScrollingCaptureInput {
 public:
  bool handleManualWheel(OverlayView& view, double deltaX, double deltaY) override {
    return handleManualLongCaptureWheel(view, deltaX, deltaY);
  }
};

}  // namespace

void installScrollingCaptureInput() {
  OverlayCollaborators c = keepingOverlayCollaborators();
  c.scrollingCapture = std::make_shared<ManualWheel>();
  setOverlayCollaborators(c);
}

}  // namespace vex::capture
