#include "app/ui_language_store.h"

#include <mutex>

namespace vex::app {

// Held in memory until the user-defaults store is available to this library.
namespace {
std::mutex gMutex;
std::optional<long long> gStored;
}  // namespace

std::optional<long long> readStoredUiLanguage() {
    std::lock_guard lock(gMutex);
    return gStored;
}

void writeStoredUiLanguage(long long language) {
    std::lock_guard lock(gMutex);
    gStored = language;
}

void removeStoredUiLanguage() {
    std::lock_guard lock(gMutex);
    gStored.reset();
}

}  // namespace vex::app
