/*
 * Loads and saves the translation choices, keeps provider credentials in the keyring and works out
 * the provider endpoints. Loading repairs what it reads, replacing unusable values with defaults,
 * while saving refuses the whole set if one value is invalid. Credentials do not pass through load
 * or save; they are read and written one field at a time under a service name for each provider.
 */
#include "translation/translation_settings.h"

#include <QLocale>

#include "platform/data/keyring.h"
#include "platform/data/user_defaults.h"
#include "translation/translation_languages.h"

#ifndef VEXMORA_TRANSLATION_SERVICE_URL
// Lets TranslationEndpoints::from use the macro in builds that do not define it.
#define VEXMORA_TRANSLATION_SERVICE_URL ""
#endif

namespace vex::translation {
namespace {

constexpr char kRouteKey[] = "translation.route";
constexpr char kProviderKey[] = "translation.onlineProvider";
constexpr char kSourceKey[] = "translation.sourceLanguage";
constexpr char kTargetKey[] = "translation.targetLanguage";
constexpr char kTargetModeVersionKey[] = "translation.targetModeVersion";
constexpr char kRegionKey[] = "translation.tencentRegion";

int readChoice(platform::UserDefaults& defaults, const char* key) {
  if (!defaults.hasStoredObject(key)) return 0;
  qint64 v = defaults.integerForKey(key);
  // The range is checked on the 64-bit value before narrowing, so a huge stored number cannot wrap
  // into a valid choice.
  return v >= 0 && v <= 2 ? static_cast<int>(v) : 0;
}

std::string readLanguage(platform::UserDefaults& defaults, const char* key) {
  std::string code = defaults.stringForKey(key).toStdString();
  // The table is matched exactly, so a stored "EN" reads as "auto".
  return isTranslationLanguageCode(code) ? code : "auto";
}

TranslationSettingsError error(int code, const char* message) {
  TranslationSettingsError e;
  e.code = code;
  e.message = message;
  return e;
}

}  // namespace

std::string providerName(int provider) {
  if (provider == kProviderTencent) return "tencent";
  if (provider == kProviderYoudao) return "youdao";
  return "official";
}

VexmoraTranslationSettings VexmoraTranslationSettings::load() {
  QStringList languages = QLocale::system().uiLanguages();
  // The list can be empty, and calling first() on an empty list is not allowed.
  return load(platform::UserDefaults::standard(), languages.isEmpty() ? std::string() : languages.first().toStdString());
}

VexmoraTranslationSettings VexmoraTranslationSettings::load(platform::UserDefaults& defaults,
                                                            const std::string& preferredLanguage) {
  VexmoraTranslationSettings s;
  s.route = readChoice(defaults, kRouteKey);
  s.onlineProvider = readChoice(defaults, kProviderKey);
  s.sourceLanguage = readLanguage(defaults, kSourceKey);
  s.targetLanguage = readLanguage(defaults, kTargetKey);
  // Settings stored before version 1 may hold a target that was merely the old default. With an
  // automatic source, a target equal to that default becomes "auto": "en" for a "zh-CN" user,
  // "zh-Hans" for an "en-US" user. Any other target is kept.
  if (defaults.integerForKey(kTargetModeVersionKey) < 1 && s.sourceLanguage == "auto") {
    std::string lower = QString::fromStdString(preferredLanguage).toLower().toStdString();
    std::string oldDefault = lower.rfind("zh", 0) == 0 ? "en" : "zh-Hans";
    if (s.targetLanguage == oldDefault) s.targetLanguage = "auto";
  }
  // Without a stored value the struct's default region stays. A stored empty region is valid and
  // is kept empty.
  if (defaults.hasStoredObject(kRegionKey)) {
    std::string region = defaults.stringForKey(kRegionKey).toStdString();
    // A region edited by hand into something that is no region is not sent.
    s.tencentRegion = isValidTencentRegion(region) ? region : "ap-guangzhou";
  }
  return s;
}

std::optional<TranslationSettingsError> VexmoraTranslationSettings::save() const {
  return save(platform::UserDefaults::standard());
}

std::optional<TranslationSettingsError> VexmoraTranslationSettings::save(platform::UserDefaults& defaults) const {
  // Everything is checked before the first write, so a rejected save leaves the stored settings
  // untouched.
  bool valid = route >= 0 && route <= 2 && onlineProvider >= 0 && onlineProvider <= 2 &&
               isTranslationLanguageCode(sourceLanguage) && isTranslationLanguageCode(targetLanguage) &&
               isValidTencentRegion(tencentRegion);
  if (!valid) return error(kTranslationInvalidInput, "翻译设置无效");
  defaults.setInteger(kRouteKey, route);
  defaults.setInteger(kProviderKey, onlineProvider);
  // Marks the target as chosen under the current rules, so the next load does not turn a
  // deliberate "en" back into "auto".
  defaults.setInteger(kTargetModeVersionKey, 1);
  defaults.setObject(kSourceKey, QString::fromStdString(sourceLanguage));
  defaults.setObject(kTargetKey, QString::fromStdString(targetLanguage));
  defaults.setObject(kRegionKey, QString::fromStdString(tencentRegion));
  return std::nullopt;
}

std::string VexmoraTranslationSettings::keyringService(int provider) {
  // The provider name is part of the service, so equal field names of two providers do not
  // collide. Changing either part would make stored credentials unreachable.
  return std::string(kTranslationErrorDomain) + "." + providerName(provider);
}

std::optional<std::string> VexmoraTranslationSettings::secretForProvider(int provider, const std::string& field) {
  if (field.empty()) return std::nullopt;
  platform::KeyringLookup lookup = platform::keyringRead(keyringService(provider), field);
  // A failed read looks the same to the caller as a missing item.
  if (!lookup.found || lookup.error) return std::nullopt;
  return lookup.value;
}

std::optional<TranslationSettingsError> VexmoraTranslationSettings::setSecret(const std::optional<std::string>& value,
                                                                               int provider, const std::string& field) {
  // The limit counts UTF-16 units, not bytes; a character beyond U+FFFF counts as two.
  if (field.empty() || (value && utf16Length(*value) > static_cast<size_t>(kCredentialMaximumLength)))
    return error(kTranslationInvalidInput, "凭据无效");
  std::string service = keyringService(provider);
  // Absent and empty values both fall through to the deletion below.
  if (value && !value->empty()) {
    if (auto e = platform::keyringStore(service, field, "Vexmora " + providerName(provider) + " " + field, *value))
      return error(e->code, "无法安全保存凭据");
    return std::nullopt;
  }
  if (auto e = platform::keyringDelete(service, field)) return error(e->code, "无法清除凭据");
  return std::nullopt;
}

// Goes on after a failure so that one stuck item does not keep the others from being deleted. Only
// the last error is returned.
std::optional<TranslationSettingsError> VexmoraTranslationSettings::clearSecretsForProvider(int provider) {
  std::optional<TranslationSettingsError> last;
  for (const char* field : {"key", "secret", "token"})
    if (auto e = setSecret(std::nullopt, provider, field)) last = e;
  // Any number other than Tencent's or Youdao's shares the official keyring service, so the test
  // matches providerName.
  if (provider != kProviderTencent && provider != kProviderYoudao)
    if (auto e = setSecret(std::nullopt, provider, "authorization")) last = e;
  return last;
}

TranslationEndpoints TranslationEndpoints::from(const std::function<std::string(const char* name)>& environment) {
  TranslationEndpoints e;
  e.official = VEXMORA_TRANSLATION_SERVICE_URL;
  // Calling an empty std::function would throw, so without a lookup the build's endpoints are
  // returned as they are.
  if (!environment) return e;
  auto override = [&environment](const char* name, std::string& value) {
    // Each variable is handled on its own, so one provider can be redirected while the others keep
    // their endpoints.
    if (std::string v = environment(name); !v.empty()) value = std::move(v);
  };
  override(kTranslationTestOfficialVariable, e.official);
  override(kTranslationTestTencentVariable, e.tencent);
  override(kTranslationTestYoudaoVariable, e.youdao);
  override(kTranslationTestCaCertificateVariable, e.extraCertificateAuthorityFile);
  return e;
}

TranslationEndpoints TranslationEndpoints::load() {
  // The environment is read on every call, so a later change to it shows up in the next load.
  return from([](const char* name) { return qEnvironmentVariable(name).toStdString(); });
}

}  // namespace vex::translation
