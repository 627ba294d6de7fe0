// The settings window's Translation tab and sticker page on Qt's offscreen
// platform, with a temporary HOME: the provider's rows and labels, what Save
// stores and in which order credential failures stop it, clearing, and the
// sticker grid's columns, imports with a failure among them, and deletion.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>
#include <string>
#include <vector>

#include "app/text/localized_text.h"
#include "platform/data/user_defaults.h"
#include "settings/settings_controls.h"
#include "settings/settings_window.h"
#include "settings/sticker_settings_page.h"
#include "settings/translation_settings_page.h"
#include "support/memory_shortcut_store.h"
#include "toolbar/stickers/sticker_store.h"
#include "translation/translation_settings.h"
#include "support/slowness.h"

namespace translation_sticker_pages_test {

namespace {

using namespace vex::settings;
using vex::translation::TranslationSettingsError;
using vex::translation::VexmoraTranslationSettings;

QApplication& application() {
  static int argc = 1;
  static char name[] = "translation_sticker_pages_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class SettingsPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    vex::platform::UserDefaults::resetStandard();
    application();
  }

  void SetUp() override {
    vex::app::setUiLanguageIsEnglish(false);
    auto& defaults = vex::platform::UserDefaults::standard();
    for (const char* key : {"translation.route", "translation.onlineProvider", "translation.targetLanguage",
                            "translation.tencentRegion", "translation.targetModeVersion"})
      defaults.removeObject(QString::fromLatin1(key));
    if (auto folder = vex::toolbar::VexmoraStickerStore::stickerStoreDirectory(false)) QDir(*folder).removeRecursively();
    controller = std::make_unique<SettingsController>(SettingsHost{}, store);
    TranslationPageServices services;
    services.setSecret = [this](const std::string& value, int provider, const std::string& field)
        -> std::optional<TranslationSettingsError> {
      if (field == failingField) return TranslationSettingsError{"d", -25300, failingMessage};
      secrets[{provider, field}] = value;
      return std::nullopt;
    };
    services.clearSecrets = [this](int provider) -> std::optional<TranslationSettingsError> {
      cleared.push_back(provider);
      if (clearFails) return TranslationSettingsError{"d", -25300, ""};
      return std::nullopt;
    };
    services.showAlert = [this](const QString& text) { alerts.push_back(text); };
    controller->setTranslationPageServices(services);
    controller->showSettingsSection(4, false, false);
    page = controller->translationPage();
    ASSERT_NE(page, nullptr);
  }

  void chooseProvider(int index) {
    page->providerPopUp()->setCurrentIndex(index);
    emit page->providerPopUp()->activated(index);
  }

