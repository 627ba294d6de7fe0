/*
 * Builds signed or authorized POST requests for three translation providers and reads their
 * answers. Each builder checks its credentials, writes the body by hand, computes any signature
 * over that exact text and passes the result through baseRequest, which enforces the scheme and
 * the size cap; std::nullopt means that nothing may be sent. Time and salt come in through
 * RequestEnvironment, so equal inputs give equal bytes. parseTranslationResponse goes the other
 * way: it sorts out HTTP failures first, then reads the provider's own JSON shape into one common
 * result.
 */
#include "translation/translation_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cstdio>
#include <ctime>

#include "platform/data/crypto_digest.h"
#include "translation/translation_languages.h"
#include "translation/translation_settings.h"

namespace vex::translation {
namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for a negative char other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string withPath(const std::string& endpoint, const std::string& path) {
  std::string base = endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

std::string utcDate(int64_t unixTime) {
  std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[40];  // room for any int year, month and day
  // std::tm counts years from 1900 and months from 0. A unixTime of 0 gives "1970-01-01".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buffer;
}

std::string stringMember(const QJsonObject& o, const char* name) {
  QJsonValue v = o.value(QLatin1String(name));
  // A missing member and one of another JSON type both read as empty, so callers need only one
  // test.
  return v.isString() ? v.toString().toStdString() : std::string();
}

}  // namespace

bool isValidTencentRegion(const std::string& region) {
  // Only ASCII can pass the loop below, so for an accepted region the byte count equals its UTF-16
  // length. An empty region passes.
  if (region.size() > static_cast<size_t>(kTencentRegionMaximumLength)) return false;
  for (char c : region)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::string TranslationHttpRequest::header(const std::string& name) const {
  // The first match wins if a name was added twice.
  for (const auto& [n, v] : headers)
    if (equalsIgnoringCase(n, name)) return v;
  return {};
}

std::optional<TranslationHttpRequest> baseRequest(const std::string& url, std::string body,
                                                  const std::string& contentType, size_t maximumRequestBytes) {
  std::string scheme = url.substr(0, url.find(':'));
  // The separate test for a colon is needed because a url of just "https" would otherwise pass as
  // its own scheme.
  if (url.empty() || url.find(':') == std::string::npos || !equalsIgnoringCase(scheme, "https")) return std::nullopt;
  // The cap applies to the encoded body, so escapes count: one Chinese character of three UTF-8
  // bytes takes nine bytes when percent-encoded.
  if (body.size() > maximumRequestBytes) return std::nullopt;
  TranslationHttpRequest r;
  r.url = url;
  r.body = std::move(body);
  r.headers = {{"Content-Type", contentType}, {"Accept", "application/json"}};
  return r;
}

// Translates only the two Chinese codes, which these providers spell differently. Other codes,
// "auto" among them, go out unchanged, as does everything for the official provider.
std::string providerLanguageCode(int provider, const std::string& code) {
  if (provider == kProviderYoudao) {
    if (code == "zh-Hans") return "zh-CHS";
    if (code == "zh-Hant") return "zh-CHT";
  } else if (provider == kProviderTencent) {
    if (code == "zh-Hans") return "zh";
    if (code == "zh-Hant") return "zh-TW";
  }
  return code;
}

std::string jsonQuoted(const std::string& utf8) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up out of the control-character branch;
  // they are copied as they are.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// Works byte by byte and leaves only the unreserved URL characters alone. A space becomes %20, not
// a plus sign, and E4 B8 AD becomes %E4%B8%AD.
std::string percentEncoded(const std::string& utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

// Shortens the text for the signature only; the request still carries all of it. Lengths are in
// scalars, not bytes, so no character is split: 25 scalars give the first 10, "25" and the last
// 10, while 20 or fewer are used whole.
std::string youdaoSignInput(const std::string& text) {
  std::u32string scalars = utf8ToScalars(text);
  if (scalars.size() <= 20) return text;
  return scalarsToUtf8(scalars.substr(0, 10)) + std::to_string(scalars.size()) +
         scalarsToUtf8(scalars.substr(scalars.size() - 10));
}

std::string urlAuthority(const std::string& url) {
  QUrl u(QString::fromStdString(url));
  std::string host = u.host(QUrl::FullyEncoded).toStdString();
  // QUrl reports -1 when the url names no port, and then the host stands alone. An explicit port
  // is kept, as in "localhost:8443".
  if (u.port() >= 0) host += ":" + std::to_string(u.port());
  return host;
}

std::optional<TranslationHttpRequest> officialRequest(const std::string& text, const std::string& source,
                                                      const std::string& target, const std::string& endpoint,
                                                      const std::string& clientId,
                                                      const ProviderCredentials& credentials) {
  // No built-in service: without the user's endpoint and authorization there is no request.
  if (endpoint.empty() || credentials.authorization.empty()) return std::nullopt;
  // The texts go through jsonQuoted, so quotes and line breaks in them cannot end a JSON string
  // early.
  std::string body = "{\"text\":" + jsonQuoted(text) + ",\"source_language\":" + jsonQuoted(source) +
                     ",\"target_language\":" + jsonQuoted(target) + "}";
  auto r = baseRequest(withPath(endpoint, "/api/translation/v1/text"), std::move(body),
                       "application/json; charset=utf-8");
  if (!r) return std::nullopt;
  r->headers.emplace_back("X-Vexmora-Client-Id", clientId);
  r->headers.emplace_back("Authorization", credentials.authorization);
  return r;
}

// Signs the raw text and key, then percent-encodes them for the form body. The salt and curtime in
// the signature must be the same values as in the body, or the service cannot reproduce the hash.
std::optional<TranslationHttpRequest> youdaoRequest(const std::string& text, const std::string& source,
                                                    const std::string& target, const std::string& endpoint,
                                                    const ProviderCredentials& credentials,
                                                    const RequestEnvironment& environment) {
  if (credentials.key.empty() || credentials.secret.empty()) return std::nullopt;
  const std::string& salt = environment.uuid;
  std::string curtime = std::to_string(environment.unixTime);
  std::string sign =
      platform::sha256Hex(credentials.key + youdaoSignInput(text) + salt + curtime + credentials.secret);
  std::string body = "q=" + percentEncoded(text) + "&from=" + percentEncoded(providerLanguageCode(kProviderYoudao, source)) +
                     "&to=" + percentEncoded(providerLanguageCode(kProviderYoudao, target)) +
                     "&appKey=" + percentEncoded(credentials.key) + "&salt=" + percentEncoded(salt) +
                     "&sign=" + sign + "&signType=v3&curtime=" + curtime + "&strict=true";
  return baseRequest(withPath(endpoint, "/api"), std::move(body), "application/x-www-form-urlencoded; charset=utf-8");
}

// Signs with the TC3-HMAC-SHA256 scheme: hash the canonical request, put that hash into a string
// to sign, derive a key from the secret, and send the result in Authorization. A change to the
// body, content type, host or action must be made both in the signed text and in what is sent.
std::optional<TranslationHttpRequest> tencentRequest(const std::string& text, const std::string& source,
                                                     const std::string& target, const std::string& region,
                                                     const std::string& endpoint,
                                                     const ProviderCredentials& credentials,
                                                     const RequestEnvironment& environment) {
  if (credentials.key.empty() || credentials.secret.empty()) return std::nullopt;
  // Shared by the canonical request and the real header, which have to agree.
  const std::string contentType = "application/json; charset=utf-8";
  std::string body = "{\"SourceText\":" + jsonQuoted(text) +
                     ",\"Source\":" + jsonQuoted(providerLanguageCode(kProviderTencent, source)) +
                     ",\"Target\":" + jsonQuoted(providerLanguageCode(kProviderTencent, target)) + ",\"ProjectId\":0}";
  std::string host = urlAuthority(endpoint);
  std::string timestamp = std::to_string(environment.unixTime);
  // Date and timestamp come from the same unixTime, so they cannot fall on different days around
  // midnight UTC.
  std::string date = utcDate(environment.unixTime);
  // Method, path, empty query, the signed headers, their names and the body hash, in this fixed
  // order. The header names are sorted and the action is in lower case. The path "/" matches
  // withPath(endpoint, "/") for an endpoint without a path of its own.
  std::string canonical = "POST\n/\n\ncontent-type:" + contentType + "\nhost:" + host +
                          "\nx-tc-action:texttranslate\n\ncontent-type;host;x-tc-action\n" +
                          platform::sha256Hex(body);
  std::string scope = date + "/tmt/tc3_request";
  std::string toSign = "TC3-HMAC-SHA256\n" + timestamp + "\n" + scope + "\n" + platform::sha256Hex(canonical);
  // Each step's output is the key of the next: date, then service, then the closing "tc3_request".
  // Only the final signature is turned into hex, and the date has to match the one in scope.
  std::string key = platform::hmacSha256("TC3" + credentials.secret, date);
  key = platform::hmacSha256(key, "tmt");
  key = platform::hmacSha256(key, "tc3_request");
  std::string signature = platform::lowerHex(platform::hmacSha256(key, toSign));

  // The body is moved away here, so its hash has to be taken before this line.
  auto r = baseRequest(withPath(endpoint, "/"), std::move(body), contentType);
  if (!r) return std::nullopt;
  // Must be the same host string that was signed above.
  r->headers.emplace_back("Host", host);
  r->headers.emplace_back("X-TC-Action", "TextTranslate");
  r->headers.emplace_back("X-TC-Version", "2018-03-21");
  r->headers.emplace_back("X-TC-Timestamp", timestamp);
  // An empty region leaves the header out; anything but a region is never sent.
  if (!region.empty() && isValidTencentRegion(region)) r->headers.emplace_back("X-TC-Region", region);
  r->headers.emplace_back("Authorization", "TC3-HMAC-SHA256 Credential=" + credentials.key + "/" + scope +
                                               ", SignedHeaders=content-type;host;x-tc-action, Signature=" +
                                               signature);
  // Not among the signed headers, so adding it leaves the signature valid.
  if (!credentials.token.empty()) r->headers.emplace_back("X-TC-Token", credentials.token);
  return r;
}

// Checks run from the outside in: transport, HTTP status, size, then the provider's own error
// fields. The request's languages are the fallback when the answer names none.
VexmoraTranslationResult parseTranslationResponse(const std::string& body, int httpStatus, bool transportError,
                                                  int provider, const std::string& requestSource,
                                                  const std::string& requestTarget) {
  if (httpStatus == 0 || transportError) return makeTranslationFailure(kTranslationNetworkFailure);
  if (httpStatus == 401 || httpStatus == 403) return makeTranslationFailure(kTranslationCredentialsFailure);
  if (httpStatus == 429) return makeTranslationFailure(kTranslationRateLimited);
  if (httpStatus < 200 || httpStatus > 299 || body.empty() || body.size() > kMaximumResponseBodyBytes)
    return makeTranslationFailure(kTranslationOtherFailure);

  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
  // Invalid JSON or a top-level array becomes an empty object, so it ends in a failure below
  // instead of needing its own branch.
  QJsonObject root = document.isObject() ? document.object() : QJsonObject();
  std::string sourceText, translation, source = requestSource, target = requestTarget;
  auto presentString = [](const QJsonObject& o, const char* name, std::string& into) {
    // Overwrites only when the member is a string, so the request's language survives a missing
    // one.
    if (o.value(QLatin1String(name)).isString()) into = o.value(QLatin1String(name)).toString().toStdString();
  };

  if (provider == kProviderTencent) {
    QJsonObject response = root.value("Response").toObject();
    // An Error object can come with a successful HTTP status, so it is looked for before any text
    // is read.
    if (response.value("Error").isObject()) return makeTranslationFailure(kTranslationOtherFailure);
    presentString(response, "Source", source);
    presentString(response, "Target", target);
    translation = stringMember(response, "TargetText");
  } else if (provider == kProviderYoudao) {
    QJsonValue code = root.value("errorCode");
    std::string errorCode = code.isString() ? code.toString().toStdString() : std::string();
    // Success is the string "0"; a missing or numeric errorCode counts as a failure too.
    if (errorCode != "0")
      return makeTranslationFailure(errorCode == "108" || errorCode == "202" ? kTranslationCredentialsFailure
                                                                             : kTranslationOtherFailure);
    for (const QJsonValue& line : root.value("translation").toArray()) {
      if (!line.isString() || line.toString().isEmpty()) continue;
      // Joins lines with a break between them and none at the ends; empty entries were skipped
      // above.
      if (!translation.empty()) translation += "\n";
      translation += line.toString().toStdString();
    }
    std::string l = stringMember(root, "l");
    size_t at = l.find('2');
    // The pair is split only at a single '2' with text on both sides: "en2zh-CHS" gives "en" and
    // "zh-CHS". Otherwise the requested languages stay.
    if (at != std::string::npos && at > 0 && at + 1 < l.size() && l.find('2', at + 1) == std::string::npos) {
      source = l.substr(0, at);
      target = l.substr(at + 1);
    }
  } else {
    translation = stringMember(root, "translated_text");
    sourceText = stringMember(root, "source_text");
    presentString(root, "source_language", source);
    presentString(root, "target_language", target);
  }
  // An answer without translated text is a failure, whatever its status said.
  if (translation.empty()) return makeTranslationFailure(kTranslationOtherFailure);
  VexmoraTranslationResult result;
  result.status = kTranslationComplete;
  result.sourceText = sourceText;
  result.translatedText = translation;
  // Brings provider spellings back to the app's codes, for example "zh-CHS" to "zh-Hans";
  // languages outside the table keep their first subtag.
  result.sourceLanguage = normalizeHelperLanguageCode(source);
  result.targetLanguage = normalizeHelperLanguageCode(target);
  return result;
}

}  // namespace vex::translation
