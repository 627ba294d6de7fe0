/*
 * Decodes UTF-8 by hand to shorten and clean names, and words the history label of a pin's
 * content. The cut and the name clean-up both step through text with decodeAt, where length 0
 * marks the end of the usable part, so neither ends inside a character. The clean-up drops the
 * invalid tail, then trims, then hands the rest to the cut. The label depends on its input alone
 * and looks at the path just for a single file that is no directory.
 */
#include "pins/model/pin_names.h"

#include <algorithm>
#include <cctype>

namespace vex::pins {

namespace {

bool isWide(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0x20000 && c <= 0x2FAFF);
}

// The code point starting at i and its length; length 0 for an invalid sequence.
uint32_t decodeAt(const std::string& s, size_t i, size_t* length) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = 0;
  uint32_t cp = 0, minimum = 0;
  if (c < 0x80) {
    *length = 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, minimum = 0x10000;
  } else {
    *length = 0;
    return 0;
  }
  // A sequence cut off by the end of the string is refused here, before the loop below would read
  // past it.
  if (i + n > s.size()) {
    *length = 0;
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      *length = 0;
      return 0;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Well-formed bytes can still encode a forbidden value: C0 80 decodes to 0, below the two-byte
  // minimum 0x80, and is refused.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *length = 0;
    return 0;
  }
  *length = n;
  return cp;
}

}  // namespace

std::string truncateUtf8(const std::string& text, int maxWide) {
  // Negative limits become 0 and give an empty string; 8 gives 16 units.
  const int limit = std::max(maxWide, 0) * 2;
  int width = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 0;
    const uint32_t cp = decodeAt(text, i, &length);
    if (length == 0) break;
    const int w = isWide(cp) ? 2 : 1;
    // A wide character is never split: at width 15 of 16 it needs 2, so the text ends at 15.
    if (width + w > limit) break;
    width += w;
    i += length;
  }
  return text.substr(0, i);
}

std::string normalizeThumbnailName(const std::string& typed, const std::string& defaultName) {
  // Only the valid leading part of the text counts.
  size_t valid = 0;
  while (valid < typed.size()) {
    size_t length = 0;
    decodeAt(typed, valid, &length);
    if (length == 0) break;
    valid += length;
  }
  const std::string text = typed.substr(0, valid);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  const std::string trimmed = text.substr(begin, end - begin);
  if (trimmed.empty()) return defaultName;
  if (trimmed == defaultName) return trimmed;
  return truncateUtf8(trimmed, 8);
}

std::string historyTypeLabelForPinContent(const PinLabelInput& in) {
  if (!in.hasContent || in.kind == 0) return "图片";
  if (in.kind == 1) return "颜色";
  if (in.kind == 2) return "文本";
  if (in.kind != 3 || in.fileCount != 1) return "文件";
  if (in.firstIsDirectory) return "目录";
  const size_t slash = in.firstPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? in.firstPath : in.firstPath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".bashrc" gets the plain file label,
  // while "a.tar.gz" gives "GZ".
  if (dot == std::string::npos || dot == 0) return "文件";
  std::string extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > 8) return "文件";
  for (char& c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    // isalnum follows the locale and may accept bytes from 0x80 up, so those are refused
    // separately.
    if (!std::isalnum(u) || u >= 0x80) return "文件";
    c = static_cast<char>(std::toupper(u));
  }
  if (extension == "LNK") return "快捷方式";
  return extension;
}

}  // namespace vex::pins
