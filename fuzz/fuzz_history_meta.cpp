// Fuzzes the readers of history file names and meta files. The input is a
// file stem, a line feed and the meta file's bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "history/history_entry_format.h"
#include "fuzz_require.h"

using namespace vex::history;

// Checks properties of whatever the stem and meta parsers accept; a refusal by either passes
// silently. An accepted stem is rebuilt and parsed again, and also feeds the meta parser, while
// truncation is tested on the raw meta bytes whether or not they parsed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string_view stemText = input.substr(0, cut);
  // Without a line feed the whole input is the stem; npos + 1 would wrap to 0 and reuse it as
  // meta.
  const std::string_view meta = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const auto stem = parseHistoryStem(stemText);
  if (stem) {
    const auto back = parseHistoryStem(makeHistoryStem(stem->createdUnixMilliseconds, stem->identifier));
    vex::fuzz::require(back && back->createdUnixMilliseconds == stem->createdUnixMilliseconds &&
                           back->identifier == stem->identifier,
                       "stem does not round-trip");
  }
  // Lets meta parsing run even when the stem is refused.
  const HistoryStem fallback{1, "0123456789abcdef0123456789abcdef"};
  if (const auto summary = parseHistoryMeta(meta, stem ? *stem : fallback)) {
    vex::fuzz::require(meta.size() <= kHistoryMetaLimit, "meta file over its limit accepted");
    vex::fuzz::require(isValidTypeLabel(summary->typeLabelUtf8), "invalid type label accepted");
  }
  (void)parseMetaInteger(meta, INT64_MIN, INT64_MAX);
  // The limit follows the input size: 130 bytes give 130 % 64 = 2.
  const std::string_view prefix = truncateUtf8Prefix(meta, size % 64);
  vex::fuzz::require(prefix.size() <= size % 64 && meta.substr(0, prefix.size()) == prefix,
                     "truncated prefix is not a prefix");
  if (isValidUtf8(meta)) vex::fuzz::require(isValidUtf8(prefix), "truncation split a character");
  return 0;
}
