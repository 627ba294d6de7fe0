/*
 * Checks and decodes what the page reports, and fills the page template with a job's source.
 * parsePageMessage() splits a message and matches its token; parseLayoutFields() and the error
 * text functions decode Base64 fields through base64Decode() and utf8ToUtf16(). Parsers return
 * nothing on malformed input rather than a partial result. The functions keep no state between
 * calls.
 */
#include "pins/markdown/markdown_render_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vex::pins::markdown {

namespace {

// Keeps empty parts: n separators give n + 1 parts, and an empty text gives one empty part. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::u16string_view> split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::u16string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A whole unsigned decimal number of at most kMaximumRecordField.
std::optional<uint64_t> parseRecordField(std::u16string_view field) {
  field = trimmed(field);
  // At most 12 digits, so the sum cannot overflow before the range check, and adding two parsed
  // fields cannot wrap either.
  if (field.empty() || field.size() > 12) return std::nullopt;
  uint64_t value = 0;
  for (char16_t c : field) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + uint64_t(c - u'0');
  }
  if (value > kMaximumRecordField) return std::nullopt;
  return value;
}

int base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

}  // namespace

// Accepts surrounding white space and one leading sign: " -12 " gives -12, a lone "-" gives
// nothing.
std::optional<int64_t> parseIntegerField(std::u16string_view field) {
  field = trimmed(field);
  // The limit counts the sign too. Even 18 nines stay below the int64_t maximum of about 9.22e18,
  // so the loop needs no overflow check.
  if (field.empty() || field.size() > 18) return std::nullopt;
  bool negative = false;
  if (field.front() == u'-' || field.front() == u'+') {
    negative = field.front() == u'-';
    field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
  }
  int64_t value = 0;
  for (char16_t c : field) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + int64_t(c - u'0');
  }
  return negative ? -value : value;
}

// A message has exactly four fields separated by '|', the second being the token. With token 7,
// "x|7||" is accepted with two empty fields, while "x|8||" is dropped as belonging to another job.
// The fields are copied, so the result may outlive the body.
std::optional<PageMessage> parsePageMessage(std::u16string_view body, uint64_t token) {
  if (body.size() > kMaximumMessageUnits) return std::nullopt;
  const auto fields = split(body, u'|');
  if (fields.size() != 4) return std::nullopt;
  const auto value = parseIntegerField(fields[1]);
  // The sign is tested before the cast, because -1 would otherwise turn into the largest uint64_t
  // and could equal a token.
  if (!value || *value < 0 || uint64_t(*value) != token) return std::nullopt;
  return PageMessage{std::u16string(fields[0]), std::u16string(fields[2]), std::u16string(fields[3])};
}

// Records are separated by ';' and have six numbers each: start and length in UTF-16 units of the
// decoded text, then four measures in tenths. "0,5,123,40,250,180" gives start 0, length 5 and
// 12.3, 4.0, 25.0, 18.0. One bad record refuses the whole layout. The layout's width and height
// are not set here.
std::optional<PageLayout> parseLayoutFields(std::u16string_view base64Text, std::u16string_view recordsText) {
  const auto bytes = base64Decode(base64Text);
  if (!bytes) return std::nullopt;
  auto text = utf8ToUtf16(*bytes);
  if (!text || text->empty() || text->size() > kMaximumLayoutUnits) return std::nullopt;
  const auto records = split(recordsText, u';');
  if (records.empty() || records.size() > kMaximumLayoutRecords) return std::nullopt;
  PageLayout layout;
  layout.text = std::move(*text);
  layout.records.reserve(records.size());
  for (std::u16string_view record : records) {
    const auto fields = split(record, u',');
    if (fields.size() != 6) return std::nullopt;
    uint64_t v[6];
    for (int i = 0; i < 6; ++i) {
      const auto parsed = parseRecordField(fields[i]);
      if (!parsed) return std::nullopt;
      v[i] = *parsed;
    }
    // Keeps each range non-empty and inside the text: for 5 units, start 1 with length 4 passes,
    // but length 5 would end at 6 and is refused. The last two measures must be above zero.
    if (v[1] < 1 || v[0] + v[1] > layout.text.size() || v[4] == 0 || v[5] == 0) return std::nullopt;
    layout.records.push_back(PinGlyphRecord{int32_t(v[0]), int32_t(v[1]), double(v[2]) / 10, double(v[3]) / 10,
                                            double(v[4]) / 10, double(v[5]) / 10});
  }
  return layout;
}

