#pragma once
// The numbers the diagnostics are judged by: memory amounts in whole MiB, the
// thresholds of the memory tests, the time settings read from the
// environment and the phrases the built-in user guide must hold. Plain logic.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vex::selftest {

inline constexpr uint64_t kCaptureRetainedLimitMiB = 24;  // at most
inline constexpr uint64_t kTrayOpenGrowthLimitMiB = 24;   // at most
inline constexpr uint64_t kRetainedBelowMiB = 25;         // tray and desktop tools: below

// Whole MiB, rounded down.
constexpr uint64_t mebibytes(uint64_t bytes) { return bytes >> 20; }
// Later minus earlier, 0 when later is smaller.
constexpr uint64_t growthBytes(uint64_t earlier, uint64_t later) { return later > earlier ? later - earlier : 0; }

struct CancelFigures {
  uint64_t baselineBytes = 0;
  uint64_t openBytes = 0;
  uint64_t finalBytes = 0;  // 0: the measurement failed
  bool configured = true;   // the whiteboard hook's result in whiteboard mode
  uint64_t overlaysLeft = 0;
};
bool cancelPasses(const CancelFigures& figures);

struct TrayMemoryFigures {
  uint64_t baseBytes = 0;
  uint64_t openBytes = 0;
  uint64_t finalBytes = 0;
};
bool trayMemoryPasses(const TrayMemoryFigures& figures);

bool desktopMemoryToolPasses(bool toolStillVisible, uint64_t baselineBytes, uint64_t finalBytes);

// Seconds from an environment value: a number above 0, else the default.
// Absent, empty, "0", negative and non-numbers all give the default.
double positiveSecondsOr(std::optional<std::string_view> value, double fallback);
// Milliseconds between two times in seconds, rounded; 0 when negative.
uint64_t elapsedMilliseconds(double from, double to);

// The built-in user guide holds the command syntax, the double-press rule and
// the action schema version, and nothing about a source repository.
bool userGuidePasses(std::string_view guide);

}  // namespace vex::selftest
