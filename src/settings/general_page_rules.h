#pragma once
// The General page's plain rules: whole-field integers of the history limits
// and the interface-recognition sensitivity steps.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vex::settings {

// One optionally signed decimal integer, white space (spaces, tabs, line
// breaks) around it allowed, nothing else; accepted only within 1..maximum.
std::optional<int64_t> parseWholeFieldInteger(std::string_view text, int64_t maximum);

inline constexpr int64_t kMaximumRetentionDays = 365;
inline constexpr int64_t kMaximumHistoryEntries = 10000;

// 0 and 2 stay; anything else is the middle step.
int normalizedRecognitionStability(int64_t stored);
// "低", "中", "高" for a normalised value.
const char* recognitionStabilityText(int normalized);

// The accessibility row's description: what the bus is for while it is on;
// while it is off (as on most desktops), what recognition does without it and
// how to turn it on.
const char* accessibilityRowDescription(bool busEnabled);

}  // namespace vex::settings
