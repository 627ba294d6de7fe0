/*
 * Runs the translation settings form: pop-ups and fields are built once, filled from the stored
 * settings by the refresh, and written back by Save. A change of provider is stored at once and
 * followed by a refresh, because the provider decides which credential rows are visible. Secrets
 * go through the replaceable services and are not read back into the fields. Failures from any of
 * these actions end in showTranslationSettingsError. The constructor loads no settings, so a
 * refresh must follow it.
 */
#include "settings/translation_settings_page.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "settings/settings_controls.h"

namespace vex::settings {

namespace {

using translation::TranslationSettingsError;
using translation::VexmoraTranslationSettings;

QString describe(const std::optional<TranslationSettingsError>& error, const char* fallback) {
  if (error && !error->message.empty()) return QString::fromStdString(error->message);
  return QString::fromUtf8(fallback);
}

// Fills in only the two credential functions. An unset showAlert stays empty, which is how
// showTranslationSettingsError knows to open its own message box.
TranslationPageServices withDefaults(TranslationPageServices s) {
  if (!s.setSecret)
    s.setSecret = [](const std::string& value, int provider, const std::string& field) {
      return VexmoraTranslationSettings::setSecret(value, provider, field);
    };
  if (!s.clearSecrets) s.clearSecrets = [](int provider) { return VexmoraTranslationSettings::clearSecretsForProvider(provider); };
  return s;
}

}  // namespace

// The code is attached to each pop-up entry as its data. Saving and restoring work with that code,
// so neither the order nor the translated title affects what is stored.
const std::array<TargetLanguageItem, 20>& settingsTargetLanguageItems() {
  static const std::array<TargetLanguageItem, 20> items = {{
      {"自动（中英互译）", "auto"}, {"简体中文", "zh-Hans"}, {"繁體中文", "zh-Hant"}, {"English", "en"},
      {"日本語", "ja"},           {"한국어", "ko"},         {"Français", "fr"},     {"Deutsch", "de"},
      {"Español", "es"},          {"Italiano", "it"},       {"Português", "pt"},    {"Русский", "ru"},
      {"العربية", "ar"},          {"हिन्दी", "hi"},          {"ไทย", "th"},          {"Tiếng Việt", "vi"},
      {"Bahasa Indonesia", "id"}, {"Türkçe", "tr"},         {"Polski", "pl"},       {"Nederlands", "nl"},
  }};
  return items;
}

CredentialRowLayout credentialRowsForProvider(int provider) {
  switch (provider) {
    case translation::kProviderTencent:
      return {true, true, true, true, "SecretId", "SecretKey"};
    case translation::kProviderYoudao:
      return {true, true, false, false, "AppKey", "AppSecret"};
    // The official provider and any unknown number show no credential rows. The labels are still
    // filled in because the refresh sets their text even when they are hidden.
    default:
      return {false, false, false, false, "AppKey", "AppSecret"};
  }
}

// Positions are taken from the page's current size, so it must be sized before this runs.
TranslationSettingsPage::TranslationSettingsPage(QWidget* page, TranslationPageServices services)
    : QObject(page), services_(withDefaults(std::move(services))) {
  const int w = page->width();
  const int h = page->height();
  settingsDescriptionLabel(QStringLiteral("优先使用本机翻译能力，不可用时静默切换到在线 API。"), QRect(18, 18, w - 36, 20), page);
  // "服务商", not the English "Provider", in the Chinese UI.
  const char* rowTitles[] = {"翻译路线", "在线服务商", "默认目标语言"};
  for (int i = 0; i < 3; ++i) settingsLabel(QString::fromUtf8(rowTitles[i]), QRect(18, 52 + 32 * i, 150, 24), page);

  // The box is 220 px wide and starts at w - 238, which leaves an 18 px right margin. lookUp
  // decides whether titles are passed through the translation table.
  const auto popUp = [&](int top, std::initializer_list<const char*> items, bool lookUp) {
    auto* box = new QComboBox(page);
    for (const char* item : items)
      box->addItem(lookUp ? app::localizedText(QString::fromUtf8(item)) : QString::fromUtf8(item));
    box->setGeometry(w - 238, top, 220, 26);
    return box;
  };
  // The entry's index is the stored number for both route and provider, so the order of these
  // titles must not change.
  route_ = popUp(52, {"自动", "仅本机", "仅在线"}, true);
  provider_ = popUp(84, {"Vexmora 官方（默认）", "腾讯云", "网易有道"}, true);
  // activated is emitted for a user's choice and not for setCurrentIndex, so the refresh can set
  // the pop-up without causing another save.
  connect(provider_, &QComboBox::activated, this, [this] { settingsTranslationProviderChanged(); });
  // Starts empty because the helper adds titles only, and these entries also need their language
  // code.
  target_ = popUp(116, {}, false);
  for (const TargetLanguageItem& item : settingsTargetLanguageItems())
    target_->addItem(app::localizedText(QString::fromUtf8(item.title)), QString::fromUtf8(item.code));

  const char* credentialTitles[] = {"API Key", "Secret", "Token（可选）", "Region"};
  for (int i = 0; i < 4; ++i) {
    labels_[i] = settingsLabel(QString::fromUtf8(credentialTitles[i]), QRect(18, 148 + 32 * i, 164, 24), page);
    auto* field = new QLineEdit(page);
    field->setGeometry(w - 238, 150 + 32 * i, 220, 24);
    // The first three rows hold secrets and are masked. The fourth, the region, is an ordinary
    // setting and stays readable.
    if (i < 3) {
      field->setEchoMode(QLineEdit::Password);
      field->setPlaceholderText(app::localizedText(QStringLiteral("留空保持已保存凭据")));
    }
    fields_[i] = field;
  }
  // Where the official provider's page has no fields: in a build that names no
  // service of its own, what the user can choose instead.
  noService_ = settingsDescriptionLabel(
      QStringLiteral("此版本未配置 Vexmora 官方翻译服务：请选择腾讯云或网易有道，并填写其 API 凭据。"),
      QRect(18, 148, w - 36, 20), page);
  noService_->hide();
  // Return anywhere on the page saves.
  for (QLineEdit* field : fields_) connect(field, &QLineEdit::returnPressed, this, [this] { settingsSaveTranslation(); });

  save_ = settingsPrimaryButton(QStringLiteral("保存"), QRect(w - 122, h - 66, 104, 30), page);
  connect(save_, &QPushButton::clicked, this, [this] { settingsSaveTranslation(); });
  clear_ = new QPushButton(app::localizedText(QStringLiteral("清除凭据")), page);
  // A translated caption may need more than 104 px. The button then grows to the left and keeps
  // its 12 px gap to Save: at 130 px wide it starts 142 px before it.
  const int clearWidth = std::max(104, clear_->sizeHint().width());
  clear_->setGeometry(save_->x() - 12 - clearWidth, h - 66, clearWidth, 30);
  clear_->setAutoDefault(false);
  connect(clear_, &QPushButton::clicked, this, [this] { settingsClearTranslationSecrets(); });
}

std::vector<QWidget*> TranslationSettingsPage::bottomAnchoredWidgets() const { return {save_, clear_}; }

// Shows what is stored and drops edits that were not saved.
void TranslationSettingsPage::refreshSettingsTranslationEditor() {
  if (!provider_) return;
  const VexmoraTranslationSettings s = VexmoraTranslationSettings::load();
  // clampedIndex turns anything outside 0..2 into 0, so a strange stored number selects the first
  // entry.
  route_->setCurrentIndex(clampedIndex(s.route));
  provider_->setCurrentIndex(clampedIndex(s.onlineProvider));
  // findData returns -1 for a code that isn't in the list; the pop-up then keeps its current
  // entry.
  const int target = target_->findData(QString::fromStdString(s.targetLanguage));
  if (target >= 0) target_->setCurrentIndex(target);

  const CredentialRowLayout rows = credentialRowsForProvider(s.onlineProvider);
  // The order must match labels_ and fields_: key, secret, token, region.
  const bool shown[] = {rows.key, rows.secret, rows.token, rows.region};
  for (int i = 0; i < 4; ++i) {
    labels_[i]->setVisible(shown[i]);
    fields_[i]->setVisible(shown[i]);
  }
  for (int i = 0; i < 2; ++i) {
    const QString title = QString::fromUtf8(i == 0 ? rows.keyLabel : rows.secretLabel);
    labels_[i]->setText(title);
    labels_[i]->setToolTip(title);
  }
  // Shown only when the provider is neither of the two that have credential rows and no official
  // endpoint is configured. It occupies the place of the first row, which is hidden in that case.
  noService_->setVisible(s.onlineProvider != translation::kProviderTencent &&
                         s.onlineProvider != translation::kProviderYoudao &&
                         translation::TranslationEndpoints::load().official.empty());
  fields_[3]->setText(s.onlineProvider == translation::kProviderTencent ? QString::fromStdString(s.tencentRegion) : QString());
  // Text typed for one provider must not remain after a switch, or the next Save would store it
  // under the other one.
  for (int i = 0; i < 3; ++i) fields_[i]->clear();
}

void TranslationSettingsPage::settingsTranslationProviderChanged() {
  // Starts from the stored settings and changes the provider alone, so unsaved choices of route,
  // target or region aren't written; the refresh then discards them.
  VexmoraTranslationSettings s = VexmoraTranslationSettings::load();
  s.onlineProvider = clampedIndex(provider_->currentIndex());
  const auto error = s.save();
  // Runs after a failed save too, which puts the pop-up back to the provider that is really
  // stored. The alert follows once the page is consistent.
  refreshSettingsTranslationEditor();
  // A provider that could not be stored is said, not left to the refill alone.
  if (error) showTranslationSettingsError(describe(error, "翻译设置无效。"));
}

// Settings are stored first, and credentials only if that succeeded. The steps are not undone: if
// the second credential fails, the settings and the first one stay stored, and the typed text
// remains in the fields for another try.
void TranslationSettingsPage::settingsSaveTranslation() {
  VexmoraTranslationSettings s = VexmoraTranslationSettings::load();
  s.route = clampedIndex(route_->currentIndex());
  s.onlineProvider = clampedIndex(provider_->currentIndex());
  s.targetLanguage = target_->currentData().toString().toStdString();
  // The region field is blank for the other providers, so copying it then would erase the saved
  // region.
  if (s.onlineProvider == translation::kProviderTencent) s.tencentRegion = fields_[3]->text().toStdString();
  if (auto error = s.save()) {
    showTranslationSettingsError(describe(error, "翻译设置无效。"));
    return;
  }
  if (s.onlineProvider != translation::kProviderOfficial) {
    for (int i = 0; i < 3; ++i) {
      const QString value = fields_[i]->text();
      // An empty field means no change, not an empty secret.
      if (value.isEmpty()) continue;
      if (auto error = services_.setSecret(value.toStdString(), s.onlineProvider, kCredentialFieldNames[i])) {
        showTranslationSettingsError(describe(error, "无法保存凭据。"));
        return;
      }
    }
  }
  for (int i = 0; i < 3; ++i) fields_[i]->clear();
}

void TranslationSettingsPage::settingsClearTranslationSecrets() {
  // Acts on the provider selected in the pop-up. Text still in the fields is left alone, and
  // success gives no message.
  if (auto error = services_.clearSecrets(clampedIndex(provider_->currentIndex())))
    showTranslationSettingsError(describe(error, "无法清除凭据。"));
}

void TranslationSettingsPage::showTranslationSettingsError(const QString& text) {
  const QString shown = text.isEmpty() ? app::localizedText(QStringLiteral("操作失败。")) : text;
  // A supplied alert replaces the message box entirely. Without one, exec blocks here until the
  // user closes the box.
  if (services_.showAlert) {
    services_.showAlert(shown);
    return;
  }
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kAlertTitle), app::localizedText(QStringLiteral("翻译设置")),
                  QMessageBox::NoButton, provider_->window());
  box.setInformativeText(shown);
  box.addButton(app::localizedText(QStringLiteral("好")), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_translation_settings_page.cpp"
