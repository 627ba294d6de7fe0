#pragma once
// The rules of a scrolling capture, without a display: the size check of the
// region, what happens after each frame (count failures and unchanged frames,
// scroll on, pause or finish), how many wheel notches the next automatic step
// posts, and the transposition of horizontal frames. The capture loop in
// scroll_capture.cpp applies them on the main thread.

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
enum class LongFrameOutcome { GrabFailed, Appended, Unchanged, NoOverlap, InvalidFrame, LimitReached };

enum class LongFrameAction {
  Continue,     // nothing more this frame (the timer keeps running)
  PostScroll,   // automatic: post the next scroll
  StopTimer,    // manual: pause sampling until the next forward scroll
  Finish,       // end the capture, keeping what was stitched
};

struct LongFrameDecision {
  LongFrameAction action = LongFrameAction::Continue;
  // The line to log (without the "[Vexmora] " prefix), or null.
  const char* log = nullptr;
};

// Updates the counters for one frame and says what the loop does next.
LongFrameDecision decideAfterLongFrame(LongCaptureLoopState& state, LongCaptureSubMode mode,
                                       LongFrameOutcome outcome);
// After a failed attempt to post a scroll: counts it; Finish at the limit.
LongFrameDecision decideAfterFailedScroll(LongCaptureLoopState& state);

// X11 scrolls in wheel notches, not pixels: the planner learns how far one
// notch moves the content from the shifts it measured and asks for as many
// notches as come closest to the step, always less than the region's extent
// along the scroll axis (with no overlap the stitcher cannot join frames).
class WheelNotchPlanner {
 public:
  explicit WheelNotchPlanner(int64_t regionExtentPixels, int64_t stepPixels = kLongCaptureStepPixels);
  // Notches for the next step (at least 1).
  int64_t nextNotches() const;
  // The content moved by `shiftPixels` after `notches` notches (0: nothing moved).
  void recordShift(int64_t notches, int64_t shiftPixels);
  // Pixels one notch moves, as measured so far; 0 before any measurement.
  double pixelsPerNotch() const { return pixelsPerNotch_; }

 private:
  int64_t extent_;
  int64_t step_;
  double pixelsPerNotch_ = 0;
};

// Copies the pixel at row i, column j of `source` (width x height, 4 bytes a
// pixel) to row j, column i of `destination`. False when a buffer is missing,
// a size is below 1 or the buffers are the same.
bool transposeRGBA(const uint8_t* source, int64_t width, int64_t height, uint8_t* destination);

}  // namespace vex::capture
