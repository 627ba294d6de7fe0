#pragma once
// The rules of a scrolling capture, without a display: the size check of the
// region, what happens after each frame (count failures and unchanged frames,
// scroll on, pause or finish), how many wheel notches the next automatic step
// posts, and the transposition of horizontal frames. The capture loop in
// scroll_capture.cpp applies them on the main thread.

#include "capture/stitch/long_image_stitcher.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vex::capture {

// The sampling cadence of every sub-mode.
inline constexpr int kLongCaptureFrameIntervalMs = 180;
// Consecutive failures that end an automatic capture.
inline constexpr int64_t kLongCaptureMaxFailures = 5;
// Unchanged frames after a scroll that end an automatic capture.
inline constexpr int64_t kLongCaptureStableFramesToFinish = 2;
// What one automatic step aims to scroll, in pixels.
inline constexpr int64_t kLongCaptureStepPixels = 260;
// Rows two frames share at the least, beyond the bands: the overlap search
// needs them to find one sure match. A quarter of the region when that is more.
inline constexpr int64_t kLongCaptureMinOverlapPixels = 64;
// The region may hold at most this many bytes of RGBA pixels.
inline constexpr int64_t kLongCaptureMaxRegionBytes = 134217728;

enum class LongCaptureSubMode { Automatic, Manual, ListPager };

struct LongCapturePixelSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The region's size in pixels (ceil of points x scale; a scale that is not
// positive counts as 1), or none when it is empty or too large to capture.
std::optional<LongCapturePixelSize> longCaptureRegionPixels(double widthPoints, double heightPoints, double scale);

// The counters the loop keeps between frames.
struct LongCaptureLoopState {
  int64_t stableScrolls = 0;      // 0..2
  int64_t failures = 0;           // 0..5
  bool pendingComparison = false; // a scroll was made or seen since the last frame
};

// A frame's outcome: a failed grab, or the stitcher's status (0..4).
// NoOverlapAtRest: no match again, and the view did not move at all in the
// wait since the frame that found none: it never will join.
enum class LongFrameOutcome { GrabFailed, Appended, Unchanged, NoOverlap, InvalidFrame, LimitReached, NoOverlapAtRest };

enum class LongFrameAction {
  Continue,     // nothing more this frame (the timer keeps running)
  PostScroll,   // automatic: post the next scroll
  // Automatic: the last scroll showed no movement yet. The end of the
  // content, or a program too busy to draw it in time: the next frame is
  // grabbed without a scroll and waits longer for that same one (a second
  // scroll would reach a busy program together with the first and move the
  // view past what a frame can join).
  GrabAgain,
  StopTimer,    // manual: pause sampling until the next forward scroll
  Finish,       // end the capture, keeping what was stitched
};

struct LongFrameDecision {
  LongFrameAction action = LongFrameAction::Continue;
  // The line to log (without the "[Vexmora] " prefix), or null.
  const char* log = nullptr;
  // The capture ends because the new content could not be matched for sure:
  // the user is told that the image stops there.
  bool tellUser = false;
};

// Updates the counters for one frame and says what the loop does next. After
// GrabAgain the comparison with the last scroll stays pending.
LongFrameDecision decideAfterLongFrame(LongCaptureLoopState& state, LongCaptureSubMode mode,
                                       LongFrameOutcome outcome);
// After a failed attempt to post a scroll: counts it; Finish at the limit.
LongFrameDecision decideAfterFailedScroll(LongCaptureLoopState& state);

