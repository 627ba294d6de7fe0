#pragma once
// The HTTPS requests of the three online translation providers, built as
// plain values so that they can be checked byte for byte, and the parser
// that turns a provider's answer into a translation result.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "translation/translation_result.h"

namespace vex::translation {

inline constexpr size_t kMaximumRequestBodyBytes = 28096;
inline constexpr size_t kMaximumResponseBodyBytes = 65536;
inline constexpr int kRequestTimeoutMilliseconds = 10000;

struct TranslationHttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are set
  std::string body;

  std::string header(const std::string& name) const;  // case-insensitive; empty when absent
};

// What the builders read from the outside world, so tests can fix it.
struct RequestEnvironment {
  int64_t unixTime = 0;
  std::string uuid;  // upper-case, 36 characters: Youdao's salt
};

struct ProviderCredentials {
  std::string key;
  std::string secret;
  std::string token;
  std::string authorization;  // the maker's service
};

// "https" only, body within the cap.
std::optional<TranslationHttpRequest> baseRequest(const std::string& url, std::string body,
                                                  const std::string& contentType,
                                                  size_t maximumRequestBytes = kMaximumRequestBodyBytes);

std::string providerLanguageCode(int provider, const std::string& code);
std::string jsonQuoted(const std::string& utf8);
std::string percentEncoded(const std::string& utf8);
std::string youdaoSignInput(const std::string& text);
// "host" or "host:port" as it is sent in the Host header.
std::string urlAuthority(const std::string& url);

std::optional<TranslationHttpRequest> officialRequest(const std::string& text, const std::string& source,
                                                      const std::string& target, const std::string& endpoint,
                                                      const std::string& clientId,
                                                      const ProviderCredentials& credentials);
std::optional<TranslationHttpRequest> youdaoRequest(const std::string& text, const std::string& source,
                                                    const std::string& target, const std::string& endpoint,
                                                    const ProviderCredentials& credentials,
                                                    const RequestEnvironment& environment);
std::optional<TranslationHttpRequest> tencentRequest(const std::string& text, const std::string& source,
                                                     const std::string& target, const std::string& region,
                                                     const std::string& endpoint,
                                                     const ProviderCredentials& credentials,
                                                     const RequestEnvironment& environment);

// httpStatus 0 means no response (a transport error, a refused or cut-off answer).
VexmoraTranslationResult parseTranslationResponse(const std::string& body, int httpStatus, bool transportError,
                                                  int provider, const std::string& requestSource,
                                                  const std::string& requestTarget);

}  // namespace vex::translation
