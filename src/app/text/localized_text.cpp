#include "app/text/localized_text.h"

#include "app/text/key_symbol_names.h"
#include "app/text/text_format.h"
#include "app/text/ui_text_translation_table.h"

#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace vex::app {

namespace {

std::atomic<bool> gUiLanguageIsEnglish{false};
std::atomic<bool> gLookupMapIsBuilt{false};

using LookupMap = std::unordered_map<std::string_view, const char*>;

// Built on the first English lookup and never rebuilt; a Chinese UI never
// pays for it. The keys view the table's own static strings.
const LookupMap& lookupMap() {
    static const LookupMap map = [] {
        LookupMap built;
        // Room for more than the table holds, so that filling never rehashes.
        built.reserve(2236);
        for (const UiTextTranslationRow& row : uiTextTranslationTable()) {
            built.emplace(row.chinese, row.english);  // a repeated key keeps the first row
        }
        gLookupMapIsBuilt.store(true);
        return built;
    }();
    return map;
}

}  // namespace

bool uiLanguageIsEnglish() { return gUiLanguageIsEnglish.load(std::memory_order_relaxed); }

void setUiLanguageIsEnglish(bool english) { gUiLanguageIsEnglish.store(english, std::memory_order_relaxed); }

bool uiTextLookupMapIsBuilt() { return gLookupMapIsBuilt.load(); }

const char* englishTextForChinese(const char* chinese) {
    if (chinese == nullptr) return "";
    if (chinese[0] == '\0' || !uiLanguageIsEnglish()) return chinese;
    const LookupMap& map = lookupMap();
    const auto found = map.find(std::string_view(chinese));
    return found == map.end() ? chinese : found->second;
}

QString localizedText(const QString& chinese) {
    if (chinese.isEmpty() || !uiLanguageIsEnglish()) return chinese;
    const QByteArray utf8 = chinese.toUtf8();
    const char* english = englishTextForChinese(utf8.constData());
    // An embedded NUL would cut the C string short; such a text has no row.
    if (english == utf8.constData() || std::strlen(utf8.constData()) != static_cast<std::size_t>(utf8.size())) {
        return chinese;
    }
    if (std::strcmp(english, utf8.constData()) == 0) return chinese;
    return QString::fromUtf8(english);
}

QString localizedFormattedText(const QString& chineseFormat, const QVariantList& args) {
    return formatText(localizedText(chineseFormat), args);
}

QString localizedDisplayText(const QString& chinese) { return textWithLinuxKeyNames(localizedText(chinese)); }

QString literalMenuText(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
  return escaped;
}

}  // namespace vex::app
