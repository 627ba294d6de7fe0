#pragma once
// The user's translation choices (user defaults "translation.*") and the
// online providers' credentials (keyring items "com.vexmora.Vexmora.translation.<provider>",
// accounts "key", "secret", "token"; the maker's service uses "authorization").
// Every reader takes a fresh snapshot; nothing is cached.

#include <functional>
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

// Where the online providers are reached. The maker's service is whatever the
// build names (the CMake option VEXMORA_TRANSLATION_SERVICE_URL; none by
// default); the other two are their public hosts. Nothing here is read from
// the user's defaults: anything able to write those must not be able to send
// the user's texts and credentials elsewhere. Tests point the providers at a
// local server through the environment only (kTranslationTest* below).
inline constexpr char kTranslationTestOfficialVariable[] = "VEXMORA_TEST_TRANSLATION_OFFICIAL_ENDPOINT";
inline constexpr char kTranslationTestTencentVariable[] = "VEXMORA_TEST_TRANSLATION_TENCENT_ENDPOINT";
inline constexpr char kTranslationTestYoudaoVariable[] = "VEXMORA_TEST_TRANSLATION_YOUDAO_ENDPOINT";
inline constexpr char kTranslationTestCaCertificateVariable[] = "VEXMORA_TEST_TRANSLATION_CA_CERTIFICATE";

struct TranslationEndpoints {
  std::string official;
  std::string tencent = "https://tmt.tencentcloudapi.com";
  std::string youdao = "https://openapi.youdao.com";
  std::string extraCertificateAuthorityFile;  // PEM; empty: the system's authorities only

  // The build's endpoints with the overrides the environment lookup gives
  // (a variable that is unset or empty overrides nothing).
  static TranslationEndpoints from(const std::function<std::string(const char* name)>& environment);
  // The build's endpoints and this process's environment, now.
  static TranslationEndpoints load();
};

}  // namespace vex::translation
