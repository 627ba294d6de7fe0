/*
 * Works out the timing and size numbers of live captures without touching a window or timer.
 * planGifRecording fixes the interval and frame count once; gifFrameWaitMs then paces the grabs
 * while gifFrameDelayCentiseconds gives each frame its playing time. The countdown and typed delay
 * share the rounding to tenths, and text is printed and parsed in one C locale.
 */
#include "capture/live/live_capture_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <locale.h>

namespace vex::capture {

namespace {

template <size_t N>
bool inSet(const int32_t (&set)[N], int64_t v) {
  return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

template <size_t N>
int64_t nextInSet(const int32_t (&set)[N], int64_t v, int64_t fallback) {
  // With the durations 3, 5, 10: 5 gives 10, 10 wraps to 3, and 7 is not found and gives the
  // fallback.
  const auto* it = std::find(std::begin(set), std::end(set), v);
  if (it == std::end(set)) return fallback;
  ++it;
  return it == std::end(set) ? set[0] : *it;
}

locale_t cLocale() {
  // Made once and kept for the life of the process, so the decimal point doesn't depend on the
  // user's locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

constexpr int64_t kMebibytes32 = 33554432;
constexpr int64_t kMebibytes64 = 67108864;

}  // namespace

bool isAllowedGifDuration(int64_t s) { return inSet(kGifDurations, s); }
bool isAllowedGifFrameRate(int64_t f) { return inSet(kGifFrameRates, f); }
int64_t nextGifDuration(int64_t s) { return nextInSet(kGifDurations, s, kDefaultGifDurationSeconds); }
int64_t nextGifFrameRate(int64_t f) { return nextInSet(kGifFrameRates, f, kDefaultGifFrameRate); }

std::optional<GifRecordingPlan> planGifRecording(double widthPoints, double heightPoints, double scale,
                                                 int64_t frameRate, int64_t durationSeconds) {
  // Written as a negation so that NaN also falls back to 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints)) return std::nullopt;
  const double wd = std::ceil(widthPoints * scale), hd = std::ceil(heightPoints * scale);
  // Checked while still double: converting a huge value to int64_t first would be undefined.
  if (wd < 1 || hd < 1 || wd * hd > double(kMaximumGifFramePixels)) return std::nullopt;
  GifRecordingPlan plan;
  plan.pixelWidth = int64_t(wd);
  plan.pixelHeight = int64_t(hd);
  const int64_t bytes = plan.pixelWidth * plan.pixelHeight * 4;
  plan.frameRate = isAllowedGifFrameRate(frameRate) ? frameRate : kDefaultGifFrameRate;
  plan.durationSeconds = isAllowedGifDuration(durationSeconds) ? durationSeconds : kDefaultGifDurationSeconds;
  // Rounded to the nearest millisecond: 15 frames a second give 1007 / 15 = 67.
  const int64_t rateInterval = (1000 + plan.frameRate / 2) / plan.frameRate;
  // Large frames get a minimum interval. At 4000 x 3000 a frame takes 48,000,000 bytes, so the
  // floor is 150 ms; 10 frames a second for 5 s then becomes 5000 / 150 = 33 frames. A floor of 0
  // never reaches the division below, as the rate's interval is at least 33.
  const int64_t floor = bytes > kMebibytes64 ? 200 : bytes > kMebibytes32 ? 150 : 0;
  plan.frameIntervalMs = std::max(rateInterval, floor);
  plan.maximumFrames =
      rateInterval >= floor ? plan.durationSeconds * plan.frameRate : plan.durationSeconds * 1000 / floor;
  if (plan.frameIntervalMs <= 0 || plan.maximumFrames <= 0) return std::nullopt;
  return plan;
}

int32_t gifFrameDelayCentiseconds(int64_t k, int64_t n, int64_t durationSeconds) {
  if (k < 0 || n < 1 || k >= n || durationSeconds < 1) return 0;
  const int64_t t = durationSeconds * 100;
  // The difference of two rounded end times, so rounding errors cancel over the recording. For 45
  // frames in 3 s the first delays are 7, 6, 7 and all 45 sum to 300.
  const int64_t d = ((k + 1) * t + n / 2) / n - (k * t + n / 2) / n;
  return d >= 1 && d <= 2147483647 ? int32_t(d) : 0;
}

int64_t gifFrameWaitMs(int64_t next, int64_t intervalMs, int64_t elapsedMs) {
  if (intervalMs < 1 || next < 0) return 0;
  // With 100 ms intervals, frame 3 is due at 400: at 350 the wait is 50, at 420 it is 0.
  return std::max<int64_t>(0, (next + 1) * intervalMs - elapsedMs);
}

double roundToTenth(double value) { return std::round(value * 10) / 10; }

int64_t countdownTicks(double delaySeconds) {
  if (!std::isfinite(delaySeconds)) return 0;
  // Rounded to tenths first, so 2.34 s counts as 2.3 s and gives 23 ticks.
  const double t = std::round(roundToTenth(delaySeconds) * 10);
  return int64_t(std::clamp(t, 0.0, 1200.0));
}

std::string formatOneDecimal(double value) {
  char buffer[64];
  // uselocale changes the calling thread only, and the previous locale is put back right after
  // printing.
  locale_t old = uselocale(cLocale());
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  uselocale(old);
  return buffer;
}

std::string countdownText(int64_t total, int64_t elapsed) {
  // 12 of 30 ticks leave "1.8"; at or past the end the text stays "0.0".
  const double left = total > 0 && elapsed < total ? double(total - elapsed) / 10 : 0.0;
  return formatOneDecimal(left);
}

std::optional<double> parseDelaySecondsText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');
  // strtod_l would stop at an embedded NUL and accept just the part before it.
  if (s.find('\0') != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = strtod_l(s.c_str(), &end, cLocale());
  // Refuses text with no number at its start and text with anything after the number, even a
  // space.
  if (end == s.c_str() || *end != '\0') return std::nullopt;
  if (!std::isfinite(v) || v < 0 || v > 120) return std::nullopt;
  return roundToTenth(v) + 0.0;  // no "-0.0"
}

}  // namespace vex::capture
