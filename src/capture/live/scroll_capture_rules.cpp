#include "capture/live/scroll_capture_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vex::capture {

std::optional<LongCapturePixelSize> longCaptureRegionPixels(double widthPoints, double heightPoints, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints)) return std::nullopt;
  const double w = std::ceil(widthPoints * scale), h = std::ceil(heightPoints * scale);
  if (!(w >= 1) || !(h >= 1)) return std::nullopt;
  // Compared in doubles first: a huge region must not overflow the product.
  if (w * h * 4 > double(kLongCaptureMaxRegionBytes)) return std::nullopt;
  return LongCapturePixelSize{int64_t(w), int64_t(h)};
}

namespace {

void countFailure(LongCaptureLoopState& s) { s.failures = std::min(s.failures + 1, kLongCaptureMaxFailures); }

}  // namespace

LongFrameDecision decideAfterLongFrame(LongCaptureLoopState& s, LongCaptureSubMode mode, LongFrameOutcome outcome) {
  const bool automatic = mode == LongCaptureSubMode::Automatic;
  const bool pager = mode == LongCaptureSubMode::ListPager;
  if (outcome == LongFrameOutcome::GrabFailed) {
    countFailure(s);
    if (!automatic) return {pager ? LongFrameAction::Continue : LongFrameAction::StopTimer,
                            "手动长截图读取失败，本轮采样已暂停"};
    if (s.failures < kLongCaptureMaxFailures) return {};
    return {LongFrameAction::Finish, "长截图连续读取失败，保留已有结果"};
  }

  const bool pending = s.pendingComparison;
  s.stableScrolls = pending && outcome == LongFrameOutcome::Unchanged
                        ? std::min(s.stableScrolls + 1, kLongCaptureStableFramesToFinish)
                        : 0;
  s.pendingComparison = false;

  switch (outcome) {
    case LongFrameOutcome::LimitReached: return {LongFrameAction::Finish, "长截图达到高度或内存安全上限，保留已拼结果"};
    case LongFrameOutcome::InvalidFrame: return {LongFrameAction::Finish, "长截图帧参数无效，停止捕获"};
    case LongFrameOutcome::NoOverlapAtRest:
      // The view held still through a whole wait for the rest of the scroll:
      // no later frame joins either.
      if (automatic) {
        countFailure(s);
        return {LongFrameAction::Finish, "长截图连续拼接失败，保留已有结果", true};
      }
      [[fallthrough]];
    case LongFrameOutcome::NoOverlap:
      countFailure(s);
      // The content moved and no sure match joins it: going on would lose or
      // repeat rows, so the image ends here, and the user hears why.
      if (pager) return {LongFrameAction::Continue, "手动长截图拼接失败，本轮采样已暂停"};
      if (!automatic) return {LongFrameAction::Finish, "手动长截图拼接失败，本轮采样已暂停", true};
      // Automatic: the next frames grab again without scrolling, for a
      // window that was still repainting.
      if (s.failures < kLongCaptureMaxFailures) return {};
      return {LongFrameAction::Finish, "长截图连续拼接失败，保留已有结果", true};
    case LongFrameOutcome::Appended: s.failures = 0; break;
    case LongFrameOutcome::Unchanged:
      if (pending) s.failures = 0;
      break;
    case LongFrameOutcome::GrabFailed: break;
  }

  if (automatic) {
    if (s.stableScrolls >= kLongCaptureStableFramesToFinish) return {LongFrameAction::Finish, nullptr};
    if (outcome == LongFrameOutcome::Unchanged && pending) {
      s.pendingComparison = true;
      return {LongFrameAction::GrabAgain, nullptr};
    }
    return {LongFrameAction::PostScroll, nullptr};
  }
  // Manual: no new scroll since this frame, so sampling pauses until the next one.
  if (!pager) return {LongFrameAction::StopTimer, nullptr};
  return {};
}

LongFrameDecision decideAfterFailedScroll(LongCaptureLoopState& s) {
  countFailure(s);
  if (s.failures >= kLongCaptureMaxFailures) return {LongFrameAction::Finish, "长截图滚轮事件创建失败，等待重试"};
  return {LongFrameAction::Continue, "长截图滚轮事件创建失败，等待重试"};
}

WheelNotchPlanner::WheelNotchPlanner(int64_t regionExtentPixels, int64_t stepPixels)
    : step_(std::max<int64_t>(stepPixels, 1)) {
  const int64_t extent = std::max<int64_t>(regionExtentPixels, 1);
  limit_ = std::max<int64_t>(1, extent - std::max(kLongCaptureMinOverlapPixels, extent / 4));
}

int64_t WheelNotchPlanner::nextNotches() const {
  // Before the first measurement one notch: the desktop's usual notch is far below any region.
  if (!(pixelsPerNotch_ > 0)) return 1;
  const double target = double(std::min(step_, limit_));
  const int64_t byStep = std::llround(target / pixelsPerNotch_);
  const int64_t byLimit = int64_t(std::floor(double(limit_) / pixelsPerNotch_));
  return std::max<int64_t>(1, std::min(byStep, byLimit));
}