// The UTF-16 conversion serves as a validity test only; the original bytes are returned. Empty
// text counts as no error text, which lets pageErrorText() use its fallback.
std::optional<std::string> decodedPageErrorText(std::u16string_view base64Text) {
  auto bytes = base64Decode(base64Text);
  if (bytes && !bytes->empty() && utf8ToUtf16(*bytes)) return bytes;
  return std::nullopt;
}

std::string pageErrorText(std::u16string_view base64Text) {
  return decodedPageErrorText(base64Text).value_or("未知错误");
}

PageSizeCheck checkPageSize(int64_t width, int64_t height, double scale) {
  // Written as a negation so that NaN, for which comparisons are false, also becomes 1.
  if (!(scale >= 1)) scale = 1;
  // The limit shrinks as the scale grows, so that height times scale stays within 8192 device
  // pixels, but not below 512: scale 2 allows 4096, and scale 20 would give 409 and is raised to
  // 512.
  const int64_t maximumHeight = std::max<int64_t>(512, int64_t(std::floor(8192.0 / scale)));
  // Tested before the other bounds, so a page that is too tall reports that even if its width is
  // invalid too.
  if (height > maximumHeight) return PageSizeCheck::TooTall;
  if (width < 100 || width > 2048 || height < 1) return PageSizeCheck::Invalid;
  return PageSizeCheck::Valid;
}

// Fills the template in one pass from left to right. Inserted values are not scanned again, so a
// value can never be taken for a placeholder.
std::string fillPageTemplate(std::string_view pageTemplate, std::string_view sourceUtf8, int renderMode,
                             uint64_t token) {
  const std::pair<std::string_view, std::string> replacements[] = {
      {"__VEXMORA_SOURCE_BASE64__", base64Encode(sourceUtf8)},
      {"__VEXMORA_RENDER_MODE__", std::to_string(renderMode)},
      {"__VEXMORA_TOKEN__", std::to_string(token)},
  };
  std::string out;
  out.reserve(pageTemplate.size() + sourceUtf8.size() * 4 / 3 + 64);
  std::size_t i = 0;
  while (i < pageTemplate.size()) {
    bool replaced = false;
    if (pageTemplate[i] == '_') {
      for (const auto& [name, value] : replacements) {
        if (pageTemplate.substr(i, name.size()) == name) {
          out += value;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    // An underscore that starts no placeholder is copied alone and the search resumes one
    // character later; in "___VEXMORA_TOKEN__" the first underscore stays and the rest is
    // replaced.
    if (!replaced) out += pageTemplate[i++];
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The uint8_t casts matter: where char is signed, a byte from 0x80 up would be sign-extended
    // and spoil the higher bits, and with them the alphabet index.
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  // One or two bytes are left over, padded to a full group: "M" gives "TQ==", "Ma" gives "TWE=".
  if (i < bytes.size()) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict form: whole groups of four, no white space, and '=' only in the last two places of the
// last group. An empty text decodes to an empty string, not to a failure.
std::optional<std::string> base64Decode(std::u16string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char16_t c = text[i + k];
      if (c == u'=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // Padding counts as zero bits, and each '=' drops one output byte: "TQ==" has the values 19,
    // 16, 0, 0, whose top eight bits are 77, 'M'.
    const uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out += char(n >> 16);
    if (padding < 2) out += char((n >> 8) & 0xFF);
    if (padding < 1) out += char(n & 0xFF);
  }
  return out;
}

// Strict decoding: one malformed sequence refuses the whole text, with no replacement characters.
// The lead byte gives the number of continuation bytes; 0xC0, 0xC1 and bytes above 0xF4 cannot
// start a valid sequence, nor can a stray continuation byte.
std::optional<std::u16string> utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = uint8_t(bytes[i]);
    uint32_t cp;
    int extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      extra = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    // Refuses a sequence cut off by the end of the input before the loop reads its continuation
    // bytes.
    if (i + std::size_t(extra) >= bytes.size() && extra > 0) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t c = uint8_t(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (c & 0x3F);
    }
    // Refuses values written with more bytes than needed, surrogates encoded as characters, and
    // values past U+10FFFF. Two-byte sequences need no test, since leads start at 0xC2.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return std::nullopt;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits
      // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
    i += std::size_t(extra) + 1;
  }
  return out;
}

// Unlike utf8ToUtf16() this cannot fail: a surrogate without its partner becomes U+FFFD, so such
// text does not survive a round trip.
std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the pair and steps over its second half, which would otherwise be read as a lone
      // surrogate on the next turn.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      // The shift binds tighter than the OR. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
      // 0xA9.
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | cp >> 18);
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace vex::pins::markdown
