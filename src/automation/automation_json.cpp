/*
 * Builds the answers by appending to one string, with no tree of values in between. The document
 * functions write their braces and most commas themselves, while the append helpers add one
 * "key":value member at a time, so a member that is added or moved needs its comma placed by hand.
 * Text values go through escapeJsonString and computed numbers through jsonInteger or
 * jsonFraction, which keeps arbitrary bytes and non-finite numbers from breaking the syntax.
 * Capabilities and status open with a shared header; the lists and the OCR result carry just a
 * version. No state is kept between calls.
 */
#include "automation/automation_json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vex::automation {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[i], or 0 when none starts there.
// `prefix` receives how many bytes belong to the broken sequence (at least 1),
// so a truncated character counts as one bad sequence.
size_t validSequenceLength(std::string_view text, size_t i, size_t& prefix) {
  // Plain char may be signed, and a byte such as 0xC3 would then compare as a negative number.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  prefix = 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch together
  // with stray continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by 80..9F would spell a character below U+0800, which belongs in two bytes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 followed by 80..8F would be an overlong form of a character below U+10000; F4 followed by
    // 90 or more would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char c = byte(i + k);
    const bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    // Counts the bytes accepted so far, so the caller resumes at the byte that broke the sequence:
    // E2 82 41 returns 0 with prefix 2, which gives one replacement character and then "A".
    prefix = k + 1;
  }
  return length;
}

// The key is written unescaped, so it must be plain text without quotes, backslashes or control
// bytes; only the value is escaped.
void appendString(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":\"";
  out += escapeJsonString(value);
  out += '"';
}

// The value is copied as it stands and must already be valid JSON, such as a formatted number or
// true.
void appendRaw(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":";
  out += value;
}

void appendInteger(std::string& out, std::string_view key, int64_t value) { appendRaw(out, key, jsonInteger(value)); }
void appendBool(std::string& out, std::string_view key, bool value) { appendRaw(out, key, value ? "true" : "false"); }

// Expects the opening brace to be written already and leaves no trailing comma, so what follows
// has to bring its own.
void appendHeader(std::string& out, std::string_view appVersion) {
  appendInteger(out, "version", 1);
  out += ',';
  appendString(out, "appVersion", appVersion.empty() ? std::string_view("unknown") : appVersion);
  out += ',';
  appendInteger(out, "actionSchema", 6);
  out += ',';
  appendString(out, "platform", "Linux");
}

}  // namespace

