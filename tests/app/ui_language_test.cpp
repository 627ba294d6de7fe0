/*
 * Follows the UI language from the environment to the texts on screen. preferredLanguages turns
 * the locale variables into an ordered list, uiLanguageForPreferredLanguages picks Chinese or
 * English from its head, and applyUiLanguageAtLaunch does so when nothing is stored, saves the
 * result and switches the UI. After that the stored number decides, until storeUiLanguageChoice
 * replaces it. Tests that store a choice use a fixture with a private settings folder, because the
 * defaults object and the language flag are shared by the whole process.
 */
#include "app/text/localized_text.h"
#include "app/text/ui_language.h"
#include "app/text/ui_language_store.h"
#include "platform/data/user_defaults.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ui_language_test {

using namespace vex::app;

namespace {

using Environment = std::map<std::string, std::string>;

// Stands in for the process environment. The map is captured by value because callers pass
// temporaries that are gone once the call's expression ends.
EnvironmentLookup lookupIn(const Environment& environment) {
    return [environment](const char* name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        // An unset variable gives nullopt, while one set to "" gives an empty string; the tables
        // cover both.
        if (found == environment.end()) return std::nullopt;
        return found->second;
    };
}

// The user defaults live under XDG_CONFIG_HOME: point it at a private folder
// so no test reads or writes the real user's settings.
class UiLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without the private
        // folder no settings are touched.
        ASSERT_TRUE(home_.isValid());
        setenv("HOME", qPrintable(home_.path()), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(home_.path() + QStringLiteral("/config")), 1);
        // Comes after the two variables are set, so that the shared defaults object is made anew
        // from the private path and not kept from an earlier one.
        vex::platform::UserDefaults::resetStandard();
        setUiLanguageIsEnglish(false);
    }
    void TearDown() override {
        setUiLanguageIsEnglish(false);
        vex::platform::UserDefaults::resetStandard();
    }
    QTemporaryDir home_;
};

