#pragma once
// The plain records every automation request becomes, whether it arrived as a
// command line or as a vexmora:// URL, and the value words both forms share.
// Standard C++ only: the parser, the validator and the fuzz targets use it
// without Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_types.h"

namespace vex::automation {

inline constexpr int32_t kActionSchemaVersion = 6;

// The source numbers of a request.
inline constexpr uint8_t kSourceCommandLine = 0;  // start-up arguments or a second instance
inline constexpr uint8_t kSourceUrlScheme = 1;

struct CaptureParameters {
  uint8_t mode = 0;            // CaptureMode
  uint8_t irregularStyle = 0;  // IrregularStyle: 0 pen, 1 freehand
  uint8_t output = 0;          // AutomationOutput
  int32_t sides = 4;           // polygon sides of a fixed capture
  int32_t width = 0;           // initial selection size in points; 0 = none
  int32_t height = 0;

  bool operator==(const CaptureParameters&) const = default;
};

// One automation request. Fields hold raw numbers rather than enums so that a
// request built from outside input can carry any value and still be judged by
// the validator.
struct ActionRequest {
  int32_t schemaVersion = kActionSchemaVersion;
  uint8_t source = kSourceCommandLine;
  std::string requestId;  // empty or 32 lower-case hexadecimal characters
  uint8_t action = 0;     // AutomationAction; 0 is invalid
  CaptureParameters capture;
  bool horizontal = false;
  std::vector<std::string> paths;
  std::string itemId;      // history or pin identifier, or "all" for pins commands
  std::string targetPath;  // the --to path
  bool value = false;      // the on/off word of the setting-like actions
  uint8_t pinCommand = 0;  // PinControlCommand of the pins action
  uint8_t settingsSection = 0;
  uint8_t ocrSource = 0;
  uint8_t ocrOutput = 0;
  int32_t numericValue = 0;  // pin percentages; the desktop tool number
  int32_t retentionDays = 0;
  int32_t maximumEntries = 0;

  bool operator==(const ActionRequest&) const = default;
};

enum class OutcomeKind : uint8_t {
  Nothing = 0,  // an empty argument list
  Action = 1,   // a validated request
  Help = 2,     // the help action; validated when it runs, like any other
  Error = 3,
};

// What a parser returns.
struct ActionOutcome {
  OutcomeKind kind = OutcomeKind::Nothing;
  ActionRequest request;  // meaningful for Action and Help
  std::string errorText;  // Error only: an English message shown unchanged
};

ActionOutcome makeActionError(std::string_view message = {});

// ASCII-only case folding: the letters A-Z and a-z compare alike, every other
// byte exactly. Never the user's locale, so a Turkish dotted I stays distinct.
bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b);
// The parsers' keyword test: `word` is `keyword`, ASCII case ignored.
inline bool isWord(std::string_view word, std::string_view keyword) { return asciiEqualsIgnoringCase(word, keyword); }
// The pieces between separators, empty ones included ("a//b" gives "a", "", "b").
std::vector<std::string_view> splitAtSeparator(std::string_view text, char separator);

// Value words (ASCII case-insensitive, whole word).
std::optional<uint8_t> parseCaptureModeWord(std::string_view word);
std::optional<uint8_t> parseAutomationOutputWord(std::string_view word);
std::optional<uint8_t> parseIrregularStyleWord(std::string_view word);
std::optional<bool> parseBooleanWord(std::string_view word);
std::optional<uint8_t> parseOcrOutputWord(std::string_view word);
std::optional<uint8_t> parseSettingsSectionWord(std::string_view word);
// The desktop tools automation can toggle: 1 scale ruler, 2 caliper, 3 angle measure.
std::optional<int32_t> parseDesktopToolWord(std::string_view word);

// A whole base-10 number of 1 to 20 characters within the signed 32-bit range;
// leading white space and one sign are accepted, nothing may follow.
std::optional<int32_t> parseInt32Strict(std::string_view text);

// Exactly 32 characters, each 0-9 or a-f.
bool isLowercaseHexId(std::string_view text);

// The feedback message (authored Chinese, shown through the UI-text lookup) of
// a result; empty for success and accepted.
std::string_view automationResultMessage(int result);

}  // namespace vex::automation
