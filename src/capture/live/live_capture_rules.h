#pragma once
// The numbers of the live captures, as plain functions: the GIF recording's
// allowed durations and frame rates, its frame interval, frame count and
// per-frame delays; the timed capture's countdown; the typed delay.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::capture {

inline constexpr int32_t kGifDurations[] = {3, 5, 10};
inline constexpr int32_t kGifFrameRates[] = {5, 10, 15, 20, 30};
inline constexpr int64_t kDefaultGifDurationSeconds = 3;
inline constexpr int64_t kDefaultGifFrameRate = 10;
// 2^25 pixels: a frame of 4 bytes per pixel is then at most 128 MiB.
inline constexpr int64_t kMaximumGifFramePixels = 33554432;

bool isAllowedGifDuration(int64_t seconds);
bool isAllowedGifFrameRate(int64_t fps);
// The next value of the set (after the last comes the first); a value outside
// the set becomes the default.
int64_t nextGifDuration(int64_t seconds);
int64_t nextGifFrameRate(int64_t fps);

struct GifRecordingPlan {
  int64_t pixelWidth = 0, pixelHeight = 0;
  int64_t frameRate = 0, durationSeconds = 0;
  int64_t frameIntervalMs = 0;
  int64_t maximumFrames = 0;
};

// The plan for a selection of width x height points at a backing scale; none
// when the selection is empty, too large, or gives no frames (the caller then
// shows the "选区过大" alert). Values outside their sets take the defaults.
std::optional<GifRecordingPlan> planGifRecording(double widthPoints, double heightPoints, double scale,
                                                 int64_t frameRate, int64_t durationSeconds);

// Delay of frame k of N in hundredths of a second so that the delays of a
// complete recording add up to the duration; 0 when out of range (the writer
// then drops the frame).
int32_t gifFrameDelayCentiseconds(int64_t k, int64_t frameCount, int64_t durationSeconds);

// The recording's clock: frame k is due when k + 1 intervals have passed
// since the start. After frame `next - 1` was taken at `elapsedMs`, the
// time until frame `next` is due (0 when it is due already: a recording that
// fell behind catches up instead of slipping, so it keeps its frame rate
// and its frame count).
int64_t gifFrameWaitMs(int64_t next, int64_t intervalMs, int64_t elapsedMs);

// Countdown length in ticks of 0.1 s for a delay in seconds (0 to 1200).
int64_t countdownTicks(double delaySeconds);
// The text on the start item after n ticks of T ("%.1f" of the time left).
std::string countdownText(int64_t ticksTotal, int64_t ticksElapsed);

// A typed delay: "," reads as ".", the whole text must be one C-locale
// floating-point number (leading white space, sign and hexadecimal forms
// allowed), finite and within 0 to 120; the result is rounded to one decimal.
std::optional<double> parseDelaySecondsText(std::string_view text);
// round(value x 10) / 10.
double roundToTenth(double value);
// "%.1f" in the C locale.
std::string formatOneDecimal(double value);

}  // namespace vex::capture