  vex::app::MemoryShortcutStore store;
  std::unique_ptr<SettingsController> controller;
  TranslationSettingsPage* page = nullptr;
  std::map<std::pair<int, std::string>, std::string> secrets;
  std::vector<int> cleared;
  std::vector<QString> alerts;
  std::string failingField;
  std::string failingMessage = "无法安全保存凭据";
  bool clearFails = false;
};

TEST_F(SettingsPagesTest, ProviderChoiceIsStoredAtOnceAndShowsItsRows) {
  struct Row {
    int provider;
    bool key, secret, token, region;
    const char* keyLabel;
    const char* secretLabel;
    const char* regionText;
    bool noServiceLine;  // this build names no official service: the page says what to choose instead
  };
  const Row rows[] = {
      {1, true, true, true, true, "SecretId", "SecretKey", "ap-guangzhou", false},
      {2, true, true, false, false, "AppKey", "AppSecret", "", false},
      {0, false, false, false, false, "AppKey", "AppSecret", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.provider);
    page->credentialField(0)->setText(QStringLiteral("typed"));
    chooseProvider(row.provider);
    EXPECT_EQ(VexmoraTranslationSettings::load().onlineProvider, row.provider);
    const bool shown[] = {row.key, row.secret, row.token, row.region};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(page->credentialField(i)->isVisible(), shown[i]) << i;
      EXPECT_EQ(page->credentialLabel(i)->isVisible(), shown[i]) << i;
    }
    EXPECT_EQ(page->credentialLabel(0)->text(), QString::fromUtf8(row.keyLabel));
    EXPECT_EQ(page->credentialLabel(1)->text(), QString::fromUtf8(row.secretLabel));
    EXPECT_EQ(page->credentialField(3)->text(), QString::fromUtf8(row.regionText));
    EXPECT_EQ(page->credentialField(0)->text(), QString()) << "a refill empties the credential fields";
    EXPECT_EQ(page->credentialField(0)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->noServiceLabel()->isVisible(), row.noServiceLine);
  }
  EXPECT_EQ(page->noServiceLabel()->text(),
            QStringLiteral("此版本未配置 Vexmora 官方翻译服务：请选择腾讯云或网易有道，并填写其 API 凭据。"));
  EXPECT_EQ(page->credentialLabel(2)->text(), QStringLiteral("Token（可选）"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SettingsPagesTest, ProviderChangeDropsUnsavedRouteAndTarget) {
  page->routePopUp()->setCurrentIndex(2);
  page->targetPopUp()->setCurrentIndex(3);
  chooseProvider(2);
  EXPECT_EQ(page->routePopUp()->currentIndex(), 0);
  EXPECT_EQ(page->targetPopUp()->currentData().toString(), QStringLiteral("auto"));
  EXPECT_EQ(VexmoraTranslationSettings::load().route, 0);
}

TEST_F(SettingsPagesTest, SaveStoresSettingsThenNonEmptyCredentialsInOrder) {
  struct Case {
    const char* name;
    const char* key;
    const char* secret;
    const char* token;
    QString region;
    std::string failingField;
    std::vector<std::string> stored;  // fields stored, in row order
    const char* alert;               // nullptr: none
    bool settingsStored;
    bool fieldsEmptied;
  };
  const Case cases[] = {
      {"all empty", "", "", "", QStringLiteral("eu-frankfurt"), "", {}, nullptr, true, true},
      {"secret only", "", "s3", "", QStringLiteral("ap-shanghai"), "", {"secret"}, nullptr, true, true},
      {"all three", "k1", "s1", "t1", QString(), "", {"key", "secret", "token"}, nullptr, true, true},
      {"region of 129", "k1", "", "", QString(129, QLatin1Char('a')), "", {}, "翻译设置无效", false, false},
      {"region with a header break", "k1", "", "", QStringLiteral("ap\r\nX: y"), "", {}, "翻译设置无效", false, false},
      {"keyring refuses the secret", "k1", "s1", "t1", QStringLiteral("ap-beijing"), "secret", {"key"},
       "无法安全保存凭据", true, false},
  };
  chooseProvider(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    secrets.clear();
    alerts.clear();
    failingField = c.failingField;
    VexmoraTranslationSettings before = VexmoraTranslationSettings::load();
    before.route = 0;
    before.targetLanguage = "auto";
    ASSERT_FALSE(before.save());
    page->routePopUp()->setCurrentIndex(2);
    page->targetPopUp()->setCurrentIndex(4);  // 日本語
    const char* typed[] = {c.key, c.secret, c.token};
    for (int i = 0; i < 3; ++i) page->credentialField(i)->setText(QString::fromUtf8(typed[i]));
    page->credentialField(3)->setText(c.region);
    page->saveButton()->click();

    const VexmoraTranslationSettings after = VexmoraTranslationSettings::load();
    EXPECT_EQ(after.route, c.settingsStored ? 2 : 0);
    EXPECT_EQ(after.targetLanguage, c.settingsStored ? "ja" : "auto");
    if (c.settingsStored) {
      EXPECT_EQ(QString::fromStdString(after.tencentRegion), c.region);
    }
    std::vector<std::string> stored;
    for (const auto& [where, value] : secrets) {
      EXPECT_EQ(where.first, 1);
      stored.push_back(where.second);
    }
    std::vector<std::string> expected = c.stored;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    if (c.alert)
      EXPECT_EQ(alerts, std::vector<QString>{QString::fromUtf8(c.alert)});
    else
      EXPECT_TRUE(alerts.empty());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(page->credentialField(i)->text().isEmpty(), c.fieldsEmptied || !*typed[i]) << i;
  }
}

TEST_F(SettingsPagesTest, OfficialProviderStoresNoCredentialAndClearReportsFailures) {
  page->credentialField(0)->setText(QStringLiteral("never"));
  page->saveButton()->click();
  EXPECT_TRUE(secrets.empty());
  EXPECT_TRUE(page->credentialField(0)->text().isEmpty());

  chooseProvider(2);
  page->clearButton()->click();
  EXPECT_EQ(cleared, std::vector<int>{2});
  EXPECT_TRUE(alerts.empty());
  clearFails = true;
  page->clearButton()->click();
  EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("无法清除凭据。")});
}

