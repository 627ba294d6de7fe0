// The scrolling capture's loop rules: the region's size check, the outcome of
// frame sequences in each sub-mode, the wheel-notch planner and the transposition.
#include "capture/live/scroll_capture_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vex::capture {

namespace scroll_capture_rules_test {
namespace {

TEST(ScrollCaptureRules, RegionSizeCheck) {
  struct Case {
    double w, h, scale;
    bool ok;
    int64_t pw, ph;
  };
  const Case cases[] = {
      {100.2, 50, 2, true, 201, 100},
      {800, 600, 0, true, 800, 600},        // a scale that is not positive counts as 1
      {0.2, 10, 1, true, 1, 10},            // ceil keeps a sliver
      {0, 10, 1, false, 0, 0},
      {4096, 8192, 1, true, 4096, 8192},    // exactly 2^25 pixels, 128 MiB
      {4096, 8193, 1, false, 0, 0},         // one row more
      {1e12, 1e12, 2, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto px = longCaptureRegionPixels(c.w, c.h, c.scale);
    ASSERT_EQ(px.has_value(), c.ok) << c.w << "x" << c.h;
    if (px) {
      EXPECT_EQ(px->width, c.pw);
      EXPECT_EQ(px->height, c.ph);
    }
  }
}

using O = LongFrameOutcome;
using A = LongFrameAction;

// Runs frames through the rules as the loop does (a successful scroll after PostScroll).
std::vector<A> run(LongCaptureSubMode mode, const std::vector<O>& frames, LongCaptureLoopState* end = nullptr) {
  LongCaptureLoopState s;
  std::vector<A> actions;
  for (O o : frames) {
    const LongFrameDecision d = decideAfterLongFrame(s, mode, o);
    actions.push_back(d.action);
    if (d.action == A::PostScroll) s.pendingComparison = true;
    if (d.action == A::Finish) break;
  }
  if (end) *end = s;
  return actions;
}

TEST(ScrollCaptureRules, AutomaticFrameSequences) {
  const auto Auto = LongCaptureSubMode::Automatic;
  struct Case {
    const char* name;
    std::vector<O> frames;
    std::vector<A> expected;
  };
  const Case cases[] = {
      // An unchanged frame after a scroll is grabbed again without scrolling:
      // the second unchanged frame is of that same scroll, and ends it.
      {"document that stops scrolling",
       {O::Appended, O::Appended, O::Unchanged, O::Unchanged},
       {A::PostScroll, A::PostScroll, A::GrabAgain, A::Finish}},
      {"target that cannot scroll: one frame, then two unchanged",
       {O::Appended, O::Unchanged, O::Unchanged},
       {A::PostScroll, A::GrabAgain, A::Finish}},
      {"a program that draws a scroll late: no second scroll before it shows",
       {O::Appended, O::Unchanged, O::Appended, O::Unchanged, O::Appended},
       {A::PostScroll, A::GrabAgain, A::PostScroll, A::GrabAgain, A::PostScroll}},
      {"a frame that fails after an unchanged one keeps the scroll pending",
       {O::Appended, O::Unchanged, O::GrabFailed, O::Appended},
       {A::PostScroll, A::GrabAgain, A::Continue, A::PostScroll}},
      {"five failed grabs in a row",
       {O::Appended, O::GrabFailed, O::GrabFailed, O::GrabFailed, O::GrabFailed, O::GrabFailed},
       {A::PostScroll, A::Continue, A::Continue, A::Continue, A::Continue, A::Finish}},
      {"failures count across grabs and stitches, a success resets them",
       {O::NoOverlap, O::GrabFailed, O::NoOverlap, O::GrabFailed, O::Appended, O::NoOverlap},
       {A::Continue, A::Continue, A::Continue, A::Continue, A::PostScroll, A::Continue}},
      {"limit keeps the image", {O::Appended, O::LimitReached}, {A::PostScroll, A::Finish}},
      {"invalid frame ends it", {O::InvalidFrame}, {A::Finish}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(Auto, c.frames), c.expected) << c.name;
}

TEST(ScrollCaptureRules, ManualPausesAndListPagerKeepsSampling) {
  EXPECT_EQ(run(LongCaptureSubMode::Manual, {O::Appended, O::GrabFailed, O::Unchanged}),
            (std::vector<A>{A::StopTimer, A::StopTimer, A::StopTimer}));
  EXPECT_EQ(run(LongCaptureSubMode::ListPager, {O::Appended, O::NoOverlap, O::GrabFailed, O::Unchanged, O::Unchanged}),
            (std::vector<A>{A::Continue, A::Continue, A::Continue, A::Continue, A::Continue}));
  EXPECT_EQ(run(LongCaptureSubMode::ListPager, {O::Appended, O::LimitReached}),
            (std::vector<A>{A::Continue, A::Finish}));
}

// Content that moved with no sure match would lose or repeat rows: the image
// ends there and the user is told, at once in manual mode (the user scrolls
// on), after five tries without scrolling in automatic mode.
TEST(ScrollCaptureRules, AnUnsureMatchEndsTheCaptureAndTellsTheUser) {
  LongCaptureLoopState manual;
  decideAfterLongFrame(manual, LongCaptureSubMode::Manual, O::Appended);
  const LongFrameDecision m = decideAfterLongFrame(manual, LongCaptureSubMode::Manual, O::NoOverlap);
  EXPECT_EQ(m.action, A::Finish);
  EXPECT_TRUE(m.tellUser);

  LongCaptureLoopState automatic;
  decideAfterLongFrame(automatic, LongCaptureSubMode::Automatic, O::Appended);
  for (int i = 1; i < kLongCaptureMaxFailures; ++i) {
    const LongFrameDecision d = decideAfterLongFrame(automatic, LongCaptureSubMode::Automatic, O::NoOverlap);
    EXPECT_EQ(d.action, A::Continue) << "try " << i;
    EXPECT_FALSE(d.tellUser);
  }
  const LongFrameDecision last = decideAfterLongFrame(automatic, LongCaptureSubMode::Automatic, O::NoOverlap);
  EXPECT_EQ(last.action, A::Finish);
  EXPECT_TRUE(last.tellUser);
  EXPECT_STREQ(last.log, "长截图连续拼接失败，保留已有结果");

  // A view that found no match and then held still through a whole wait for
  // the rest of the scroll never joins: the image ends at once.
  LongCaptureLoopState atRest;
  decideAfterLongFrame(atRest, LongCaptureSubMode::Automatic, O::Appended);
  EXPECT_EQ(decideAfterLongFrame(atRest, LongCaptureSubMode::Automatic, O::NoOverlap).action, A::Continue);
  const LongFrameDecision still = decideAfterLongFrame(atRest, LongCaptureSubMode::Automatic, O::NoOverlapAtRest);
  EXPECT_EQ(still.action, A::Finish);
  EXPECT_TRUE(still.tellUser);

  // Other ends are not about the content.
  LongCaptureLoopState other;
  EXPECT_FALSE(decideAfterLongFrame(other, LongCaptureSubMode::Automatic, O::LimitReached).tellUser);
}

// The loop's counters through an unchanged frame after a scroll: the
// comparison with that scroll stays pending for the frame grabbed again, which
// knows the end is in sight; a frame that moved clears both.
TEST(ScrollCaptureRules, GrabAgainKeepsTheScrollPending) {
  struct Row {
    O outcome;
    A action;
    int64_t stableScrolls;
    bool pending;
  };
  const std::vector<Row> rows = {
      {O::Appended, A::PostScroll, 0, false},  // the loop posts the scroll and marks it pending
      {O::Unchanged, A::GrabAgain, 1, true},
      {O::Appended, A::PostScroll, 0, false},
      {O::Unchanged, A::GrabAgain, 1, true},
      {O::Unchanged, A::Finish, 2, false},
  };
  LongCaptureLoopState s;
  for (size_t i = 0; i < rows.size(); ++i) {
    const LongFrameDecision d = decideAfterLongFrame(s, LongCaptureSubMode::Automatic, rows[i].outcome);
    EXPECT_EQ(d.action, rows[i].action) << "frame " << i;
    EXPECT_EQ(s.stableScrolls, rows[i].stableScrolls) << "frame " << i;
    EXPECT_EQ(s.pendingComparison, rows[i].pending) << "frame " << i;
    if (d.action == A::PostScroll) s.pendingComparison = true;
  }
  // Without a scroll before it an unchanged frame asks for one.
  LongCaptureLoopState fresh;
  EXPECT_EQ(decideAfterLongFrame(fresh, LongCaptureSubMode::Automatic, O::Unchanged).action, A::PostScroll);
  // The manual modes never grab again by themselves.
  LongCaptureLoopState manual;
  manual.pendingComparison = true;
  EXPECT_EQ(decideAfterLongFrame(manual, LongCaptureSubMode::Manual, O::Unchanged).action, A::StopTimer);
}

TEST(ScrollCaptureRules, UnchangedFrameWithoutAScrollKeepsTheFailures) {
  LongCaptureLoopState s;
  s.failures = 3;
  decideAfterLongFrame(s, LongCaptureSubMode::ListPager, O::Unchanged);
  EXPECT_EQ(s.failures, 3);
  s.pendingComparison = true;
  decideAfterLongFrame(s, LongCaptureSubMode::ListPager, O::Unchanged);
  EXPECT_EQ(s.failures, 0);
}

TEST(ScrollCaptureRules, FailedScrollsFinishAtFive) {
  LongCaptureLoopState s;
  for (int i = 1; i < 5; ++i) {
    const auto d = decideAfterFailedScroll(s);
    EXPECT_EQ(d.action, A::Continue);
    EXPECT_STREQ(d.log, "长截图滚轮事件创建失败，等待重试");
  }
  EXPECT_EQ(decideAfterFailedScroll(s).action, A::Finish);
}

TEST(ScrollCaptureRules, LogLinesNameTheReason) {
  LongCaptureLoopState s;
  EXPECT_STREQ(decideAfterLongFrame(s, LongCaptureSubMode::Automatic, O::LimitReached).log,
               "长截图达到高度或内存安全上限，保留已拼结果");
  EXPECT_STREQ(decideAfterLongFrame(s, LongCaptureSubMode::Automatic, O::InvalidFrame).log, "长截图帧参数无效，停止捕获");
  EXPECT_STREQ(decideAfterLongFrame(s, LongCaptureSubMode::Manual, O::GrabFailed).log,
               "手动长截图读取失败，本轮采样已暂停");
  EXPECT_STREQ(decideAfterLongFrame(s, LongCaptureSubMode::Manual, O::NoOverlap).log,
               "手动长截图拼接失败，本轮采样已暂停");
}

TEST(WheelNotchPlanner, AdaptsToTheMeasuredShiftAndStaysBelowTheRegion) {
  struct Case {
    int64_t extent;
    std::vector<std::pair<int64_t, int64_t>> measured;  // notches, shift
    int64_t expected;
  };
  const Case cases[] = {
      {600, {}, 1},                    // nothing known: one notch
      {600, {{1, 53}}, 5},             // 260 / 53 = 4.9 -> 5 notches (265 px)
      {600, {{1, 53}, {5, 0}}, 5},     // a step that moved nothing teaches nothing
      {600, {{1, 53}, {5, 100}}, 5},   // a short step (the end, an early grab) never lengthens the next
      {600, {{1, 20}}, 13},            // 20 px a notch: 260 px
      {600, {{1, 20}, {13, 520}}, 7},  // the larger notch measured holds: 40 px
      {200, {{1, 53}}, 2},             // 200 - 64 = 136 px at most: 2 notches (106 px)
      {400, {{1, 53}}, 5},             // 400 - 100 = 300 px at most: 5 notches (265 px)
      {300, {{1, 90}}, 2},             // 300 - 75 = 225 px at most: 2 notches (180 px), not 3 (270 px)
      {200, {{1, 400}}, 1},            // one notch is all the region bears
      {1080, {{3, 300}}, 3},           // 100 px a notch: 260 -> 3
  };
  for (const Case& c : cases) {
    WheelNotchPlanner p(c.extent);
    for (auto [n, shift] : c.measured) p.recordShift(n, shift);
    EXPECT_EQ(p.nextNotches(), c.expected) << "extent " << c.extent;
    if (p.pixelsPerNotch() > 0 && p.nextNotches() > 1) {
      // Never further than the region less the overlap the stitcher needs.
      EXPECT_LE(p.nextNotches() * p.pixelsPerNotch(), c.extent - std::max<int64_t>(64, c.extent / 4));
    }
  }
}

TEST(WheelNotchPlanner, ExpectsTheShiftItsNotchesGive) {
  WheelNotchPlanner p(600);
  EXPECT_EQ(p.expectedShift(1).low, 1) << "nothing known yet";
  EXPECT_EQ(p.expectedShift(1).high, INT32_MAX);
  p.recordShift(1, 20);
  const StitchShiftBounds b = p.expectedShift(13);  // 260 px, 16 either side
  EXPECT_EQ(b.low, 243);
  EXPECT_EQ(b.high, 277);
  // A stripe period or a gradient's 256 rows away is outside.
  EXPECT_LT(b.high, 260 + 48);
  EXPECT_GT(b.low, 260 - 48);
  const StitchShiftBounds small = p.expectedShift(1);
  EXPECT_EQ(small.low, 16);
  EXPECT_EQ(small.high, 24);
}

TEST(FrameSettleWatch, WaitsForTheContentToMoveAndComeToRest) {
  struct Grab {
    int64_t at;
    bool same, differs;
    bool shown = false;  // equals what the region showed when the capture began
  };
  struct Case {
    const char* name;
    FrameSettleRule rule;
    std::vector<Grab> grabs;
    int takenAt;  // index of the grab taken, -1 none
  };
  const Case cases[] = {
      {"two equal grabs without a scroll", {30, 0, 600, false}, {{0, false, false}, {30, true, false}}, 1},
      {"after a scroll: an unchanged view is not yet the answer, and the view holds still as long as it took to move",
       {30, 0, 1000, true},
       {{0, false, false}, {30, true, false}, {60, false, true}, {90, true, true}, {120, true, true}},
       4},
      {"a program that takes the notches of a step apart: its pause between them is not rest",
       {30, 0, 1000, true},
       {{0, false, false},
        {200, false, true},
        {230, true, true},
        {330, true, true},
        {360, false, true},
        {390, true, true},
        {560, true, true}},
       6},
      {"the stillness asked for is capped, and a late change gets its time past the longest wait",
       {30, 0, 1000, true},
       {{0, false, false}, {900, false, true}, {930, true, true}, {1000, true, true}, {1499, true, true}, {1500, true, true}},
       5},
      {"after a scroll: a moving view is not at rest",
       {30, 0, 1000, true},
       {{0, false, true}, {30, false, true}, {60, false, true}, {90, true, true}},
       3},
      {"a view that never moves ends at the longest wait",
       {30, 0, 1000, true},
       {{0, false, false}, {500, true, false}, {999, true, false}, {1000, true, false}},
       3},
      {"the first manual frame waits at least 90 ms",
       {30, 90, 600, false},
       {{0, false, false}, {30, true, false}, {60, true, false}, {90, true, false}},
       3},
      {"a first frame waits while the uncovered window shows its bare background",
       {30, 90, 600, false, true},
       {{0, false, false}, {90, true, false}, {120, true, false}, {300, false, false, true}, {330, true, false, true}},
       4},
      {"a first frame whose content changed since the start is taken at the longest wait",
       {30, 0, 600, false, true},
       {{0, false, false}, {30, true, false}, {570, true, false}, {600, true, false}},
       3},
  };
  for (const Case& c : cases) {
    FrameSettleWatch watch(c.rule);
    int taken = -1;
    for (size_t i = 0; i < c.grabs.size() && taken < 0; ++i)
      if (watch.settled(c.grabs[i].at, c.grabs[i].same, c.grabs[i].differs, c.grabs[i].shown)) taken = int(i);
    EXPECT_EQ(taken, c.takenAt) << c.name;
  }
}

TEST(TransposeRGBA, RowsBecomeColumnsAndBack) {
  const int64_t w = 37, h = 5;  // not a multiple of the block
  std::vector<uint8_t> src(size_t(w * h * 4)), dst(src.size()), back(src.size());
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
  ASSERT_TRUE(transposeRGBA(src.data(), w, h, dst.data()));
  for (int64_t i = 0; i < h; ++i)
    for (int64_t j = 0; j < w; ++j)
      ASSERT_EQ(std::memcmp(&dst[size_t((j * h + i) * 4)], &src[size_t((i * w + j) * 4)], 4), 0);
  ASSERT_TRUE(transposeRGBA(dst.data(), h, w, back.data()));
  EXPECT_EQ(back, src);

  EXPECT_FALSE(transposeRGBA(nullptr, w, h, dst.data()));
  EXPECT_FALSE(transposeRGBA(src.data(), 0, h, dst.data()));
  EXPECT_FALSE(transposeRGBA(src.data(), w, 0, dst.data()));
  EXPECT_FALSE(transposeRGBA(src.data(), w, h, src.data()));
}

// After a frame that found no match, an automatic capture's next grab waits
// for the view to move on and come to rest, as long as for a late scroll: a
// busy program still drawing the scroll must not use up the tries at once.
TEST(ScrollCaptureRules, AnUnmatchedViewIsWaitedOutLikeALateScroll) {
  struct Case {
    LongCaptureSubMode mode;
    bool afterUnmatched;
    int maxWaitMs;
    bool expectChange;
  };
  for (const Case c : {Case{LongCaptureSubMode::Automatic, true, kSettleLateScrollMaxMs, true},
                       Case{LongCaptureSubMode::Automatic, false, 600, false},
                       Case{LongCaptureSubMode::ListPager, true, 600, false}}) {
    const FrameSettleRule rule = settleRuleFor(c.mode, false, false, false, c.afterUnmatched);
    EXPECT_EQ(rule.maxWaitMs, c.maxWaitMs) << int(c.mode) << " " << c.afterUnmatched;
    EXPECT_EQ(rule.expectChange, c.expectChange) << int(c.mode) << " " << c.afterUnmatched;
  }
}

}  // namespace
}  // namespace scroll_capture_rules_test

}  // namespace vex::capture