std::string escapeJsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      switch (c) {
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        case 0x22: out += "\\\""; break;
        case 0x5C: out += "\\\\"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    size_t prefix = 1;
    const size_t length = validSequenceLength(utf8, i, prefix);
    if (length == 0) {
      out += kReplacementCharacter;
      // The prefix is at least 1, so the loop moves on even when the very first byte is bad.
      i += prefix;
    } else {
      out.append(utf8.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string jsonInteger(int64_t value) {
  char buffer[32];
  // An int64_t needs at most 19 digits and a sign, so the conversion cannot run out of room.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string jsonFraction(double value) {
  if (!std::isfinite(value)) value = 0;
  // Fixed notation writes large values in full: the largest double takes 309 digits, plus sign,
  // point and six decimals, 317 characters in all.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  std::string text(buffer, result.ptr);
  // A tiny negative value such as -0.0000001 rounds to minus zero; the sign is dropped so that
  // zero has one spelling.
  if (text == "-0.000000") text = "0.000000";
  return text;
}

int64_t roundHalfAwayFromZero(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // The constant is 2^63, one more than the largest int64_t, which a double cannot hold exactly;
  // equality must clamp too, because casting 2^63 would overflow.
  if (rounded >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (rounded <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

std::string capabilitiesDocument(std::string_view appVersion) {
  std::string out = "{";
  appendHeader(out, appVersion);
  out +=
      ",\"capabilities\":{\"capture\":true,\"longCapture\":true,"
      "\"captureModes\":[\"rect\",\"irregular\",\"long\",\"gif\",\"fixed\",\"delay\",\"whiteboard\"],"
      "\"desktopTools\":[\"scale-ruler\",\"caliper\",\"angle\"],\"ocr\":true,\"history\":true,"
      "\"historyDock\":true,\"pinControl\":true,\"screenRecordingPermission\":true,"
      "\"accessibilityPermission\":true}}\n";
  return out;
}

std::string statusDocument(const StatusValues& s) {
  std::string out = "{";
  appendHeader(out, s.appVersion);
  out += ",\"permissions\":{";
  appendBool(out, "screenRecording", s.screenRecordingPermission);
  out += ',';
  appendBool(out, "accessibility", s.accessibilityPermission);
  out += "},\"history\":{";
  appendBool(out, "enabled", s.historyEnabled);
  out += ',';
  appendBool(out, "paused", s.historyPaused);
  out += ',';
  appendInteger(out, "retentionDays", s.historyRetentionDays);
  out += ',';
  appendInteger(out, "maximumEntries", s.historyMaximumEntries);
  out += "},";
  appendInteger(out, "pinCount", s.pinCount);
  out += ',';
  appendBool(out, "historyDockVisible", s.historyDockVisible);
  out += ',';
  appendBool(out, "captureActive", s.captureActive);
  out += ',';
  appendBool(out, "smartPasteEnabled", s.smartPasteEnabled);
  out += ',';
  appendBool(out, "launchAtLoginEnabled", s.launchAtLoginEnabled);
  out += "}\n";
  return out;
}

std::string historyListDocument(const std::vector<HistoryListItem>& items) {
  std::string out = "{\"version\":1,\"items\":[";
  bool first = true;
  for (const HistoryListItem& item : items) {
    if (!first) out += ',';
    first = false;
    out += '{';
    appendString(out, "id", item.identifier);
    out += ',';
    appendInteger(out, "createdUnixMilliseconds", item.createdUnixMilliseconds);
    out += ',';
    appendInteger(out, "bytes", item.bytes);
    out += ',';
    appendString(out, "type", item.typeLabel);
    out += ',';
    appendString(out, "path", item.path);
    out += '}';
  }
  out += "]}\n";
  return out;
}

std::string pinsListDocument(const std::vector<PinListItem>& items) {
  std::string out = "{\"version\":1,\"items\":[";
  bool first = true;
  for (const PinListItem& item : items) {
    if (!first) out += ',';
    first = false;
    out += '{';
    appendString(out, "id", item.identifier);
    out += ',';
    // Position and size are rounded separately, so their sum can differ from the rounded far edge:
    // x 0.5 and width 0.5 are written as 1 and 1, though the edge lies at 1.
    appendInteger(out, "x", roundHalfAwayFromZero(item.x));
    out += ',';
    appendInteger(out, "y", roundHalfAwayFromZero(item.y));
    out += ',';
    appendInteger(out, "width", roundHalfAwayFromZero(item.width));
    out += ',';
    appendInteger(out, "height", roundHalfAwayFromZero(item.height));
    out += ',';
    appendInteger(out, "opacityPercent", item.opacityPercent);
    out += ',';
    appendInteger(out, "scalePercent", item.scalePercent);
    out += ',';
    appendInteger(out, "rotationDegrees", item.rotationDegrees);
    out += ',';
    appendBool(out, "mirrored", item.mirrored);
    out += ',';
    appendBool(out, "mousePassthrough", item.mousePassthrough);
    out += '}';
  }
  out += "]}\n";
  return out;
}

std::string ocrResultDocument(std::string_view source, std::string_view text, const std::vector<OcrRegion>& regions,
                              const std::optional<std::string>& error) {
  std::string out = "{";
  appendInteger(out, "version", 1);
  out += ',';
  appendString(out, "source", source);
  out += ',';
  appendString(out, "text", error ? std::string_view() : text);
  out += ",\"regions\":[";
  if (!error) {
    bool first = true;
    for (const OcrRegion& region : regions) {
      if (!first) out += ',';
      first = false;
      out += '{';
      appendString(out, "text", region.text);
      out += ',';
      appendInteger(out, "line", region.line);
      out += ',';
      appendString(out, "separator", region.separator);
      out += ',';
      appendRaw(out, "x", jsonFraction(region.x));
      out += ',';
      appendRaw(out, "y", jsonFraction(region.y));
      out += ',';
      appendRaw(out, "width", jsonFraction(region.width));
      out += ',';
      appendRaw(out, "height", jsonFraction(region.height));
      out += '}';
    }
  }
  out += ']';
  if (error) {
    out += ',';
    // An error that is present but empty still marks a failure, so it gets a fixed word instead of
    // an empty string.
    appendString(out, "error", error->empty() ? std::string_view("ocr_failed") : std::string_view(*error));
  }
  out += "}\n";
  return out;
}

}  // namespace vex::automation
