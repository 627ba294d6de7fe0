#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "app/text/ui_text_translation_data.h"
#include "app/text/ui_text_translation_file.h"
#include "app/text/ui_text_translation_table.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace vex::app;

namespace ui_text_translation_table_test {

namespace {

std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return !decoded.contains(QChar::ReplacementCharacter) && decoded.toUtf8() == QByteArray(text.data(), text.size());
}

bool containsHan(std::string_view text) {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return std::any_of(decoded.begin(), decoded.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

TEST(UiTextTranslationTable, HoldsEveryTextOnceStartingWithLanguage) {
    const auto table = uiTextTranslationTable();
    ASSERT_GE(table.size(), 1076u);
    // The lookup map reserves room for 2236 entries so filling it never rehashes.
    EXPECT_LT(table.size(), 2236u);
    EXPECT_STREQ(table[0].chinese, "语言");
    EXPECT_STREQ(table[0].english, "Language");

    std::set<std::string_view> keys;
    for (const auto& row : table) {
        ASSERT_NE(row.chinese, nullptr);
        ASSERT_NE(row.english, nullptr);
        EXPECT_TRUE(keys.insert(row.chinese).second) << "repeated key: " << shown(row.chinese);
        EXPECT_NE(row.chinese[0], '\0');
        EXPECT_NE(row.english[0], '\0') << shown(row.chinese);
    }
}

// Each desktop tool has one name in the English UI: every text that names
// the tool in Chinese names it in English as the tray menu does, and no
// English text calls a tool by another name.
TEST(UiTextTranslationTable, EachDesktopToolHasOneEnglishName) {
    const struct {
        const char* chinese;
        const char* english;  // lower case
        std::vector<const char*> otherNames;
    } tools[] = {{"角尺", "try square", {"caliper", "angle ruler"}}};
    for (const auto& tool : tools) {
        int named = 0;
        for (const auto& row : uiTextTranslationTable()) {
            const QString english = QString::fromUtf8(row.english).toLower();
            if (std::string_view(row.chinese).find(tool.chinese) != std::string_view::npos) {
                ++named;
                EXPECT_TRUE(english.contains(QLatin1String(tool.english))) << shown(row.chinese) << " -> " << row.english;
            }
            for (const char* other : tool.otherNames)
                EXPECT_FALSE(english.contains(QLatin1String(other))) << shown(row.chinese) << " -> " << row.english;
        }
        EXPECT_GE(named, 3) << tool.chinese << ": the tray row, the panel title and the failure to open it";
    }
}

// Callers format after the lookup, so the English text must take the same
// arguments, in the same order and of the same kinds, as its key.
TEST(UiTextTranslationTable, EnglishKeepsTheKeysPlaceholdersInOrder) {
    for (const auto& row : uiTextTranslationTable()) {
        EXPECT_EQ(formatSpecifierTexts(row.chinese), formatSpecifierTexts(row.english))
            << shown(row.chinese) << " -> " << shown(row.english);
    }
}

// Fragments are joined into longer messages and multi-line texts are laid out
// by line, so line breaks and tabs must survive the translation.
TEST(UiTextTranslationTable, EnglishKeepsLineBreaksAndTabs) {
    for (const auto& row : uiTextTranslationTable()) {
        const std::string_view key(row.chinese), english(row.english);
        for (char c : {'\n', '\r', '\t'}) {
            EXPECT_EQ(std::count(key.begin(), key.end(), c), std::count(english.begin(), english.end(), c))
                << shown(key) << " -> " << shown(english);
        }
        EXPECT_EQ(key.ends_with('\n'), english.ends_with('\n')) << shown(key);
        EXPECT_EQ(key.starts_with('\n'), english.starts_with('\n')) << shown(key);
    }
}

// A counted word shows in its form for the number, never as its "{one|other}"
// choice: every counted English text formatted with 1 and with 2 keeps no brace.
TEST(UiTextTranslationTable, CountedWordsTakeTheirFormForOneAndForTwo) {
    int counted = 0;
    for (const auto& row : uiTextTranslationTable()) {
        const std::string_view english(row.english);
        if (english.find('{') == std::string_view::npos || english.find('|') == std::string_view::npos) continue;
        ++counted;
        for (int count : {1, 2}) {
            QVariantList args;
            for (std::string_view specifier : formatSpecifierTexts(english)) {
                const char c = specifier.back();
                if (c == '@' || c == 's') args << QStringLiteral("Name");
                else if (std::string_view("fFeEgG").find(c) != std::string_view::npos) args << double(count);
                else args << count;
            }
            const QString shown = formatText(QString::fromUtf8(row.english), args);
            EXPECT_FALSE(shown.contains(QLatin1Char('{')) || shown.contains(QLatin1Char('|')))
                << count << ": " << shown.toStdString();
        }
    }
    EXPECT_GT(counted, 0);
}

TEST(UiTextTranslationTable, EveryTextIsValidUtf8AndEveryEnglishTextIsTranslated) {
    for (const auto& row : uiTextTranslationTable()) {
        EXPECT_TRUE(isValidUtf8(row.chinese)) << shown(row.chinese);
        EXPECT_TRUE(isValidUtf8(row.english)) << shown(row.english);
        EXPECT_FALSE(containsHan(row.english)) << shown(row.chinese) << " -> " << shown(row.english);
    }
}

TEST(UiTextTranslationTable, FixedRowsReadExactly) {
    struct Row {
        const char* chinese;
        const char* english;
    } rows[] = {
        {"语言", "Language"},
        {"框选截图", "Region Capture"},
        {"已复制到剪贴板", "Copied to clipboard"},
        {"复制失败，请重试", "Copy failed. Please try again"},
        {"暂无贴图信息", "No pin information"},
        {"版本 %@", "Version %@"},
        {"版本 ", "Version "},
        {" 张", " pins"},
        {"%@ · %lu 张", "%@ · %lu {Pin|Pins}"},
        {" 已被“", " is already used by “"},
        {"”占用", "”"},
        {"%@ 已被“%@”占用", "%@ is already used by “%@”"},
        {"固定形状\t%@", "Fixed Shape\t%@"},
        {"（错误码 ", " (error code "},
        {"删除固定为 Delete，不能自定义", "Delete is fixed to Delete and cannot be customized"},
        {"全局快捷键需要至少一个修饰键（F1–F24 除外）",
         "Global shortcuts need at least one modifier key (except F1–F24)"},
        {"[Vexmora] 触发截图！", "[Vexmora] Capture triggered!"},
        {"甲\r\nBeta\r\n乙", "A\r\nBeta\r\nB"},
        {"Vexmora 更新", "Vexmora Update"},
        {"保存失败，请重试", "Save failed. Please try again"},
        {"远程 HTTP 地址不能发送认证值，请改用 HTTPS。",
         "An authorization value cannot be sent to a remote HTTP address. Use HTTPS."},
        {"# Markdown 自检\n\n- [x] GFM\n\n$$E=mc^2$$\n\n", "# Markdown Self-Test\n\n- [x] GFM\n\n$$E=mc^2$$\n\n"},
        {"无法替换安装目录。", "Unable to replace the install folder."},
    };
    setUiLanguageIsEnglish(true);
    for (const Row& row : rows) EXPECT_STREQ(englishTextForChinese(row.chinese), row.english) << shown(row.chinese);
    setUiLanguageIsEnglish(false);
}

// The compiled-in bytes are the data file as the source tree has it, and they
// read whole: a refused file would leave every text in Chinese.
TEST(UiTextTranslationTable, IsTheDataFileReadWhole) {
    std::ifstream file(VEX_UI_TEXTS_FILE, std::ios::binary);
    ASSERT_TRUE(file) << VEX_UI_TEXTS_FILE;
    const std::string onDisk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(uiTextTranslationData(), onDisk);

    UiTextTranslationFileError error;
    const auto rows = readUiTextTranslations(uiTextTranslationData(), &error);
    ASSERT_TRUE(rows.has_value()) << "line " << error.line << ": " << error.message;
    EXPECT_EQ(rows->size(), uiTextTranslationTable().size());
}

// A text whose row was written with an escaped escape ("\\t") never matches
// the tab, line feed or carriage return its caller puts into the key.
TEST(UiTextTranslationTable, NoRowHoldsAnEscapeWrittenTwice) {
    for (const auto& row : uiTextTranslationTable()) {
        for (std::string_view text : {std::string_view(row.chinese), std::string_view(row.english)}) {
            for (std::string_view escape : {"\\t", "\\n", "\\r"}) {
                EXPECT_EQ(text.find(escape), std::string_view::npos) << shown(row.chinese) << " -> " << shown(text);
            }
        }
    }
}

struct TextPair {
    int line = 0;
    std::string chinese;
    std::string english;
};

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// tests/app/data/english_ui_text_pairs.tsv: "Chinese<TAB>English" per line,
// '#' starts a comment line.
std::vector<TextPair> readTextPairs() {
    std::vector<TextPair> pairs;
    std::ifstream file(VEX_APP_TEST_DATA_DIR "/english_ui_text_pairs.tsv");
    if (!file) {
        ADD_FAILURE() << "cannot open the English text pairs";
        return pairs;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line.starts_with('#')) continue;
        const auto tab = line.find('\t');
        const auto chinese = unescaped(std::string_view(line).substr(0, tab));
        const auto english = tab == std::string::npos ? std::nullopt : unescaped(std::string_view(line).substr(tab + 1));
        if (!chinese || !english || line.find('\t', tab + 1) != std::string::npos) {
            ADD_FAILURE() << "malformed pair on line " << number << ": " << line;
            continue;
        }
        pairs.push_back({number, *chinese, *english});
    }
    return pairs;
}

// Where a text's English is fixed (menu titles, tool names, guide texts, error
// messages, device-frame names), the table must give exactly that English, and
// a text fixed to show as written must have no English at all.
TEST(UiTextTranslationTable, FixedEnglishTextsReadExactly) {
    const std::vector<TextPair> pairs = readTextPairs();
    ASSERT_GT(pairs.size(), 300u) << "the pairs file was not read whole";
    std::set<std::string> seen;
    setUiLanguageIsEnglish(true);
    for (const TextPair& pair : pairs) {
        EXPECT_TRUE(seen.insert(pair.chinese).second) << "pair given twice on line " << pair.line;
        EXPECT_EQ(std::string(englishTextForChinese(pair.chinese.c_str())), pair.english)
            << "line " << pair.line << ": " << shown(pair.chinese);
        EXPECT_EQ(localizedText(QString::fromStdString(pair.chinese)), QString::fromStdString(pair.english))
            << "line " << pair.line;
    }
    setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace ui_text_translation_table_test
