#pragma once
// The user's translation choices (user defaults "translation.*") and the
// online providers' credentials (keyring items "com.vexmora.Vexmora.translation.<provider>",
// accounts "key", "secret", "token"; the maker's service uses "authorization").
// Every reader takes a fresh snapshot; nothing is cached.

#include <optional>
#include <string>

namespace vex::platform {
class UserDefaults;
}

namespace vex::translation {

enum TranslationRoute : int { kRouteOnDeviceThenOnline = 0, kRouteOnDeviceOnly = 1, kRouteOnlineOnly = 2 };
enum TranslationProvider : int { kProviderOfficial = 0, kProviderTencent = 1, kProviderYoudao = 2 };

inline constexpr char kTranslationErrorDomain[] = "com.vexmora.Vexmora.translation";
inline constexpr int kTranslationInvalidInput = -50;
inline constexpr int kTencentRegionMaximumLength = 128;  // UTF-16 units
inline constexpr int kCredentialMaximumLength = 2048;    // UTF-16 units

struct TranslationSettingsError {
  std::string domain = kTranslationErrorDomain;
  int code = 0;
  std::string message;  // Chinese; shown through localizedText
};

// Empty, or up to 128 of [a-z0-9-]: a region goes into a header as it is.
bool isValidTencentRegion(const std::string& region);
// "official", "tencent" or "youdao" (any other number is "official").
std::string providerName(int provider);

struct VexmoraTranslationSettings {
  int route = kRouteOnDeviceThenOnline;
  int onlineProvider = kProviderOfficial;
  std::string sourceLanguage = "auto";
  std::string targetLanguage = "auto";
  std::string tencentRegion = "ap-guangzhou";

  // Never fails. The preferred language is the user's first UI language tag
  // (used only to read the target stored before "auto" targets existed).
  static VexmoraTranslationSettings load();
  static VexmoraTranslationSettings load(platform::UserDefaults& defaults, const std::string& preferredLanguage);
  std::optional<TranslationSettingsError> save() const;
  std::optional<TranslationSettingsError> save(platform::UserDefaults& defaults) const;

  static std::string keyringService(int provider);
  // Absent when empty field, missing item or an unreadable keyring.
  static std::optional<std::string> secretForProvider(int provider, const std::string& field);
  // An empty or absent value deletes the item.
  static std::optional<TranslationSettingsError> setSecret(const std::optional<std::string>& value, int provider,
                                                           const std::string& field);
  static std::optional<TranslationSettingsError> clearSecretsForProvider(int provider);
};

// Where the online providers are reached. The maker's service has no built-in
// endpoint; the other two default to their public hosts. The endpoints and a
// test-only certificate authority can be overridden in the user defaults.
struct TranslationEndpoints {
  std::string official;
  std::string tencent = "https://tmt.tencentcloudapi.com";
  std::string youdao = "https://openapi.youdao.com";
  std::string extraCertificateAuthorityFile;  // PEM; empty: the system's authorities only

  static TranslationEndpoints load(platform::UserDefaults& defaults);
};

}  // namespace vex::translation
