#pragma once
// The languages translation offers, and the rules that turn the tags
// providers and helpers report into those codes.

#include <array>
#include <string>
#include <string_view>

namespace vex::translation {

struct TranslationLanguage {
  std::string_view code;  // compared exactly
  std::string_view name;  // the language's own name, in every UI language
};

inline constexpr std::array<TranslationLanguage, 20> TranslationLanguageTable{{
    {"auto", "自动检测"},        {"zh-Hans", "简体中文"},       {"zh-Hant", "繁體中文"},
    {"en", "English"},          {"ja", "日本語"},              {"ko", "한국어"},
    {"fr", "Français"},         {"de", "Deutsch"},             {"es", "Español"},
    {"it", "Italiano"},         {"pt", "Português"},           {"ru", "Русский"},
    {"ar", "العربية"},          {"hi", "हिन्दी"},               {"th", "ไทย"},
    {"vi", "Tiếng Việt"},       {"id", "Bahasa Indonesia"},    {"tr", "Türkçe"},
    {"pl", "Polski"},           {"nl", "Nederlands"},
}};

bool isTranslationLanguageCode(std::string_view code);
// A table code or "auto".
std::string normalizeLanguageTag(std::string_view tag);
// Only the Chinese forms are mapped; anything else keeps its first subtag.
std::string normalizeHelperLanguageCode(std::string_view tag);
// "auto" as a target: Chinese text goes to English, everything else to
// Simplified Chinese. The text is UTF-8.
std::string resolveAutoTargetLanguage(std::string_view source, std::string_view text);

// Unicode scalar values of UTF-8 text (an invalid byte counts as U+FFFD).
std::u32string utf8ToScalars(std::string_view text);
std::string scalarsToUtf8(std::u32string_view scalars);
size_t utf16Length(std::string_view utf8);

}  // namespace vex::translation
