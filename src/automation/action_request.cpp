/*
 * Turns single pieces of text into the numbers of an ActionRequest, and builds the error outcomes
 * and result messages. The value-word parsers share one route: each hands its own constant table
 * to lookupWord, which compares through asciiEqualsIgnoringCase and gives the number beside the
 * matching word, or nothing. No function keeps state between calls, so their order does not
 * matter.
 */
#include "automation/action_request.h"

#include <array>
#include <utility>

namespace vex::automation {

namespace {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Scans the table from the front and takes the first match, so a word listed twice would keep its
// earlier value. Several words may share one value.
template <typename Value, size_t N>
std::optional<Value> lookupWord(std::string_view word,
                                const std::array<std::pair<std::string_view, Value>, N>& table) {
  for (const auto& [text, value] : table) {
    if (asciiEqualsIgnoringCase(word, text)) return value;
  }
  return std::nullopt;
}

constexpr bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

ActionOutcome makeActionError(std::string_view message) {
  ActionOutcome outcome;
  outcome.kind = OutcomeKind::Error;
  // An empty message is replaced, so an outcome built here has some text to show.
  outcome.errorText = message.empty() ? std::string("invalid action") : std::string(message);
  return outcome;
}

// Gives one piece more than there are separators, so empty text yields one empty piece. The pieces
// are views into `text` and must not outlive its storage.
std::vector<std::string_view> splitAtSeparator(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    // After a trailing separator this equals text.size(); the next round then finds nothing and
    // adds an empty last piece, so "a/" gives "a" and "".
    start = end + 1;
  }
}

bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths make this a whole-word test and keep b[i] within bounds below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::optional<uint8_t> parseCaptureModeWord(std::string_view word) {
  // Synonyms share a number: "fixed" and "shape" both give 4. The validator compares these numbers
  // with CaptureMode, so the two must stay in step.
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 9> kWords{{
      {"rect", 0}, {"rectangle", 0}, {"irregular", 1}, {"long", 2}, {"gif", 3},
      {"fixed", 4}, {"shape", 4}, {"delay", 5}, {"whiteboard", 6},
  }};
  return lookupWord(word, kWords);
}

std::optional<uint8_t> parseAutomationOutputWord(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 5> kWords{{
      {"interactive", 0}, {"clipboard", 1}, {"save", 2}, {"pin", 3}, {"history", 4},
  }};
  return lookupWord(word, kWords);
}

std::optional<uint8_t> parseIrregularStyleWord(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 2> kWords{{
      {"pen", 0}, {"freehand", 1},
  }};
  return lookupWord(word, kWords);
}

std::optional<bool> parseBooleanWord(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, bool>, 10> kWords{{
      {"on", true}, {"true", true}, {"1", true}, {"enable", true}, {"enabled", true},
      {"off", false}, {"false", false}, {"0", false}, {"disable", false}, {"disabled", false},
  }};
  return lookupWord(word, kWords);
}

std::optional<uint8_t> parseOcrOutputWord(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kWords{{
      {"panel", 0}, {"clipboard", 1}, {"text", 2}, {"json", 3},
  }};
  return lookupWord(word, kWords);
}

std::optional<uint8_t> parseSettingsSectionWord(std::string_view word) {
  // Numbering starts at 1 because the validator reads 0 as "no section" and accepts 1 to 9 for
  // opening one.
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 10> kWords{{
      {"capture-hotkey", 1}, {"pin-hotkey", 2}, {"permissions", 3}, {"history", 4},
      {"general", 5}, {"ocr", 6}, {"personalization", 7}, {"watermark", 7},
      {"translation", 8}, {"about", 9},
  }};
  return lookupWord(word, kWords);
}

std::optional<int32_t> parseDesktopToolWord(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, int32_t>, 3> kWords{{
      {"scale-ruler", 1}, {"caliper", 2}, {"angle", 3},
  }};
  return lookupWord(word, kWords);
}

std::optional<int32_t> parseInt32Strict(std::string_view text) {
  // Read the way the C library's base-10 conversion reads, but by hand, so
  // that neither the locale nor errno decide anything.
  if (text.empty() || text.size() > 20) return std::nullopt;
  // The 20-character limit above counts leading white space, sign and leading zeros too.
  size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Refuses text with no digits, such as "-" or blanks alone, instead of reading it as 0.
  if (i == text.size()) return std::nullopt;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Past this the value can only leave the 32-bit range; stopping early
    // also keeps 20 digits from overflowing the accumulator.
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // The loop lets 2147483648 through because "-2147483648" is valid; the same digits without a
  // minus are refused here.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool isLowercaseHexId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string_view automationResultMessage(int result) {
  switch (result) {
    case 2: return "自动化请求参数无效";
    case 3: return "Vexmora 当前正忙，请稍后重试";
    case 4: return "没有找到请求的文件或项目";
    case 5: return "没有权限执行该操作，或请求已被拒绝";
    case 6: return "当前平台不支持该自动化操作";
    case 7: return "请求超过资源限制";
    case 8: return "自动化操作执行失败";
    // Numbers without a case give an empty view. The others view string literals, so the result
    // stays valid for the whole run.
    default: return {};
  }
}

}  // namespace vex::automation
