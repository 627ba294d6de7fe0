/*
 * Checks the arithmetic behind a timed GIF recording and a delayed capture, with plain numbers and
 * no window, timer or screen. A selection, rate and duration first become a frame interval and a
 * frame count; the count is then spread into per-frame delays, while a separate rule says how long
 * to wait for the next frame. The remaining tests cover the panel's value cycles, the countdown
 * and the typed delay. The tests share no objects, but the last one switches the process-wide
 * locale and has to put it back.
 */
#include "capture/live/live_capture_rules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <numeric>

namespace vex::capture {

namespace live_capture_rules_test {
namespace {

// The frame count comes from the rate unless the floor applies: 30 fps for 10 s gives 300,
// although 10000 / 33 would give 303. Once the floor lengthens the interval, the count follows it,
// rounded down: 10000 / 150 gives 66.
TEST(GifRecordingPlan, IntervalsFrameCountsAndMemoryFloors) {
  struct Case {
    const char* name;
    double w, h, scale;
    int64_t fps, duration;
    int64_t interval, frames;
  } cases[] = {
      {"3 s at 10 fps", 400, 300, 1, 10, 3, 100, 30},
      {"3 s at 15 fps", 400, 300, 1, 15, 3, 67, 45},
      {"5 fps", 400, 300, 1, 5, 5, 200, 25},
      {"20 fps", 400, 300, 1, 20, 10, 50, 200},
      {"30 fps", 400, 300, 1, 30, 10, 33, 300},
      {"3000 x 3000 px at 30 fps: 150 ms floor", 1500, 1500, 2, 30, 10, 150, 66},
      {"exactly 2^25 px: 200 ms floor", 8192, 4096, 1, 10, 3, 200, 15},
      {"floor not above the rate's interval keeps the rate", 4096, 2049, 1, 5, 10, 200, 50},
      {"rate outside the set: 10 fps", 100, 100, 1, 7, 3, 100, 30},
      {"duration outside the set: 3 s", 100, 100, 1, 10, 4, 100, 30},
      {"scale 0 counts as 1", 100, 100, 0, 10, 3, 100, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planGifRecording(c.w, c.h, c.scale, c.fps, c.duration);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->frameIntervalMs, c.interval);
    EXPECT_EQ(plan->maximumFrames, c.frames);
  }
}

TEST(GifRecordingPlan, RefusesEmptyAndTooLargeSelections) {
  EXPECT_FALSE(planGifRecording(8192, 4097, 1, 10, 3));  // just over 2^25 pixels
  EXPECT_FALSE(planGifRecording(0, 100, 1, 10, 3));
  EXPECT_FALSE(planGifRecording(100, -1, 1, 10, 3));
  EXPECT_TRUE(planGifRecording(0.2, 0.2, 1, 10, 3));  // ceil gives one pixel
  // Scaling comes before rounding up: 100.2 x 2 = 200.4 gives 201, whereas rounding first would
  // give 202.
  const auto plan = planGifRecording(100.2, 50, 2, 10, 3);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pixelWidth, 201);
  EXPECT_EQ(plan->pixelHeight, 100);
}

TEST(GifFrameDelays, AddUpToTheDurationExactly) {
  struct Case {
    int64_t frames, duration;
  } cases[] = {{30, 3}, {45, 3}, {66, 10}, {15, 3}, {300, 10}, {7, 5}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    int64_t sum = 0;
    for (int64_t k = 0; k < c.frames; ++k) {
      const int32_t d = gifFrameDelayCentiseconds(k, c.frames, c.duration);
      EXPECT_GE(d, 1);
      sum += d;
    }
    // The remainder has to be spread over the frames: 45 frames share 300 hundredths as 30 sevens
    // and 15 sixes.
    EXPECT_EQ(sum, c.duration * 100);
  }
  EXPECT_EQ(gifFrameDelayCentiseconds(0, 30, 3), 10);
  // 45 frames in 3 s: 6 and 7 hundredths.
  for (int64_t k = 0; k < 45; ++k) EXPECT_TRUE(gifFrameDelayCentiseconds(k, 45, 3) == 6 || gifFrameDelayCentiseconds(k, 45, 3) == 7);
  // Valid indexes run from 0 to frames - 1, so 30 of 30 is already past the end.
  EXPECT_EQ(gifFrameDelayCentiseconds(30, 30, 3), 0);
  EXPECT_EQ(gifFrameDelayCentiseconds(-1, 30, 3), 0);
  EXPECT_EQ(gifFrameDelayCentiseconds(0, 0, 3), 0);
  EXPECT_EQ(gifFrameDelayCentiseconds(0, 30, 0), 0);
  EXPECT_EQ(gifFrameDelayCentiseconds(0, 1000, 3), 0);  // rounds to 0: dropped
}

// Frame k is due at (k + 1) x interval from the start, and the wait is what remains of that, never
// negative: 2 x 67 - 100 = 34.
TEST(GifFrameClock, LateTicksCatchUpWithoutSlipping) {
  struct Case {
    int64_t next, interval, elapsed, wait;
  } cases[] = {
      {0, 100, 0, 100},    // the first frame one interval after the start
      {1, 67, 67, 67},     // on time: the next frame one interval later
      {1, 67, 100, 34},    // a late tick: the next one comes sooner
      {1, 67, 134, 0},     // due now
      {5, 67, 1000, 0},    // far behind: at once until caught up
      {0, 0, 10, 0},       // no interval: nothing to wait for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.next << " at " << c.elapsed);
    EXPECT_EQ(gifFrameWaitMs(c.next, c.interval, c.elapsed), c.wait);
  }
  // 150 frames at 67 ms, every tick 20 ms late: the last one is due at 10.05 s
  // and taken then, not 150 x 20 ms later.
  int64_t at = 0;
  // Here `at` is a simulated clock: frame 0 lands at 67 + 20 = 87, so frame 1 waits only 134 - 87
  // = 47.
  for (int64_t k = 0; k < 150; ++k) at += gifFrameWaitMs(k, 67, at) + (k < 149 ? 20 : 0);
  EXPECT_LE(at, 150 * 67 + 20);
}

// A value outside the set goes to the default that planGifRecording also falls back to, not to the
// nearest member: 12 fps gives 10, not 15.
TEST(GifPanelCycles, StepThroughTheSetsAndResetOutsiders) {
  EXPECT_EQ(nextGifDuration(3), 5);
  EXPECT_EQ(nextGifDuration(5), 10);
  EXPECT_EQ(nextGifDuration(10), 3);
  EXPECT_EQ(nextGifDuration(4), 3);
  EXPECT_EQ(nextGifFrameRate(5), 10);
  EXPECT_EQ(nextGifFrameRate(30), 5);
  EXPECT_EQ(nextGifFrameRate(12), 10);
}

// A tick is a tenth of a second, rounded to nearest, and the text shows total minus elapsed ticks:
// 20 - 1 gives "1.9".
TEST(TimedCountdown, TicksAndTexts) {
  EXPECT_EQ(countdownTicks(2), 20);
  EXPECT_EQ(countdownTicks(0.04), 0);
  EXPECT_EQ(countdownTicks(0.05), 1);
  EXPECT_EQ(countdownTicks(120), 1200);
  EXPECT_EQ(countdownTicks(-3), 0);
  EXPECT_EQ(countdownText(20, 0), "2.0");
  EXPECT_EQ(countdownText(20, 1), "1.9");
  EXPECT_EQ(countdownText(20, 19), "0.1");
  EXPECT_EQ(countdownText(20, 20), "0.0");
  EXPECT_EQ(countdownText(0, 0), "0.0");
}

// The limit applies before rounding to tenths, otherwise 120.01 would pass as 120.
TEST(DelayText, AcceptsAndRefusesAsTyped) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2,5", 2.5}, {"2.54", 2.5}, {"120", 120}, {"120.01", std::nullopt}, {"-1", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"3 ", std::nullopt}, {" 3", 3}, {"+4", 4},
      {"0x1p1", 2}, {"1e1", 10}, {"0", 0}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"2.", 2},
  };
  auto check = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(parseDelaySecondsText(c.text), c.value);
    }
  };
  check();
  // The user's locale (a comma for decimals) changes nothing.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    check();
    EXPECT_EQ(formatOneDecimal(2.5), "2.5");
    // Later tests in the same process would otherwise inherit the comma locale.
    std::setlocale(LC_ALL, "C");
  } else {
    // Failing rather than skipping keeps a machine without the locale from passing unnoticed.
    ADD_FAILURE() << "the de_DE.UTF-8 locale is missing (scripts/setup generates it)";
  }
}

}  // namespace
}  // namespace live_capture_rules_test

}  // namespace vex::capture
