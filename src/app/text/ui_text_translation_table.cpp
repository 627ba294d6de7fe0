// The built-in Chinese -> English table of every user-visible text.
//
// The Chinese text is the key and is compared byte for byte, so spaces,
// punctuation, line breaks and printf-style placeholders are part of it; the
// English text keeps the key's placeholders in the same order because callers
// format after the lookup. Some rows are fragments that longer messages are
// joined from, and each fragment is translated by itself.
//
// The rows live in ui_text_translations.tsv (its form: ui_text_translation_file.h).
// Keep one row per key: the reader refuses a key given twice, and
// tests/app/ui_text_translation_table_test.cpp checks the placeholders of every row.

#include "app/text/ui_text_translation_table.h"

#include "app/text/ui_text_translation_data.h"
#include "app/text/ui_text_translation_file.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace vex::app {

namespace {

std::vector<UiTextTranslation> readBuiltInTexts() {
    UiTextTranslationFileError error;
    std::optional<std::vector<UiTextTranslation>> texts = readUiTextTranslations(uiTextTranslationData(), &error);
    if (!texts) {
        std::fprintf(stderr, "vexmora: the table of UI texts cannot be read (line %d: %s); texts show as written\n",
                     error.line, error.message.c_str());
        return {};
    }
    return std::move(*texts);
}

}  // namespace

std::span<const UiTextTranslationRow> uiTextTranslationTable() {
    // Rows point into `texts`, which stays where it is for the life of the process.
    static const std::vector<UiTextTranslation> texts = readBuiltInTexts();
    static const std::vector<UiTextTranslationRow> rows = [] {
        std::vector<UiTextTranslationRow> built;
        built.reserve(texts.size());
        for (const UiTextTranslation& text : texts) built.push_back({text.chinese.c_str(), text.english.c_str()});
        return built;
    }();
    return rows;
}

}  // namespace vex::app
