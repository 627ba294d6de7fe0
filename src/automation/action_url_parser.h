#pragma once
// Turns a vexmora://command/positional?key=value URL into the same request its
// command line would give: the URL is rewritten into an argument list and
// handed to the command-line parser.

#include <optional>
#include <string>
#include <string_view>

#include "automation/action_request.h"

namespace vex::automation {

inline constexpr size_t kMaximumUrlBytes = 32767;

// Decodes "%XX" escapes (either case); with plusIsSpace "+" becomes a space.
// Fails on a short or non-hexadecimal escape, on any control byte (below 0x20
// or 0x7F) whether literal or decoded, and on a result that is not UTF-8.
std::optional<std::string> percentDecodeUrlComponent(std::string_view text, bool plusIsSpace);

// Outcomes of kind Action or Help carry source 1 (URL scheme).
ActionOutcome parseActionURL(std::string_view url);


}  // namespace vex::automation
