/*
 * Picks the UI language at launch and applies later choices. A stored choice wins; without one,
 * the first language named by the environment decides, and the result is stored. Both paths set
 * the flag for text lookup and the Qt translations together, so they agree.
 */
#include "app/text/ui_language.h"

#include "app/text/localized_text.h"
#include "app/text/qt_translations.h"
#include "app/text/ui_language_store.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vex::app {

namespace {

// "zh_TW.UTF-8" -> "zh-TW", "sr_RS@latin" -> "sr-RS"; "C", "POSIX" and
// "C.UTF-8" name no language and give "".
std::string languageOfLocaleName(std::string_view name) {
    // Without a codeset or modifier this is npos, and substr then keeps the whole name.
    const std::size_t end = name.find_first_of(".@");
    std::string language(name.substr(0, end));
    if (language == "C" || language == "POSIX") return {};
    std::replace(language.begin(), language.end(), '_', '-');
    return language;
}

void addLanguage(std::vector<std::string>& languages, std::string_view localeName) {
    std::string language = languageOfLocaleName(localeName);
    if (language.empty()) return;
    // The earlier position wins: LANGUAGE "en:zh_CN" with LANG "zh_CN.UTF-8" gives en, zh-CN.
    if (std::find(languages.begin(), languages.end(), language) != languages.end()) return;
    languages.push_back(std::move(language));
}

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        // The result is copied at once, because a later change of the environment may invalidate
        // getenv's pointer.
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

}  // namespace

std::vector<std::string> preferredLanguages(const EnvironmentLookup& environment) {
    std::vector<std::string> languages;
    if (const auto list = environment("LANGUAGE")) {
        std::string_view rest(*list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            addLanguage(languages, rest.substr(0, colon));
            // npos + 1 would wrap to 0 and read the last entry forever.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto value = environment(name)) addLanguage(languages, *value);
    }
    return languages;
}

std::vector<std::string> preferredLanguages() { return preferredLanguages(processEnvironment()); }

long long uiLanguageForPreferredLanguages(const std::vector<std::string>& languages) {
    const std::string_view first = languages.empty() ? std::string_view() : std::string_view(languages.front());
    // Only the first entry counts: "en", "zh-CN" gives English.
    return first.starts_with("zh") ? kUiLanguageChinese : kUiLanguageEnglish;
}

long long applyUiLanguageAtLaunch(const EnvironmentLookup& environment) {
    std::optional<long long> stored = readStoredUiLanguage();
    // Runs only while nothing is stored, so later changes of the environment do not switch the
    // language.
    if (!stored) {
        stored = uiLanguageForPreferredLanguages(preferredLanguages(environment));
        writeStoredUiLanguage(*stored);
    }
    // Comparing with English sends any unexpected stored number to Chinese.
    setUiLanguageIsEnglish(*stored == kUiLanguageEnglish);
    applyQtTranslations(*stored == kUiLanguageEnglish);
    return *stored;
}

long long applyUiLanguageAtLaunch() { return applyUiLanguageAtLaunch(processEnvironment()); }

void storeUiLanguageChoice(bool english) {
    setUiLanguageIsEnglish(english);
    applyQtTranslations(english);
    writeStoredUiLanguage(english ? kUiLanguageEnglish : kUiLanguageChinese);
}

}  // namespace vex::app
