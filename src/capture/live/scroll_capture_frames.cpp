// The frame loop of a scrolling capture: each frame is grabbed off the main
// thread once the content has come to rest, joined to the stitched image, and
// the stop rules choose the next step (scroll, wait, finish).

#include "capture/live/scroll_capture.h"

#include "capture/grab/screen_capture.h"
#include "capture/live/scroll_capture_session.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "platform/screen/recorded_region.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vex::capture {

namespace {

bool postAutomaticScroll(OverlayView& view, LongCaptureSession& session) {
  const auto& live = view.state().live;
  const int64_t notches = session.planner.nextNotches();
  const auto direction = live.longScrollHorizontal ? platform::WheelDirection::Right : platform::WheelDirection::Down;
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  session.rowsBeforeScroll = stitcher ? stitcherRowCount(*stitcher) : 0;
  if (!longCaptureWheel().postNotches(session.targetRootPixel.x(), session.targetRootPixel.y(), direction, int(notches)))
    return false;
  session.countOwnNotches(int(notches));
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
// `shown` is what the region showed when the capture began (null when not
// known, or not asked for).
QImage grabSettledFrame(const QRect& pixels, FrameSettleRule rule, const QImage& previous, QImage shown) {
  if (shown.isNull() || shown.size() != pixels.size()) rule.expectShown = false;
  FrameSettleWatch watch(rule);
  QElapsedTimer waited;
  waited.start();
  QImage last;
  for (;;) {
    QImage grab = captureGlobalPixels(pixels);
    if (grab.isNull()) return {};
    if (rule.expectShown && shown.format() != grab.format()) shown = shown.convertToFormat(grab.format());
    const bool same = !last.isNull() && grab == last;
    const bool differs = previous.isNull() || grab != previous;
    const bool equalsShown = rule.expectShown && grab == shown;
    if (watch.settled(waited.elapsed(), same, differs, equalsShown)) return grab;
    last = std::move(grab);
    QThread::msleep(unsigned(rule.pollMs));
  }
}

}  // namespace

// Starts the grab of the next frame, unless one is under way.
void requestLongFrame(OverlayView& view) {
  auto& live = view.state().live;
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!session || !live.longCaptureActive || session->grabInFlight) return;
  const auto pixels = liveRegionGlobalPixels(live.liveCaptureRect);
  // A scroll seen from here on belongs to the next frame.
  const bool scrolled = live.longScrollPendingComparison;
  live.longScrollPendingComparison = false;
  session->notchesAtGrab = scrolled ? session->notchesSeen : session->notchesJoined;
  if (!pixels) {
    processLongFrame(view, QImage(), scrolled);
    return;
  }
  // A window of ours shown over the region since the last frame leaves it now.
  platform::RecordedRegionExclusion::instance().enforce();
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  const bool first = !stitcher || stitcher->stitchedRows == 0;
  const bool afterUnmatched = !session->unmatchedFrame.isNull();
  const FrameSettleRule rule =
      settleRuleFor(longCaptureSubMode(live), first, scrolled, session->loop.stableScrolls > 0, afterUnmatched);
  // What the region showed before it was uncovered: the picture of the
  // desktop the capture began with.
  QImage shown;
  if (rule.expectShown && view.parentWindow())
    shown = view.parentWindow()->copyFrozenImageForScreenRect(live.liveCaptureRect);
  session->grabInFlight = true;
  QPointer<LongCaptureSession> target(session);
  const uint64_t generation = session->generation;
  QImage previous = afterUnmatched ? session->unmatchedFrame : session->lastFrame;
  QThreadPool::globalInstance()->start([pixels = *pixels, rule, previous = std::move(previous), shown = std::move(shown),
                                        target, generation, scrolled] {
    QImage frame = grabSettledFrame(pixels, rule, previous, shown);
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

void appendSettledLastView(OverlayView& view) {
  auto& live = view.state().live;
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!session || !live.longCaptureActive || live.longListPager) return;
  const auto pixels = liveRegionGlobalPixels(live.liveCaptureRect);
  if (!pixels) return;
  platform::RecordedRegionExclusion::instance().enforce();
  const LongImageStitcher* stitcher = view.resources().stitcher.get();
  const bool first = !stitcher || stitcher->stitchedRows == 0;
  const int64_t sinceNotch =
      session->notchesNotJoined() ? LongCaptureSession::nowMs() - session->lastNotchAtMs.load() : -1;
  const FrameSettleRule rule = lastViewSettleRule(first, sinceNotch);
  QImage shown;
  if (rule.expectShown && view.parentWindow())
    shown = view.parentWindow()->copyFrozenImageForScreenRect(live.liveCaptureRect);
  const QImage frame = grabSettledFrame(*pixels, rule, session->lastFrame, std::move(shown));
  if (frame.isNull() || (!session->lastFrame.isNull() && frame == session->lastFrame)) return;
  // Nothing more is scrolled: a view that cannot be joined for sure is left
  // out, and the image keeps what was joined before.
  appendLongImageFrame(view, frame, session->expectedShift);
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
  LongCaptureSession& session = *LongCaptureSession::of(view);
  session.notchesAtGrab = scrolled ? session.notchesSeen : session.notchesJoined;
  processLongFrame(view, captureLiveRegionFrame(live.liveCaptureRect), scrolled);
}

void processLongFrame(OverlayView& view, const QImage& frame, bool scrolledBefore) {
  auto& live = view.state().live;
  LongCaptureSession* session = LongCaptureSession::of(view);
  if (!session || !live.longCaptureActive) return;
  const LongCaptureSubMode mode = longCaptureSubMode(live);
  // Scrolls seen while this frame was grabbed are for the next one.
  const bool scrolledSince = live.longScrollPendingComparison;
  session->loop = {live.longCaptureStableScrolls, live.longCaptureFailures, scrolledBefore};

  LongFrameOutcome outcome = LongFrameOutcome::GrabFailed;
  const LongImageStitcher* before = view.resources().stitcher.get();
  const bool firstFrame = !before || before->stitchedRows == 0;
  if (!frame.isNull()) {
    outcome = outcomeOf(appendLongImageFrame(view, frame, session->expectedShift));
    // The same view again after a whole wait for it to move on: it is where
    // the scroll took it, and a pattern's match as far as the scroll is
    // taken now (it was refused while the view might still be on its way).
    const bool atRest = outcome == LongFrameOutcome::NoOverlap && mode == LongCaptureSubMode::Automatic &&
                        !session->unmatchedFrame.isNull() && frame == session->unmatchedFrame;
    if (atRest && session->expectedShift.high != StitchShiftBounds{}.high) {
      StitchShiftBounds settled = session->expectedShift;
      settled.settled = true;
      outcome = outcomeOf(appendLongImageFrame(view, frame, settled));
    }
    if (outcome == LongFrameOutcome::Appended || outcome == LongFrameOutcome::Unchanged) session->lastFrame = frame;
    // A view that moved shows the notches its grab waited for; one that did
    // not may yet (a program slow to draw them).
    if (outcome == LongFrameOutcome::Appended)
      session->notchesJoined = std::max(session->notchesJoined, session->notchesAtGrab);
    if (outcome == LongFrameOutcome::Appended && session->lastNotches > 0 && view.resources().stitcher) {
      session->planner.recordShift(session->lastNotches,
                                   stitcherRowCount(*view.resources().stitcher) - session->rowsBeforeScroll);
    }
    if (outcome == LongFrameOutcome::Appended) session->expectedShift = {};
    if (outcome == LongFrameOutcome::NoOverlap && mode == LongCaptureSubMode::Automatic) {
      // Grabbed after a whole wait for it to move on, and it did not.
      if (atRest) outcome = LongFrameOutcome::NoOverlapAtRest;
      session->unmatchedFrame = frame;
    } else {
      session->unmatchedFrame = QImage();
    }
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
  // The next frame waits longer for the scroll already made (the rules keep
  // its comparison pending).
  if (decision.action == LongFrameAction::GrabAgain) decision = {};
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
  if (decision.log) logLongCapture(decision.log);
  if (decision.action == LongFrameAction::Finish) {
    if (decision.tellUser) session->endedUnsure = true;
    finishLongCapture(view);
    return;
  }
  // The notches that started a manual capture reach the window once its first frame is in.
  if (firstFrame && session->heldNotches > 0 && !frame.isNull()) {
    const int notches = std::exchange(session->heldNotches, 0);
    const auto direction = live.longScrollHorizontal ? platform::WheelDirection::Right : platform::WheelDirection::Down;
    if (longCaptureWheel().postNotches(session->targetRootPixel.x(), session->targetRootPixel.y(), direction, notches)) {
      session->countOwnNotches(notches);
      live.longScrollPendingComparison = true;
      session->ensureManualTimer();
      return;
    }
    logLongCapture("手动长截图滚轮转发失败，等待重试");
  }
  if (decision.action == LongFrameAction::StopTimer && !live.longScrollPendingComparison) session->timer_.stop();
}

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

}  // namespace vex::capture
