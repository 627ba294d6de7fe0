#include "app/text/ui_language_store.h"

#include "app/text/ui_language.h"
#include "platform/data/user_defaults.h"

namespace vex::app {

namespace {
QString key() { return QString::fromLatin1(kUiLanguageDefaultsKey); }
}  // namespace

// A stored value of the wrong type reads as 0 (Chinese) and is not replaced:
// the first-launch choice is made only when nothing is stored.
std::optional<long long> readStoredUiLanguage() {
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.hasStoredObject(key())) return std::nullopt;
    return defaults.integerForKey(key());
}

void writeStoredUiLanguage(long long language) { platform::UserDefaults::standard().setInteger(key(), language); }

void removeStoredUiLanguage() { platform::UserDefaults::standard().removeObject(key()); }

}  // namespace vex::app
