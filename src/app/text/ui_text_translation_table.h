#pragma once
// The built-in table of every user-visible text: the Chinese text as written
// where it is used (the key) and its English counterpart, read once from the
// data file the build compiles in (ui_text_translations.tsv).

#include <span>

namespace vex::app {

struct UiTextTranslationRow {
    const char* chinese;  // UTF-8, compared byte for byte
    const char* english;  // UTF-8, same placeholders in the same order
};

// The rows in file order, valid for the life of the process; no key occurs
// twice. Read on the first call; empty if the compiled-in file cannot be read
// (which its test rules out for every build).
std::span<const UiTextTranslationRow> uiTextTranslationTable();

}  // namespace vex::app
