#pragma once
// Where the UI language choice is kept: the integer `VexmoraUiLanguage` of the
// user defaults. Kept behind these three calls so launch, the settings window
// and the tests read and write it one way.

#include <optional>

namespace vex::app {

std::optional<long long> readStoredUiLanguage();  // nothing when no value is stored
void writeStoredUiLanguage(long long language);
void removeStoredUiLanguage();

}  // namespace vex::app
