/*
 * Splits a guide text into trimmed, non-empty lines and tags each one with its style. It makes a
 * single pass in which the first line kept becomes the heading whatever it holds, and later lines
 * are judged by how they begin and end. Fonts and colours are left to the caller.
 */
#include "app/help/help_formatting.h"

#include <array>

namespace vex::app {

namespace {

std::string_view trim(std::string_view s, std::string_view blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::vector<HelpLine> helpLinesForContent(std::string_view text) {
  std::vector<HelpLine> lines;
  text = trim(text, " \t\r\n\v\f");
  if (text.empty()) return lines;
  static constexpr std::array<std::string_view, 4> kRemarks = {"提示：", "注意：", "Tip:", "Note:"};
  bool headingSeen = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // One past the size ends the loop. A "\r\n" pair leaves an empty piece, skipped below.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    const std::string_view line = trim(raw, " \t");
    if (line.empty()) continue;
    HelpLine out;
    out.text = std::string(line);
    if (!headingSeen) {
      out.kind = HelpLineKind::Heading;
      headingSeen = true;
    } else {
      for (std::string_view remark : kRemarks) {
        if (line.starts_with(remark)) {
          out.kind = HelpLineKind::Remark;
          // Bytes, not characters: "提示：" counts 9, "Tip:" 4.
          out.labelBytes = remark.size();
          break;
        }
      }
      // A remark ending in a colon stays a remark.
      if (out.kind != HelpLineKind::Remark && (line.ends_with("：") || line.ends_with(":")) &&
          !line.starts_with("•")) {
        out.kind = HelpLineKind::SubHeading;
      }
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

}  // namespace vex::app
