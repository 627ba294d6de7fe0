#pragma once
// The help texts' line rules: the first non-empty line is the heading; a line
// that begins with a remark word ("提示：", "注意：", "Tip:", "Note:") gets a
// label on that word; a line that ends with a colon and is not a bullet is a
// sub-heading; everything else is body text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vex::app {

enum class HelpLineKind { Heading, Remark, SubHeading, Body };

struct HelpLine {
  HelpLineKind kind = HelpLineKind::Body;
  std::string text;             // the line trimmed of spaces and tabs
  std::size_t labelBytes = 0;   // Remark: UTF-8 bytes of the label at the start of text
};

// The styled lines of a help text, empty lines left out. A text that is empty
// after trimming white space gives no lines.
std::vector<HelpLine> helpLinesForContent(std::string_view text);

}  // namespace vex::app
