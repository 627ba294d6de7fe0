#pragma once
// The machine-readable answers of automation: small UTF-8 JSON documents in a
// fixed key order, assembled as text (their exact bytes are an interface),
// compact and ending with one line feed. Standard C++ only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::automation {

// The text between the quotes of a JSON string. Control bytes are escaped,
// "/" is not, and a byte sequence that is not UTF-8 (a Linux file name may
// hold one) becomes U+FFFD so the document stays valid.
std::string escapeJsonString(std::string_view utf8);

// Numbers are always written in the C locale, whatever LC_NUMERIC says.
std::string jsonInteger(int64_t value);
std::string jsonFraction(double value);  // six digits after the point; 0.000000 when not finite
// Rounded to the nearest integer, halves away from zero; clamped to 64 bits.
int64_t roundHalfAwayFromZero(double value);

std::string capabilitiesDocument(std::string_view appVersion);

struct StatusValues {
  std::string appVersion;
  bool screenRecordingPermission = true;
  bool accessibilityPermission = false;
  bool historyEnabled = false;
  bool historyPaused = false;
  int64_t historyRetentionDays = 0;
  int64_t historyMaximumEntries = 0;
  int64_t pinCount = 0;
  bool historyDockVisible = false;
  bool captureActive = false;
  bool smartPasteEnabled = false;
  bool launchAtLoginEnabled = false;
};
std::string statusDocument(const StatusValues& status);

struct HistoryListItem {
  std::string identifier;
  int64_t createdUnixMilliseconds = 0;
  int64_t bytes = 0;
  std::string typeLabel;
  std::string path;
};
std::string historyListDocument(const std::vector<HistoryListItem>& items);

struct PinListItem {
  std::string identifier;
  double x = 0, y = 0, width = 0, height = 0;  // global screen points
  int64_t opacityPercent = 100;
  int64_t scalePercent = 100;
  int64_t rotationDegrees = 0;
  bool mirrored = false;
  bool mousePassthrough = false;
};
std::string pinsListDocument(const std::vector<PinListItem>& items);

struct OcrRegion {
  std::string text;
  std::string separator;
  int64_t line = 0;
  double x = 0, y = 0, width = 0, height = 0;  // fractions of the image, origin bottom left
};
// With an error the text and regions are written empty and "error" comes last.
std::string ocrResultDocument(std::string_view source, std::string_view text, const std::vector<OcrRegion>& regions,
                              const std::optional<std::string>& error = std::nullopt);

}  // namespace vex::automation