TEST_F(SettingsPagesTest, TargetLanguagesAreShownAsStoredInEveryUiLanguage) {
  controller->settingsChangeUiLanguage(1);
  page = controller->translationPage();
  ASSERT_NE(page, nullptr);
  QComboBox* target = page->targetPopUp();
  ASSERT_EQ(target->count(), 20);
  // The stored code stays "auto"; its title follows the UI language like every other text.
  EXPECT_EQ(target->itemText(0), QStringLiteral("Auto (Chinese–English)"));
  EXPECT_EQ(target->itemData(0).toString(), QStringLiteral("auto"));
  EXPECT_EQ(target->itemData(19).toString(), QStringLiteral("nl"));
  EXPECT_EQ(page->providerPopUp()->itemText(1), QStringLiteral("Tencent Cloud"));
  controller->settingsChangeUiLanguage(0);
}

TEST(StickerGrid, ColumnsRowsAndCellPlaces) {
  struct Row {
    int count, visible, columns, rows, height;
  };
  const Row rows[] = {{0, 10, 1, 1, 64}, {1, 300, 1, 1, 300}, {3, 10, 3, 1, 64},
                      {7, 10, 7, 1, 64}, {10, 10, 7, 2, 120}, {15, 100, 7, 3, 176}};
  for (const Row& r : rows) {
    const StickerGridLayout layout = stickerGridLayout(r.count, r.visible);
    EXPECT_EQ(layout.columns, r.columns) << r.count;
    EXPECT_EQ(layout.rows, r.rows) << r.count;
    EXPECT_EQ(layout.height, r.height) << r.count;
  }
  EXPECT_EQ(stickerCellFrame(0, 7), QRect(8, 8, 48, 48));
  EXPECT_EQ(stickerCellFrame(9, 7), QRect(8 + 56 * 2, 8 + 56, 48, 48));
}

QUrl writeImage(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path));
  return QUrl::fromLocalFile(path);
}

TEST_F(SettingsPagesTest, StickerImportsEachFileAndDeletesRenumberTheCells) {
  StickerSettingsPage* stickers = controller->stickerPage();
  ASSERT_NE(stickers, nullptr);
  stickers->refreshSettingsStickerGrid();
  EXPECT_EQ(stickers->statusLabel()->text(), QStringLiteral("尚未添加用户贴纸"));
  EXPECT_TRUE(stickers->gridView()->findChildren<QToolButton*>().isEmpty());

  QTemporaryDir dir;
  stickers->importStickerFiles({writeImage(dir, QStringLiteral("a.png"), QSize(40, 20), Qt::red),
                                writeImage(dir, QStringLiteral("huge.png"), QSize(16385, 1), Qt::blue),
                                writeImage(dir, QStringLiteral("b.bmp"), QSize(30, 30), Qt::green)});
  EXPECT_EQ(stickers->stickerURLs().size(), 2);
  EXPECT_EQ(stickers->statusLabel()->text(), QStringLiteral("有 1 张图片导入失败：图片尺寸无效或过大"));
  EXPECT_NE(stickers->statusLabel()->styleSheet().indexOf(statusColorName(true)), -1) << "failures are shown in red";

  QList<QToolButton*> buttons = stickers->gridView()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  std::sort(buttons.begin(), buttons.end(),
            [](QToolButton* a, QToolButton* b) { return a->property("tag").toInt() < b->property("tag").toInt(); });
  EXPECT_EQ(buttons[1]->parentWidget()->geometry(), QRect(8 + 56, 8, 48, 48));
  const QString firstFile = stickers->stickerURLs()[0].toLocalFile();
  buttons[0]->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stickers->stickerURLs().size() == 1; }, vex::test::scaledDeadline(15000)));
  EXPECT_FALSE(QFile::exists(firstFile));
  buttons = stickers->gridView()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->property("tag").toInt(), 0);
  EXPECT_EQ(stickers->statusLabel()->text(), QStringLiteral("共 1 个用户贴纸"));

  // A button naming a file outside the sticker folder is refused in red.
  QToolButton foreign;
  foreign.setObjectName(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png"))).toString());
  stickers->settingsDeleteSticker(&foreign);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.png"))));
  EXPECT_EQ(stickers->statusLabel()->text(), QStringLiteral("不能删除非用户贴纸"));
}

}  // namespace

}  // namespace translation_sticker_pages_test
