/*
 * Turns measurements that others have taken into pass or fail, and environment text into a usable
 * duration. The functions keep no state and can be called in any order. The memory checks share
 * the growth and MiB helpers, so shrinking memory counts as no growth.
 */
#include "selftest/self_test_verdicts.h"

#include <charconv>
#include <cmath>

namespace vex::selftest {

bool cancelPasses(const CancelFigures& f) {
  // Whole MiB are compared, so growth of 24.9 MiB counts as 24 and passes, while 25 fails. A zero
  // reading fails before growth is considered.
  return f.finalBytes != 0 && f.baselineBytes != 0 && f.openBytes != 0 && f.configured &&
         mebibytes(growthBytes(f.baselineBytes, f.finalBytes)) <= kCaptureRetainedLimitMiB && f.overlaysLeft == 0;
}

bool trayMemoryPasses(const TrayMemoryFigures& f) {
  return f.finalBytes != 0 && f.openBytes != 0 && f.baseBytes != 0 &&
         mebibytes(growthBytes(f.baseBytes, f.openBytes)) <= kTrayOpenGrowthLimitMiB &&
         mebibytes(growthBytes(f.baseBytes, f.finalBytes)) < kRetainedBelowMiB;
}

bool desktopMemoryToolPasses(bool toolStillVisible, uint64_t baselineBytes, uint64_t finalBytes) {
  return !toolStillVisible && mebibytes(growthBytes(baselineBytes, finalBytes)) < kRetainedBelowMiB;
}

double positiveSecondsOr(std::optional<std::string_view> value, double fallback) {
  if (!value || value->empty()) return fallback;
  double seconds = 0;
  const char* end = value->data() + value->size();
  const auto [rest, error] = std::from_chars(value->data(), end, seconds);
  // The whole text must be the number: "5s" leaves a rest and gives the fallback. from_chars also
  // accepts "inf" and "nan", hence the finite check.
  if (error != std::errc() || rest != end || !std::isfinite(seconds) || seconds <= 0) return fallback;
  return seconds;
}

uint64_t elapsedMilliseconds(double from, double to) {
  // Rounds to the nearest millisecond: 0.0006 s gives 1.
  const double ms = std::round((to - from) * 1000.0);
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

bool userGuidePasses(std::string_view guide) {
  for (const std::string_view needed : {std::string_view("capture [--mode"), std::string_view("CC：500 毫秒内连续按两次 C"),
                                        std::string_view("当前动作 Schema 版本为 6")})
    if (guide.find(needed) == std::string_view::npos) return false;
  return guide.find("仓库") == std::string_view::npos;
}

}  // namespace vex::selftest
