#pragma once
// Names and small texts of history entry files, as plain functions: the file
// stem "<created milliseconds>_<identifier>", the meta file's key=value text,
// and the integer and label rules its reader applies. No Qt, no locale.

#include "capture/output/capture_artifact_metadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::history {

struct HistoryStem {
  int64_t createdUnixMilliseconds = 0;
  std::string identifier;
};

// Empty when the time is below 1 or the identifier is not 32 characters 0-9/a-f.
std::string makeHistoryStem(int64_t createdUnixMilliseconds, std::string_view identifier);
// Exactly one "_" at neither end; 1 to 18 digits worth at least 1; 32 lower-case
// hexadecimal characters.
std::optional<HistoryStem> parseHistoryStem(std::string_view stem);

// One decimal 64-bit integer with an optional sign, white space around it
// ignored, nothing else, within [minimum, maximum].
std::optional<int64_t> parseMetaInteger(std::string_view text, int64_t minimum, int64_t maximum);

// True for valid UTF-8 (RFC 3629).
bool isValidUtf8(std::string_view bytes);

// A type label: 1 to 16 UTF-16 units of valid UTF-8 without a line-break
// character (LF, VT, FF, CR, NEL, LS, PS).
bool isValidTypeLabel(std::string_view utf8);

inline constexpr size_t kHistoryMetaLimit = 4096;
inline constexpr size_t kHistorySearchLimit = 65536;
inline constexpr size_t kHistoryContentLimit = 1048576;
inline constexpr size_t kHistoryEditLimit = 268435456;
// Decoded pixels of an entry's picture at 4 bytes a pixel (long scrolling captures are large).
inline constexpr uint64_t kHistoryImageBudgetBytes = uint64_t(1024) << 20;

// The meta file's text for a record and a label, numbers in the C locale.
std::string formatHistoryMeta(const vex::capture::ArtifactMetadata& metadata,
                              std::string_view typeLabelUtf8);

// What the listing needs from a meta file that passed every rule.
struct HistoryMetaSummary {
  std::string typeLabelUtf8;
};
// Checks a meta file's bytes against the stem it belongs to.
std::optional<HistoryMetaSummary> parseHistoryMeta(std::string_view bytes, const HistoryStem& stem);

// A meta file in place of a damaged or missing one, for an entry whose PNG
// still reads: the stem gives the identifier and the time, the picture its
// size; every other value of the damaged text that still passes its rule is
// kept (the type label among them), the rest falls back to a plain picture's.
std::string rebuildHistoryMeta(std::string_view damagedBytes, const HistoryStem& stem, int32_t pixelWidth,
                               int32_t pixelHeight);

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view truncateUtf8Prefix(std::string_view utf8, size_t limit);

}  // namespace vex::history
