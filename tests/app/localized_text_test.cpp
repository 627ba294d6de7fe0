/*
 * Checks the lookup that turns Chinese interface texts into English, and the replacement of Mac
 * key symbols by Linux key names. The Chinese text is itself the key: in Chinese it comes back
 * unchanged, in English it is matched exactly and stays Chinese when no row fits. Placeholders are
 * filled in and key symbols replaced after the lookup, since doing either first would change the
 * key. The chosen language lasts beyond a single test, so the fixture goes back to Chinese each
 * time.
 */
#include "app/text/key_symbol_names.h"
#include "app/text/localized_text.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace localized_text_test {

using namespace vex::app;

namespace {

class LocalizedText : public ::testing::Test {
protected:
    // Without this, a test that ends in English would change what later tests in the same process
    // see.
    void TearDown() override { setUiLanguageIsEnglish(false); }
};

// Runs in a fresh process (the thread-safe death-test style re-executes the
// binary), so no earlier English lookup can have built the map.
TEST(LocalizedTextChinese, ShowsEveryTextUnchangedAndNeverBuildsTheMap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks run in a child process, so their result travels in its exit code: 0 only when
    // every text came back unchanged and the map is still not built. The first comparison is of
    // pointers, so the very argument must be returned, not an equal copy.
    EXPECT_EXIT(
        {
            setUiLanguageIsEnglish(false);
            const char* key = "已复制到剪贴板";
            bool ok = englishTextForChinese(key) == key;
            ok = ok && localizedText(QStringLiteral("已复制到剪贴板")) == QStringLiteral("已复制到剪贴板");
            ok = ok && localizedText(QStringLiteral("版本 %@")) == QStringLiteral("版本 %@");
            std::exit(ok && !uiTextLookupMapIsBuilt() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LocalizedText, EnglishReplacesTextsThatHaveARow) {
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(localizedText(QStringLiteral("已复制到剪贴板")), QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(localizedText(QStringLiteral("框选截图")), QStringLiteral("Region Capture"));
    EXPECT_EQ(localizedText(QStringLiteral("甲\r\nBeta\r\n乙")), QStringLiteral("A\r\nBeta\r\nB"));
    // The counterpart of the Chinese test: it shows that this query does turn true once English
    // texts are looked up.
    EXPECT_TRUE(uiTextLookupMapIsBuilt());
}

// Keys match byte for byte: any difference, however small, finds no row.
TEST_F(LocalizedText, OnlyAnExactKeyFindsARow) {
    setUiLanguageIsEnglish(true);
    const char* near[] = {
        "已复制到剪贴板\n",   // trailing line feed
        "复制失败,请重试",    // ASCII comma in place of the full-width one
        " 已复制到剪贴板",    // leading space
        "版本%@",            // placeholder without the space
        "这段文字没有翻译",   // no row at all
        "Copied to clipboard",  // already English
    };
    // A miss hands back the caller's own pointer, so that result lives no longer than the text
    // passed in.
    for (const char* text : near) {
        EXPECT_EQ(englishTextForChinese(text), text) << text;  // the very same pointer
        EXPECT_EQ(localizedText(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
    }
}

// A null C string becomes an empty one, so callers can use the result without a check. A QString
// keeps the difference: null stays null, and empty stays empty but not null. Both hold in either
// language.
TEST_F(LocalizedText, MissingAndEmptyInputs) {
    for (bool english : {false, true}) {
        setUiLanguageIsEnglish(english);
        EXPECT_STREQ(englishTextForChinese(nullptr), "");
        const char* empty = "";
        EXPECT_EQ(englishTextForChinese(empty), empty);
        EXPECT_TRUE(localizedText(QString()).isNull());
        const QString emptyString = QStringLiteral("");
        EXPECT_TRUE(localizedText(emptyString).isEmpty());
        EXPECT_FALSE(localizedText(emptyString).isNull());
    }
}

TEST_F(LocalizedText, SwitchingLanguageTakesEffectForTheNextLookup) {
    setUiLanguageIsEnglish(true);
    EXPECT_STREQ(englishTextForChinese("语言"), "Language");
    setUiLanguageIsEnglish(false);
    const char* key = "语言";
    // Compares addresses, where the English check above compares contents: back in Chinese, the
    // argument itself is returned again.
    EXPECT_EQ(englishTextForChinese(key), key);
    EXPECT_EQ(localizedText(QStringLiteral("语言")), QStringLiteral("语言"));
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(localizedText(QStringLiteral("语言")), QStringLiteral("Language"));
}

TEST_F(LocalizedText, PlaceholdersAreFilledInAfterTheLookup) {
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(localizedText(QStringLiteral("版本 %@")), QStringLiteral("Version %@"));
    EXPECT_EQ(localizedFormattedText(QStringLiteral("版本 %@"), {QStringLiteral("1.4.2")}),
              QStringLiteral("Version 1.4.2"));
    // Only the pattern is looked up, not the arguments: the group name 默认组 stays Chinese inside
    // the English text, while 张 becomes Pins.
    EXPECT_EQ(localizedFormattedText(QStringLiteral("%@ · %lu 张"), {QStringLiteral("默认组"), 4}),
              QStringLiteral("默认组 · 4 Pins"));
    // A text formatted first no longer matches its key and stays Chinese.
    EXPECT_EQ(localizedText(QStringLiteral("版本 1.4.2")), QStringLiteral("版本 1.4.2"));
    setUiLanguageIsEnglish(false);
    EXPECT_EQ(localizedFormattedText(QStringLiteral("版本 %@"), {QStringLiteral("1.4.2")}),
              QStringLiteral("版本 1.4.2"));
}

TEST_F(LocalizedText, JoinedMessagesAreTranslatedPieceByPiece) {
    // Looks its pieces up anew on each call, so the same lambda gives the Chinese and the English
    // sentence. The space and the quotation marks belong to the keys, and the application name
    // between them is not looked up.
    auto joined = [] {
        return QStringLiteral("Ctrl+Shift+A") + localizedText(QStringLiteral(" 已被“")) + QStringLiteral("微信") +
               localizedText(QStringLiteral("”占用"));
    };
    EXPECT_EQ(joined(), QStringLiteral("Ctrl+Shift+A 已被“微信”占用"));
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(joined(), QStringLiteral("Ctrl+Shift+A is already used by “微信”"));
}

TEST(KeySymbolNames, MacSymbolsShowAsLinuxKeyNames) {
    // ⌘ becomes Ctrl, ⌥ Alt, ⇧ Shift and ⌃ Super, in the order they stand. A plus is added when a
    // key or another symbol follows directly, so ⌘⇧A gives Ctrl+Shift+A and ⌘, gives Ctrl+, with
    // the comma as the key. None is added before an existing plus, a space, a closing bracket or
    // the end of the text.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"⌥+滚轮", "Alt+滚轮"},
        {"不能使用 ⌘V，会破坏系统粘贴", "不能使用 Ctrl+V，会破坏系统粘贴"},
        {"⌘Z 撤销 · Esc 退出", "Ctrl+Z 撤销 · Esc 退出"},
        {"⌘⇧A", "Ctrl+Shift+A"},
        {"⌃⌥⇧⌘K", "Super+Alt+Shift+Ctrl+K"},
        {"⌘+Z", "Ctrl+Z"},
        {"按 ⌘", "按 Ctrl"},
        {"⌘ 键", "Ctrl 键"},
        {"⌘,", "Ctrl+,"},
        {"⌃⇧A", "Super+Shift+A"},
        {"⌥ 拖动", "Alt 拖动"},
        {"（⌥）", "（Alt）"},
        {"(⌥)", "(Alt)"},
        {"Ctrl+Z 撤销", "Ctrl+Z 撤销"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textWithLinuxKeyNames(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(LocalizedText, DisplayTextLooksUpTheMacKeyAndShowsLinuxNames) {
    // The key keeps its ⌘, because a text already changed to Ctrl+Z would no longer match its row.
    // The names are replaced in the text found, and in Chinese too, where no translation takes
    // place.
    const QString key = QStringLiteral("左键设置顶点和任意数量射线 · 右键结束本轮 · ⌘Z 撤销 · Esc 退出");
    EXPECT_EQ(localizedDisplayText(key), QStringLiteral("左键设置顶点和任意数量射线 · 右键结束本轮 · Ctrl+Z 撤销 · Esc 退出"));
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(localizedDisplayText(key),
              QStringLiteral("Left-click to set the vertex and any number of rays · Right-click to end this round · "
                             "Ctrl+Z to undo · Esc to exit"));
    EXPECT_EQ(localizedDisplayText(QStringLiteral("⌥+滚轮")), QStringLiteral("Alt+Scroll Wheel"));
}

}  // namespace

}  // namespace localized_text_test
