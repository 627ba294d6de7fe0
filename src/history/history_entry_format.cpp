/*
 * Builds, checks and repairs the texts that identify and describe a history entry.
 * formatHistoryMeta writes key=value lines; parseHistoryMeta accepts such a text only when it
 * passes the checks and agrees with the stem, while rebuildHistoryMeta salvages single values from
 * a broken one and sends them through the same formatter. Reader and repair share parseMetaInteger
 * and isValidTypeLabel, so a value is judged alike in both. The functions keep no state between
 * calls, and rejected input ends in an empty result or a fallback value.
 */
#include "history/history_entry_format.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

namespace vex::history {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes one UTF-8 sequence at i (assumes valid input); returns its code point.
char32_t decodeAt(std::string_view s, size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  // Unchecked reads: a cut sequence would run past the end, so callers validate first. E2 80 A8
  // goes 0x2, 0x80, 0x2028, and i moves on by 3.
  for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += length;
  return cp;
}

void appendInteger(std::string& out, int64_t value) {
  // A 64-bit integer needs at most 20 characters, sign included, so the conversion cannot fail for
  // lack of room.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

void appendUnsigned(std::string& out, uint64_t value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

// "%.17g" without the process locale.
void appendDouble17(std::string& out, double value) {
  char buffer[64];
  // 17 significant digits bring any finite double back exactly when read again; 0.1 becomes
  // 0.10000000000000001.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace

std::string makeHistoryStem(int64_t createdUnixMilliseconds, std::string_view identifier) {
  if (createdUnixMilliseconds < 1 || !vex::capture::isArtifactIdentifier(identifier)) return {};
  std::string stem;
  appendInteger(stem, createdUnixMilliseconds);
  stem += '_';
  stem += identifier;
  return stem;
}

std::optional<HistoryStem> parseHistoryStem(std::string_view stem) {
  const size_t underscore = stem.find('_');
  if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 == stem.size()) {
    return std::nullopt;
  }
  if (stem.find('_', underscore + 1) != std::string_view::npos) return std::nullopt;
  std::string_view digits = stem.substr(0, underscore);
  std::string_view identifier = stem.substr(underscore + 1);
  // 18 digits stay below 10^18, well under the int64_t maximum of about 9.22 * 10^18, so the loop
  // below cannot overflow.
  if (digits.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Leading zeros pass, as in 007 for 7, but a value of 0 does not.
  if (value < 1 || !vex::capture::isArtifactIdentifier(identifier)) return std::nullopt;
  return HistoryStem{value, std::string(identifier)};
}

std::optional<int64_t> parseMetaInteger(std::string_view text, int64_t minimum, int64_t maximum) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // An unsigned target takes no sign, so +-5 fails here. Stopping early, as at the a of 12a, and a
  // number beyond 64 bits fail too.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  int64_t value;
  if (negative) {
    // The negative side reaches one further: 9223372036854775808 is allowed, and it becomes the
    // minimum directly because that magnitude does not fit a positive int64_t.
    if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    value = magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1
                ? std::numeric_limits<int64_t>::min()
                : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
    value = static_cast<int64_t>(magnitude);
  }
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

bool isValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    // C0 and C1 could begin only overlong forms, and leads above F4 only code points past
    // U+10FFFF; a bare continuation byte is refused here as well.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return false;
    if (i + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    const unsigned char second = p[i + 1];
    // These second bytes look well formed but are not allowed: E0 80 and F0 80 start overlong
    // forms, ED A0 80 would be the surrogate U+D800, F4 90 80 80 would be U+110000.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return false;
    }
    i += length;
  }
  return true;
}

bool isValidTypeLabel(std::string_view utf8) {
  if (utf8.empty() || !isValidUtf8(utf8)) return false;
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = decodeAt(utf8, i);
    if ((cp >= 0x0A && cp <= 0x0D) || cp == 0x85 || cp == 0x2028 || cp == 0x2029) return false;
    // Code points above U+FFFF take a surrogate pair: eight such characters make 16 units and
    // pass, nine do not.
    units += cp > 0xFFFF ? 2 : 1;
    if (units > 16) return false;
  }
  return true;
}

// The label goes in unchecked: a line break in it would start a new line of the file, so callers
// must pass one that satisfies isValidTypeLabel.
std::string formatHistoryMeta(const vex::capture::ArtifactMetadata& m, std::string_view typeLabel) {
  std::string out;
  out.reserve(256);
  out += "schema=";
  appendUnsigned(out, m.schemaVersion);
  out += "\nid=";
  out += m.identifier;
  out += "\ncreated=";
  appendInteger(out, m.createdUnixMilliseconds);
  out += "\nsource=";
  appendInteger(out, m.source);
  out += "\nmode=";
  appendInteger(out, m.captureMode);
  out += "\npixelWidth=";
  appendInteger(out, m.pixelWidth);
  out += "\npixelHeight=";
  appendInteger(out, m.pixelHeight);
  out += "\nx=";
  appendDouble17(out, m.sourceRect.x);
  out += "\ny=";
  appendDouble17(out, m.sourceRect.y);
  out += "\nw=";
  appendDouble17(out, m.sourceRect.width);
  out += "\nh=";
  appendDouble17(out, m.sourceRect.height);
  out += "\ncoordinateSpace=";
  appendInteger(out, m.sourceRect.coordinateSpace);
  out += "\nflags=";
  appendUnsigned(out, m.flags);
  out += "\ntype=";
  out += typeLabel;
  out += "\n";
  return out;
}

std::optional<HistoryMetaSummary> parseHistoryMeta(std::string_view bytes, const HistoryStem& stem) {
  if (bytes.empty() || bytes.size() > kHistoryMetaLimit || !isValidUtf8(bytes)) return std::nullopt;
  // Keys this reader checks; unknown keys are accepted and ignored.
  enum Key { kSchema, kId, kCreated, kSource, kMode, kWidth, kHeight, kFlags, kType, kKeyCount };
  // Same order as the enum, since the position found here indexes values.
  static constexpr std::string_view kNames[kKeyCount] = {
      "schema", "id", "created", "source", "mode", "pixelWidth", "pixelHeight", "flags", "type"};
  std::array<std::optional<std::string_view>, kKeyCount> values;
  std::vector<std::string_view> seen;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    // The first = splits the line, so type=a=b has the value a=b; an empty key or value rejects
    // the whole text.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == line.size()) return std::nullopt;
    std::string_view key = line.substr(0, equals);
    // Repeats are refused for unknown keys too, so every key is recorded.
    for (std::string_view other : seen) {
      if (other == key) return std::nullopt;
    }
    seen.push_back(key);
    for (int k = 0; k < kKeyCount; ++k) {
      if (key == kNames[k]) values[k] = line.substr(equals + 1);
    }
  }
  for (const auto& value : values) {
    if (!value) return std::nullopt;
  }
  constexpr int64_t kInt32Max = 2147483647;
  auto schema = parseMetaInteger(*values[kSchema], 1, 1);
  auto created = parseMetaInteger(*values[kCreated], 1, std::numeric_limits<int64_t>::max());
  // The time is compared as a number, the identifier below byte for byte; a meta file paired with
  // another entry's stem fails here.
  if (!schema || !created || *created != stem.createdUnixMilliseconds) return std::nullopt;
  if (*values[kId] != stem.identifier) return std::nullopt;
  if (!parseMetaInteger(*values[kSource], 1, 8) || !parseMetaInteger(*values[kMode], -1, 4) ||
      !parseMetaInteger(*values[kWidth], 1, kInt32Max) ||
      !parseMetaInteger(*values[kHeight], 1, kInt32Max) ||
      !parseMetaInteger(*values[kFlags], 0, 4294967295LL)) {
    return std::nullopt;
  }
  if (!isValidTypeLabel(*values[kType])) return std::nullopt;
  return HistoryMetaSummary{std::string(*values[kType])};
}