// X11 scrolls in wheel notches, not pixels: the planner learns how far one
// notch moves the content from the shifts it measured and asks for as many
// notches as come closest to the step, never more than the region's extent
// along the scroll axis less the overlap the stitcher needs. The largest
// notch measured counts: a step cut short at the end of the content, or one
// measured too early, never makes the next step longer.
class WheelNotchPlanner {
 public:
  explicit WheelNotchPlanner(int64_t regionExtentPixels, int64_t stepPixels = kLongCaptureStepPixels);
  // Notches for the next step (at least 1).
  int64_t nextNotches() const;
  // The content moved by `shiftPixels` after `notches` notches (0: nothing moved).
  void recordShift(int64_t notches, int64_t shiftPixels);
  // Pixels one notch moves, as measured so far; 0 before any measurement.
  double pixelsPerNotch() const { return pixelsPerNotch_; }
  // The farthest a step may move the content.
  int64_t stepLimit() const { return limit_; }
  // The shift `notches` notches should give, for the stitcher to hold its
  // match against; no bounds before the first measurement.
  StitchShiftBounds expectedShift(int64_t notches) const;

 private:
  int64_t limit_;
  int64_t step_;
  double pixelsPerNotch_ = 0;
};

// When a frame grabbed while the content may still move counts as settled:
// after `minWaitMs`, when two grabs in a row are equal (and, once a scroll was
// made, differ from the frame before it); after `maxWaitMs` whatever was seen.
// After a scroll the view must also have held still for as long as the
// program took to show the scroll's first movement (at most
// kSettleStillAfterScrollMaxMs): a program that takes each wheel notch
// apart, slowly on a busy machine, holds still between two notches for
// about that long, and a frame taken there would be half a step.
// The first frame comes as the region is uncovered, and the window below
// repaints it only then, its bare background showing meanwhile: with
// `expectShown` it waits for what the region showed when the capture began,
// and takes anything else only at `maxWaitMs` (the content changed since).
struct FrameSettleRule {
  int pollMs = 30;
  int minWaitMs = 0;
  int maxWaitMs = 600;
  bool expectChange = false;
  bool expectShown = false;
};
inline constexpr int64_t kSettleStillAfterScrollMaxMs = 600;
class FrameSettleWatch {
 public:
  explicit FrameSettleWatch(FrameSettleRule rule) : rule_(rule) {}
  // One grab, `elapsedMs` after the first: whether it equals the grab before
  // it, whether it differs from the last stitched frame and whether it equals
  // what the region showed when the capture began. True: take it.
  bool settled(int64_t elapsedMs, bool sameAsLastGrab, bool differsFromPrevious, bool equalsShown = false);
  const FrameSettleRule& rule() const { return rule_; }

 private:
  FrameSettleRule rule_;
  bool changeSeen_ = false;
  int64_t changeSeenAtMs_ = 0;
  int64_t stillSinceMs_ = 0;  // when the latest run of equal grabs began
};
// The rule for the next frame of a sub-mode: `firstFrame` (nothing stitched
// yet), `scrolled` (a scroll was made or seen since the last frame),
// `endInSight` (the frame before showed no movement after its scroll, so an
// automatic capture ends if this one shows none either) and `afterUnmatched`
// (the frame before found no match: a program slow to draw the scroll, on a
// busy machine notch by notch, is still drawing it).
FrameSettleRule settleRuleFor(LongCaptureSubMode mode, bool firstFrame, bool scrolled, bool endInSight = false,
                              bool afterUnmatched = false);
// The rule for the view a person ends the capture on, joined as the last
// frame: before anything was stitched, the first frame's. After notches that
// no joined frame shows (`msSinceNotch` since the last was sent; negative:
// none), not before a program has had as long to draw them as the loop
// gives a scroll's first movement (kSettleStillAfterScrollMaxMs), and at
// rest: the view may already differ from the last frame by the earlier of
// them and still wait for the rest. Otherwise once a repaint under way has
// finished, briefly.
FrameSettleRule lastViewSettleRule(bool firstFrame, int64_t msSinceNotch);
// How long an automatic capture waits for a view that is late with a scroll
// (no movement yet, or a part of it) before it takes that view as final.
inline constexpr int kSettleLateScrollMaxMs = 3000;

// Copies the pixel at row i, column j of `source` (width x height, 4 bytes a
// pixel) to row j, column i of `destination`. False when a buffer is missing,
// a size is below 1 or the buffers are the same.
bool transposeRGBA(const uint8_t* source, int64_t width, int64_t height, uint8_t* destination);

}  // namespace vex::capture
