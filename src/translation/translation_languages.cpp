/*
 * Maps language tags from outside to the codes of TranslationLanguageTable and converts between
 * UTF-8 and Unicode scalars. Both normalizers lower-case a copy of the tag and try the Chinese
 * forms first, then fall back to the first subtag; they differ in how they treat a language
 * outside the table. resolveAutoTargetLanguage builds on the stricter normalizer and looks at the
 * text itself only when the source is undecided.
 */
#include "translation/translation_languages.h"

#include <algorithm>

namespace vex::translation {
namespace {

std::string lowerDashed(std::string_view tag) {
  std::string s(tag);
  for (char& c : s) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// "zh-Hans", "zh-Hant" or empty.
std::string chineseForm(const std::string& lower) {
  // Whole tags are compared, already lower-cased and dashed: "zh_TW" arrives here as "zh-tw".
  for (const char* t : {"zh", "zh-cn", "zh-sg", "zh-hans", "zh-chs"})
    if (lower == t) return "zh-Hans";
  for (const char* t : {"zh-tw", "zh-hk", "zh-mo", "zh-hant", "zh-cht"})
    if (lower == t) return "zh-Hant";
  return {};
}

std::string firstSubtag(const std::string& s) { return s.substr(0, s.find('-')); }

bool isIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x323AF);
}

}  // namespace

bool isTranslationLanguageCode(std::string_view code) {
  return std::any_of(TranslationLanguageTable.begin(), TranslationLanguageTable.end(),
                     [&](const TranslationLanguage& l) { return l.code == code; });
}

std::string normalizeLanguageTag(std::string_view tag) {
  std::string lower = lowerDashed(tag);
  // Must come before the cut to the first subtag, which would shrink "zh-tw" to "zh" and lose the
  // script.
  if (std::string zh = chineseForm(lower); !zh.empty()) return zh;
  std::string first = firstSubtag(lower);
  // "en-US" gives "en"; a language outside the table, such as "sv", gives "auto".
  return isTranslationLanguageCode(first) ? first : "auto";
}

std::string normalizeHelperLanguageCode(std::string_view tag) {
  std::string lower = lowerDashed(tag.empty() ? std::string_view("auto") : tag);
  if (std::string zh = chineseForm(lower); !zh.empty()) return zh;
  // The first subtag as written (only its case of "_" is normalised).
  std::string asWritten(tag.empty() ? std::string_view("auto") : tag);
  std::replace(asWritten.begin(), asWritten.end(), '_', '-');
  // No table check here, so "sv_SE" stays "sv".
  return firstSubtag(asWritten);
}

std::string resolveAutoTargetLanguage(std::string_view source, std::string_view text) {
  std::string code = normalizeLanguageTag(source);
  if (code == "zh-Hans" || code == "zh-Hant") return "en";
  if (code != "auto") return "zh-Hans";
  // With the source undecided, a single ideograph anywhere in the text is enough to choose
  // English.
  for (char32_t c : utf8ToScalars(text))
    if (isIdeograph(c)) return "en";
  return "zh-Hans";
}

std::u32string utf8ToScalars(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow, -1 marking one that cannot start a sequence. For
    // E4 B8 AD, 0xE4 >> 4 is 14, so two follow and v becomes 0x4E2D.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 2) ok = false;
      else v = (v << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skipping just one byte lets a valid character right after a broken lead byte still be
      // decoded.
      ++i;
      continue;
    }
    out.push_back(v);
    i += extra + 1;
  }
  return out;
}

std::string scalarsToUtf8(std::u32string_view scalars) {
  std::string out;
  for (char32_t c : scalars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

size_t utf16Length(std::string_view utf8) {
  size_t n = 0;
  // Scalars from 0x10000 up take a surrogate pair in UTF-16.
  for (char32_t c : utf8ToScalars(utf8)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace vex::translation