std::string rebuildHistoryMeta(std::string_view damagedBytes, const HistoryStem& stem, int32_t pixelWidth,
                               int32_t pixelHeight) {
  // The last value of a key wins; a line without "=" or a value cut short
  // simply gives nothing.
  auto value = [&](std::string_view key) -> std::optional<std::string_view> {
    std::optional<std::string_view> found;
    size_t start = 0;
    while (start < damagedBytes.size()) {
      size_t end = damagedBytes.find('\n', start);
      if (end == std::string_view::npos) end = damagedBytes.size();
      const std::string_view line = damagedBytes.substr(start, end - start);
      start = end + 1;
      const size_t equals = line.find('=');
      // An empty value does not replace an earlier one, but a later bad one does: mode=3 followed
      // by mode=9 yields 9, which is out of range and falls back to -1.
      if (equals != std::string_view::npos && line.substr(0, equals) == key && equals + 1 < line.size())
        found = line.substr(equals + 1);
    }
    return found;
  };
  auto integer = [&](std::string_view key, int64_t minimum, int64_t maximum, int64_t fallback) {
    const auto text = value(key);
    const auto parsed = text ? parseMetaInteger(*text, minimum, maximum) : std::nullopt;
    return parsed ? *parsed : fallback;
  };
  vex::capture::ArtifactMetadata m;
  m.schemaVersion = 1;
  m.identifier = stem.identifier;
  m.createdUnixMilliseconds = stem.createdUnixMilliseconds;
  // The ranges fit the narrow types, so the casts lose nothing.
  m.source = uint8_t(integer("source", 1, 8, vex::capture::kArtifactSourceReloaded));
  m.captureMode = int8_t(integer("mode", -1, 4, -1));
  m.pixelWidth = pixelWidth;
  m.pixelHeight = pixelHeight;
  // The stored rectangle is not salvaged; the new one covers the whole picture from the origin.
  m.sourceRect = {0, 0, double(pixelWidth), double(pixelHeight), 1};
  m.flags = uint32_t(integer("flags", 0, 4294967295LL, 0));
  const auto label = value("type");
  const std::string type = label && isValidUtf8(*label) && isValidTypeLabel(*label) ? std::string(*label) : "图片";
  return formatHistoryMeta(m, type);
}

std::string_view truncateUtf8Prefix(std::string_view utf8, size_t limit) {
  if (utf8.size() <= limit) return utf8;
  // utf8[cut] is in range since the size exceeds limit. For bytes 61 C3 A9 and limit 2, A9 is a
  // continuation byte, so cut goes to 1 and just 61 remains.
  size_t cut = limit;
  // Step back over continuation bytes so the cut lands before a lead byte.
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

}  // namespace vex::history
