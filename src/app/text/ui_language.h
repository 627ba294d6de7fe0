#pragma once
// The UI language: `VexmoraUiLanguage` in the user defaults (0 Simplified
// Chinese, 1 English; any other stored value shows Chinese). It is not a
// registered default: the first launch writes it from the user's preferred
// languages, later launches read it back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vex::app {

inline constexpr char kUiLanguageDefaultsKey[] = "VexmoraUiLanguage";
inline constexpr long long kUiLanguageChinese = 0;
inline constexpr long long kUiLanguageEnglish = 1;

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The user's preferred languages, most preferred first: the entries of
// LANGUAGE (colon-separated), then LC_ALL, LC_MESSAGES and LANG. Empty
// values and the "C" and "POSIX" locales (with any codeset) name no language
// and are skipped; codesets and modifiers are dropped and '_' becomes '-'
// ("zh_TW.UTF-8" -> "zh-TW"). Repeats are kept once.
std::vector<std::string> preferredLanguages(const EnvironmentLookup& environment);
std::vector<std::string> preferredLanguages();  // from the process environment

// 0 (Chinese) when the first preferred language begins with "zh", else 1
// (also when there is none).
long long uiLanguageForPreferredLanguages(const std::vector<std::string>& languages);

// Launch step: when `VexmoraUiLanguage` has no stored value, store the choice
// for the preferred languages; then set the process-wide flag from the stored
// value (English exactly when it is 1). Returns the stored value.
long long applyUiLanguageAtLaunch(const EnvironmentLookup& environment);
long long applyUiLanguageAtLaunch();

// The settings window's language choice: stores it and switches the flag.
void storeUiLanguageChoice(bool english);

}  // namespace vex::app
