#pragma once
// The built-in table of every user-visible text: the Chinese text as written
// where it is used (the key) and its English counterpart.

#include <span>

namespace vex::app {

struct UiTextTranslationRow {
    const char* chinese;  // UTF-8, compared byte for byte
    const char* english;  // UTF-8, same placeholders in the same order
};

// A static, read-only array in table order; no key occurs twice.
extern const UiTextTranslationRow UiTextTranslationTable[];

std::span<const UiTextTranslationRow> uiTextTranslationTable();

}  // namespace vex::app
