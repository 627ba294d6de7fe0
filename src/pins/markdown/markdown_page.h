#pragma once
// The text-card page: its HTML template (three placeholders: the text as
// Base64 of UTF-8, the render mode, the job's token) and its own script,
// which typesets Markdown (with task lists and $ math), code and formulas with
// the packaged libraries and reports the laid-out text piece by piece.

#include <string_view>

namespace vex::pins::markdown {

// The scheme that serves the page and everything it loads, from memory and
// from the packaged scripts; the page may load nothing else.
inline constexpr std::string_view kPageScheme = "vexmora-render";

std::string_view markdownPageTemplate();
std::string_view markdownPageScript();
std::string_view markdownPageStyle();

}  // namespace vex::pins::markdown