// The variables are consulted in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and the first real
// language found decides. "en:zh_CN" therefore gives English although Chinese is listed second,
// and German gives English too. C, POSIX and empty values are passed over: LC_ALL=C with
// LANG=zh_CN.UTF-8 ends at Chinese.
TEST(PreferredLanguages, FirstLaunchLanguageFollowsTheFirstPreferredLanguage) {
    struct Case {
        const char* what;
        Environment environment;
        long long language;
    } cases[] = {
        {"nothing set", {}, kUiLanguageEnglish},
        {"Simplified Chinese LANG", {{"LANG", "zh_CN.UTF-8"}}, kUiLanguageChinese},
        {"Traditional Chinese LANG", {{"LANG", "zh_TW.UTF-8"}}, kUiLanguageChinese},
        {"Hong Kong LC_MESSAGES", {{"LC_MESSAGES", "zh_HK.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kUiLanguageChinese},
        {"English LANG", {{"LANG", "en_US.UTF-8"}}, kUiLanguageEnglish},
        {"German LANG", {{"LANG", "de_DE.UTF-8"}}, kUiLanguageEnglish},
        {"LANGUAGE comes first", {{"LANGUAGE", "en:zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, kUiLanguageEnglish},
        {"LANGUAGE list starting with Chinese", {{"LANGUAGE", "zh_TW:en"}, {"LANG", "en_US.UTF-8"}}, kUiLanguageChinese},
        {"LC_ALL before LANG", {{"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, kUiLanguageEnglish},
        {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, kUiLanguageChinese},
        {"C names no language", {{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, kUiLanguageChinese},
        {"POSIX names no language", {{"LC_ALL", "POSIX"}}, kUiLanguageEnglish},
        {"C.UTF-8 names no language", {{"LANG", "C.UTF-8"}}, kUiLanguageEnglish},
        {"C inside LANGUAGE", {{"LANGUAGE", "C:zh_CN"}}, kUiLanguageChinese},
        {"empty values are skipped", {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "zh_SG"}}, kUiLanguageChinese},
        {"bare language code", {{"LANG", "zh"}}, kUiLanguageChinese},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uiLanguageForPreferredLanguages(preferredLanguages(lookupIn(c.environment))), c.language) << c.what;
    }
}

// Codeset and modifier are cut off and the underscore becomes a hyphen, so "sr_RS@latin" turns
// into "sr-RS". The empty entry, C and POSIX drop out, and the en_GB in LC_MESSAGES is not listed
// a second time.
TEST(PreferredLanguages, AreNormalisedAndListedOnce) {
    const Environment environment{{"LANGUAGE", "zh_TW.UTF-8:en_GB::C"},
                                  {"LC_ALL", "sr_RS@latin"},
                                  {"LC_MESSAGES", "en_GB.UTF-8"},
                                  {"LANG", "POSIX"}};
    EXPECT_EQ(preferredLanguages(lookupIn(environment)), (std::vector<std::string>{"zh-TW", "en-GB", "sr-RS"}));
}

TEST(PreferredLanguages, ReadsTheProcessEnvironment) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // An optional keeps "was not set" apart from "was set to empty", so the restore below can
    // unset what was unset.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // The text is copied before unsetenv, after which the pointer from getenv may no longer be
        // valid.
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        unsetenv(name);
    }
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"zh-CN"});
    // The environment belongs to the whole process, so it is put back for the tests that run
    // later.
    for (const auto& [name, value] : saved) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

TEST_F(UiLanguage, FirstLaunchStoresTheChoiceOnce) {
    EXPECT_EQ(applyUiLanguageAtLaunch(lookupIn({{"LANG", "zh_CN.UTF-8"}})), kUiLanguageChinese);
    EXPECT_EQ(readStoredUiLanguage(), kUiLanguageChinese);
    EXPECT_FALSE(uiLanguageIsEnglish());
    // The choice is in the defaults file, as an integer, for the next launch.
    vex::platform::UserDefaults onDisk(vex::platform::UserDefaults::standardFilePath());
    // Confirms that the settings really go to the private folder, since the rest of the test
    // depends on it.
    EXPECT_TRUE(onDisk.filePath().startsWith(home_.path()));
    EXPECT_EQ(onDisk.objectForKey(QStringLiteral("VexmoraUiLanguage")), QVariant(qint64(0)));
    // A later launch keeps what is stored, whatever the environment says now.
    EXPECT_EQ(applyUiLanguageAtLaunch(lookupIn({{"LANG", "en_US.UTF-8"}})), kUiLanguageChinese);
    EXPECT_FALSE(uiLanguageIsEnglish());

    // With the stored value gone, the next launch counts as a first one again; the empty
    // environment then gives English.
    removeStoredUiLanguage();
    EXPECT_EQ(applyUiLanguageAtLaunch(lookupIn({})), kUiLanguageEnglish);
    EXPECT_EQ(readStoredUiLanguage(), kUiLanguageEnglish);
    EXPECT_TRUE(uiLanguageIsEnglish());
    EXPECT_EQ(localizedText(QStringLiteral("语言")), QStringLiteral("Language"));
}

TEST_F(UiLanguage, OnlyAStoredOneMeansEnglish) {
    struct Case {
        long long stored;
        bool english;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    // A stored value of the wrong type counts as stored (no first-launch
    // choice over it) and reads as Chinese.
    vex::platform::UserDefaults::standard().setObject(QStringLiteral("VexmoraUiLanguage"), QStringLiteral("en"));
    // If the text "en" were treated as nothing stored, this environment would have chosen English.
    EXPECT_EQ(applyUiLanguageAtLaunch(lookupIn({{"LANG", "en_US.UTF-8"}})), kUiLanguageChinese);
    EXPECT_FALSE(uiLanguageIsEnglish());
    for (const Case& c : cases) {
        writeStoredUiLanguage(c.stored);
        // The launch returns the stored number as it is, even 2 or -1, without forcing it to a
        // known language; the texts treat those as Chinese.
        EXPECT_EQ(applyUiLanguageAtLaunch(lookupIn({{"LANG", "en_US.UTF-8"}})), c.stored);
        EXPECT_EQ(uiLanguageIsEnglish(), c.english) << c.stored;
        EXPECT_EQ(readStoredUiLanguage(), c.stored) << "a launch never rewrites a stored value";
        EXPECT_EQ(localizedText(QStringLiteral("已复制到剪贴板")),
                  c.english ? QStringLiteral("Copied to clipboard") : QStringLiteral("已复制到剪贴板"));
    }
}

TEST_F(UiLanguage, SettingsChoiceStoresAndSwitchesAtOnce) {
    storeUiLanguageChoice(true);
    EXPECT_EQ(readStoredUiLanguage(), kUiLanguageEnglish);
    EXPECT_EQ(localizedText(QStringLiteral("框选截图")), QStringLiteral("Region Capture"));
    // A second object opened on the file sees what is on disk, so the choice must already be
    // written and not just held in memory.
    EXPECT_EQ(vex::platform::UserDefaults(vex::platform::UserDefaults::standardFilePath())
                  .integerForKey(QStringLiteral("VexmoraUiLanguage")),
              kUiLanguageEnglish);
    storeUiLanguageChoice(false);
    EXPECT_EQ(readStoredUiLanguage(), kUiLanguageChinese);
    EXPECT_EQ(localizedText(QStringLiteral("框选截图")), QStringLiteral("框选截图"));
}

// Qt's own dialogs (the save dialog) follow the UI language: Chinese at a
// Chinese launch, English after the settings switch to English, and back.
TEST_F(UiLanguage, QtsOwnTextsFollowTheUiLanguage) {
    // QCoreApplication keeps references to argc and argv, so both have to live as long as the
    // application. The name is an array because argv needs writable characters.
    static int argc = 1;
    static char name[] = "ui_language_test";
    static char* argv[] = {name, nullptr};
    // Created before the language is applied: Qt's translators are installed on the application
    // object. Being static, it also outlasts the test.
    static QCoreApplication app(argc, argv);
    // The save dialog's title, its folder box, its columns and the type of a folder.
    const std::pair<const char*, const char*> texts[] = {{"QFileDialog", "Save As"},
                                                         {"QFileDialog", "Look in:"},
                                                         {"QFileSystemModel", "Date Modified"},
                                                         {"QFileSystemModel", "Type"},
                                                         {"QAbstractFileIconProvider", "Folder"}};
    // translate returns the source text when no translator has an entry, so "equal to the source"
    // is the test for English and "different" the test for Chinese.
    const auto expectEnglish = [&](bool english, const char* when) {
        for (const auto& [context, text] : texts) {
            const QString shown = QCoreApplication::translate(context, text);
            EXPECT_FALSE(shown.isEmpty()) << when << ": " << context << " " << text;
            EXPECT_EQ(shown == QLatin1String(text), english) << when << ": " << context << " " << text;
        }
    };
    // A launch sets the first language and the settings calls then switch it while running;
    // checking Chinese again at the end shows that the switch works both ways.
    applyUiLanguageAtLaunch(lookupIn({{"LANG", "zh_CN.UTF-8"}}));
    expectEnglish(false, "a Chinese launch");
    storeUiLanguageChoice(true);
    expectEnglish(true, "switched to English");
    storeUiLanguageChoice(false);
    expectEnglish(false, "back to Chinese");
    storeUiLanguageChoice(true);
}

}  // namespace

}  // namespace ui_language_test
