/*
 * Turns typed text into a bounded integer, a stored step into one of three levels with its label,
 * and the accessibility switch into its description, without touching a widget.
 */
#include "settings/general_page_rules.h"

#include <charconv>

namespace vex::settings {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<int64_t> parseWholeFieldInteger(std::string_view text, int64_t maximum) {
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  size_t digits = start;
  bool negative = false;
  if (text[digits] == '+' || text[digits] == '-') {
    negative = text[digits] == '-';
    ++digits;
  }
  int64_t value = 0;
  const char* first = text.data() + digits;
  const char* last = text.data() + text.size();
  // Parsing stops at the first character that is no digit: "30 " leaves end on the space, which
  // the loop below accepts, while "30d" fails there.
  const auto [end, error] = std::from_chars(first, last, value);
  // A number too long for 64 bits is out of range anyway.
  if (end == first) return std::nullopt;
  for (const char* p = end; p < last; ++p) {
    if (!isSpace(*p)) return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) return std::nullopt;
  if (negative) value = -value;
  if (value < 1 || value > maximum) return std::nullopt;
  return value;
}

int normalizedRecognitionStability(int64_t stored) {
  // Compared at 64 bits before the cast: 4294967298 would narrow to 2, but here it gives 1.
  return stored == 0 || stored == 2 ? static_cast<int>(stored) : 1;
}

const char* recognitionStabilityText(int normalized) {
  switch (normalized) {
    case 0:
      return "低";
    case 2:
      return "高";
    default:
      return "中";
  }
}

const char* accessibilityRowDescription(bool busEnabled) {
  return busEnabled ? "用于组件识别和智能粘贴。"
                    : "未开启：组件识别只识别窗口。点击“去开启”，或在桌面设置中打开辅助技术。";
}

}  // namespace vex::settings
