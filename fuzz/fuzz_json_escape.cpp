// The JSON string escaper of the automation documents receives file names
// and recognised text, which may be any bytes: its output must always be a
// valid JSON string body (valid UTF-8, no raw control byte, every quotation
// mark and backslash escaped).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/automation_json.h"
#include "fuzz_require.h"

namespace {

bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string out = vex::automation::escapeJsonString(input);
  vex::fuzz::require(validUtf8(out), "escaped text is valid UTF-8");
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    vex::fuzz::require(c >= 0x20, "no raw control byte");
    if (c == '\\') {
      vex::fuzz::require(i + 1 < out.size(), "no trailing backslash");
      ++i;  // the escaped character
    } else {
      vex::fuzz::require(c != '"', "quotation marks are escaped");
    }
  }
  if (validUtf8(input) && input.find_first_of(std::string_view("\"\\\0", 3)) == std::string_view::npos) {
    bool plain = true;
    for (const char c : input) plain = plain && static_cast<unsigned char>(c) >= 0x20;
    if (plain) vex::fuzz::require(out == input, "plain UTF-8 is written unchanged");
  }
  return 0;
}