void WheelNotchPlanner::recordShift(int64_t notches, int64_t shiftPixels) {
  // A step that moved nothing (the end, or a slow client) teaches nothing.
  if (notches < 1 || shiftPixels < 1) return;
  pixelsPerNotch_ = std::max(pixelsPerNotch_, double(shiftPixels) / double(notches));
}

StitchShiftBounds WheelNotchPlanner::expectedShift(int64_t notches) const {
  if (!(pixelsPerNotch_ > 0) || notches < 1) return {};
  const double expected = double(notches) * pixelsPerNotch_;
  // Room for a notch that rounds differently from step to step, no more:
  // content that repeats matches again a period away.
  const double tolerance = std::max(4.0, expected / 16);
  const double low = std::max(1.0, std::floor(expected - tolerance));
  const double high = std::min(double(INT32_MAX), std::ceil(expected + tolerance));
  return {int32_t(low), int32_t(high)};
}

bool FrameSettleWatch::settled(int64_t elapsedMs, bool sameAsLastGrab, bool differsFromPrevious, bool equalsShown) {
  if (differsFromPrevious && !changeSeen_) {
    changeSeen_ = true;
    changeSeenAtMs_ = elapsedMs;
  }
  if (!sameAsLastGrab) stillSinceMs_ = elapsedMs;
  // How long the view must hold still: one poll, or after a scroll as long
  // as its first movement took to show.
  int64_t still = rule_.pollMs;
  if (rule_.expectChange && changeSeen_) still = std::clamp<int64_t>(changeSeenAtMs_, rule_.pollMs, kSettleStillAfterScrollMaxMs);
  // A change seen late still gets its time to come to rest.
  const int64_t deadline = changeSeen_ && rule_.expectChange
                               ? std::max<int64_t>(rule_.maxWaitMs, changeSeenAtMs_ + still + rule_.pollMs)
                               : rule_.maxWaitMs;
  if (elapsedMs >= deadline) return true;
  if (elapsedMs < rule_.minWaitMs) return false;
  if (rule_.expectChange && !changeSeen_) return false;
  if (rule_.expectShown && !equalsShown) return false;
  return sameAsLastGrab && elapsedMs - stillSinceMs_ >= still;
}

FrameSettleRule settleRuleFor(LongCaptureSubMode mode, bool firstFrame, bool scrolled, bool endInSight,
                              bool afterUnmatched) {
  // The first frame comes as the region is uncovered: the window below
  // repaints it only then, and the region shows what it showed before once
  // it has. The manual modes take it at once, so it waits 90 ms at least;
  // the automatic mode takes it a timer's tick after the start.
  if (firstFrame && mode != LongCaptureSubMode::Automatic) return {30, 90, 600, false, true};
  if (firstFrame) return {30, 0, 600, false, true};
  // After a scroll: until the content has moved and come to rest, up to a
  // second for a busy client; a window that did not move is the end.
  if (scrolled && mode == LongCaptureSubMode::Automatic) {
    // The frame that would end the image waits longer: a program busy for a
    // moment (a build beside it, a page still loading) must not cut the
    // image short; at the true end this costs the user two seconds once.
    return {30, 0, endInSight ? kSettleLateScrollMaxMs : 1000, true};
  }
  // A view that found no match is waited out until it moves on (the rest of
  // the scroll arriving) and comes to rest, as long as a late scroll: grabs
  // of a view still waiting for its next part would fail again and again,
  // and end the image while the program is still drawing.
  if (afterUnmatched && mode == LongCaptureSubMode::Automatic) return {30, 0, kSettleLateScrollMaxMs, true};
  if (scrolled) return {30, 0, 600, true};
  return {30, 0, 600, false};
}

FrameSettleRule lastViewSettleRule(bool firstFrame, int64_t msSinceNotch) {
  if (firstFrame) return settleRuleFor(LongCaptureSubMode::Manual, true, false);
  constexpr int kBriefly = 300;
  if (msSinceNotch < 0) return {30, 0, kBriefly, false};
  const int wait =
      int(std::clamp<int64_t>(kSettleStillAfterScrollMaxMs - msSinceNotch, 0, kSettleStillAfterScrollMaxMs));
  return {30, wait, wait + kBriefly, false};
}

bool transposeRGBA(const uint8_t* source, int64_t width, int64_t height, uint8_t* destination) {
  if (!source || !destination || width < 1 || height < 1 || source == destination) return false;
  // Blocks keep both buffers' lines in cache for large frames.
  constexpr int64_t kBlock = 32;
  for (int64_t i0 = 0; i0 < height; i0 += kBlock) {
    const int64_t i1 = std::min(height, i0 + kBlock);
    for (int64_t j0 = 0; j0 < width; j0 += kBlock) {
      const int64_t j1 = std::min(width, j0 + kBlock);
      for (int64_t i = i0; i < i1; ++i)
        for (int64_t j = j0; j < j1; ++j)
          std::memcpy(destination + (j * height + i) * 4, source + (i * width + j) * 4, 4);
    }
  }
  return true;
}

}  // namespace vex::capture
