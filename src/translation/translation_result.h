#pragma once
// The outcome of one translation, as the owners of a translation see it.

#include <string>

namespace vex::translation {

enum TranslationStatus : int {
  kTranslationComplete = 0,
  kTranslationOnDeviceUnavailable = 1,  // on-device route only
  kTranslationNetworkFailure = 3,       // no response, transport error, refused or cut-off response
  kTranslationCredentialsFailure = 4,   // missing or rejected credentials
  kTranslationRateLimited = 5,
  kTranslationOtherFailure = 6,
};

struct VexmoraTranslationResult {
  int status = kTranslationComplete;
  std::string sourceText;  // only the maker's service reports it
  std::string translatedText;
  std::string sourceLanguage;
  std::string targetLanguage;
  // With status 4: no credentials were entered at all (none were rejected).
  bool credentialsMissing = false;
  // With status 4: the maker's service was chosen, but this build names none.
  bool serviceMissing = false;
};

inline VexmoraTranslationResult makeTranslationFailure(int status) {
  VexmoraTranslationResult r;
  r.status = status;
  return r;
}

// What an owner shows for a failed translation (Chinese; shown through localizedText).
inline const char* translationFailureMessage(int status) {
  if (status == kTranslationCredentialsFailure) return "翻译凭据无效，请在设置中检查 API 凭据。";
  if (status == kTranslationRateLimited) return "翻译请求过于频繁，请稍后重试。";
  return "暂时无法翻译，请稍后重试。";
}

// The same, telling missing credentials from rejected ones.
// What the user can do when this build names no service of its own.
inline constexpr char kNoOfficialServiceMessage[] =
    "此版本未配置 Vexmora 官方翻译服务。请在设置的“翻译”页选择腾讯云或网易有道，并填写其 API 凭据。";
inline const char* translationFailureMessage(const VexmoraTranslationResult& result) {
  if (result.status == kTranslationCredentialsFailure && result.serviceMissing) return kNoOfficialServiceMessage;
  if (result.status == kTranslationCredentialsFailure && result.credentialsMissing)
    return "尚未填写翻译凭据，请在设置中填写 API 凭据。";
  return translationFailureMessage(result.status);
}

}  // namespace vex::translation
