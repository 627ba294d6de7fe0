#pragma once
// The Translation tab: route, online provider, default target language and
// Tencent region (written by Save; the provider at once), and the provider's
// credentials in the keyring. Credential fields are write-only: they never
// show a stored value, and an empty one keeps what is stored.

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "translation/translation_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vex::settings {

// The keyring and the alert, replaceable where no desktop keyring or user is there.
struct TranslationPageServices {
  std::function<std::optional<translation::TranslationSettingsError>(const std::string& value, int provider,
                                                                      const std::string& field)>
      setSecret;
  std::function<std::optional<translation::TranslationSettingsError>(int provider)> clearSecrets;
  std::function<void(const QString& text)> showAlert;
};

// The keyring field names of the three credential rows, in row order.
inline constexpr std::array<const char*, 3> kCredentialFieldNames = {"key", "secret", "token"};

struct TargetLanguageItem {
  const char* title;  // shown as it is in either UI language
  const char* code;
};
const std::array<TargetLanguageItem, 20>& settingsTargetLanguageItems();

// Which credential rows a provider shows and how its first two are labelled.
struct CredentialRowLayout {
  bool key, secret, token, region;
  const char* keyLabel;
  const char* secretLabel;
};
CredentialRowLayout credentialRowsForProvider(int provider);

class TranslationSettingsPage : public QObject {
  Q_OBJECT
 public:
  explicit TranslationSettingsPage(QWidget* page, TranslationPageServices services = {});

  void refreshSettingsTranslationEditor();
  void settingsTranslationProviderChanged();
  void settingsSaveTranslation();
  void settingsClearTranslationSecrets();
  void showTranslationSettingsError(const QString& text);

  QComboBox* routePopUp() const { return route_; }
  QComboBox* providerPopUp() const { return provider_; }
  QComboBox* targetPopUp() const { return target_; }
  QLabel* credentialLabel(int row) const { return labels_[row]; }
  QLineEdit* credentialField(int row) const { return fields_[row]; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* clearButton() const { return clear_; }
  // The line on the official provider's page of a build that names no service of its own.
  QLabel* noServiceLabel() const { return noService_; }
  // The two buttons keep their distance from the page's bottom edge.
  std::vector<QWidget*> bottomAnchoredWidgets() const;

 private:
  static int clampedIndex(int index) { return index < 0 || index > 2 ? 0 : index; }
  TranslationPageServices services_;
  QComboBox* route_ = nullptr;
  QComboBox* provider_ = nullptr;
  QComboBox* target_ = nullptr;
  std::array<QLabel*, 4> labels_{};
  std::array<QLineEdit*, 4> fields_{};  // key, secret, token, region
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* noService_ = nullptr;
};

}  // namespace vex::settings
