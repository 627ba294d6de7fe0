/*
 * Checks the parts of translation that need no network: language tags, the choice of a target, the
 * requests built for the three providers, and the reading of their answers. Signatures are worked
 * out a second time with Qt's hash classes and compared with what the builders produce. Times and
 * UUIDs are passed in, so whole bodies and header lists can be compared as exact text. A builder
 * that lacks something it needs returns no request, which the tests check as false.
 */
#include "translation/translation_requests.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "translation/translation_languages.h"
#include "translation/translation_settings.h"

namespace translation_requests_test {

using namespace vex::translation;

namespace {

std::string qtSha256Hex(const std::string& s) {
  return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha256).toHex().toStdString();
}
// Takes the key first, the reverse of Qt's argument order, so that the result of one step can be
// passed on as the key of the next.
QByteArray qtHmac(const QByteArray& key, const std::string& s) {
  return QMessageAuthenticationCode::hash(QByteArray::fromStdString(s), key, QCryptographicHash::Sha256);
}

// The two functions differ for a language they do not know: "xx-YY" becomes "auto" for the
// providers' form but keeps its first part, "xx", for the helper. Case is ignored and an
// underscore counts as a hyphen.
TEST(TranslationLanguages, NormalisesTags) {
  struct Case {
    const char* tag;
    const char* language;
    const char* helper;
  } cases[] = {
      {"zh", "zh-Hans", "zh-Hans"},      {"zh_CN", "zh-Hans", "zh-Hans"}, {"zh-chs", "zh-Hans", "zh-Hans"},
      {"zh_TW", "zh-Hant", "zh-Hant"},   {"ZH-HK", "zh-Hant", "zh-Hant"}, {"zh-CHT", "zh-Hant", "zh-Hant"},
      {"en-US", "en", "en"},             {"ja", "ja", "ja"},              {"xx-YY", "auto", "xx"},
      {"", "auto", "auto"},              {"pt_BR", "pt", "pt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeLanguageTag(c.tag), c.language) << c.tag;
    EXPECT_EQ(normalizeHelperLanguageCode(c.tag), c.helper) << c.tag;
  }
}

// A Chinese source gives English whatever the text, as "zh_TW" with "abc" shows. For "auto" or an
// unknown source such as "qq" the text decides: one ideograph is enough for English, otherwise the
// target is zh-Hans. Hangul does not count as an ideograph.
TEST(TranslationLanguages, ResolvesAutoTargets) {
  struct Case {
    const char* source;
    const char* text;
    const char* target;
  } cases[] = {
      {"auto", "Hello 世界", "en"},      {"auto", "Hello world", "zh-Hans"}, {"ja", "こんにちは", "zh-Hans"},
      {"zh_TW", "abc", "en"},           {"zh-Hans", "abc", "en"},           {"qq", "漢字", "en"},
      {"auto", "\xF0\xA0\x80\x80", "en"},  // U+20000, an ideograph outside the BMP
      {"auto", "한국어", "zh-Hans"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveAutoTargetLanguage(c.source, c.text), c.target) << c.text;
}

TEST(TranslationRequests, BaseRequestRefusesPlainHttpAndLargeBodies) {
  EXPECT_FALSE(baseRequest("http://example.com/x", "{}", "application/json"));
  EXPECT_FALSE(baseRequest("", "{}", "application/json"));
  EXPECT_FALSE(baseRequest("https://example.com/x", std::string(28097, 'a'), "application/json"));
  // 28096 bytes is the largest body accepted, one less than the refused one above. The scheme is
  // compared without regard to case, and so are the names given to header().
  auto r = baseRequest("HTTPS://example.com/x", std::string(28096, 'a'), "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->header("content-type"), "text/plain");
  EXPECT_EQ(r->header("Accept"), "application/json");
}

// Up to 20 scalars the text is used as it is. Beyond that it becomes the first 10, the count, and
// the last 10: 25 letters give "abcdefghij", "25", "pqrstuvwxy". The last case would yield another
// number if bytes (27) or UTF-16 units (23) were counted, and a cut by bytes could split an emoji.
TEST(TranslationRequests, YoudaoSignInputCountsScalarValues) {
  struct Case {
    std::string text;
    std::string input;
  } cases[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"abcdefghijklmnopqrstuvwxy", "abcdefghij25pqrstuvwxy"},
      // 21 scalars, the first and last outside the Basic Multilingual Plane.
      {"\xF0\x9F\x98\x80" "bcdefghijklmnopqrst" "\xF0\x9F\x98\x81",
       "\xF0\x9F\x98\x80" "bcdefghij21lmnopqrst" "\xF0\x9F\x98\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(youdaoSignInput(c.text), c.input) << c.text;
}

TEST(TranslationRequests, YoudaoRequestIsSignedAndEncoded) {
  ProviderCredentials credentials;
  credentials.key = "app key/1";
  credentials.secret = "s3cret";
  RequestEnvironment env{1700000000, "0F8FAD5B-D9CB-469F-A165-70867728950E"};
  std::string text = "Hello, 世界 & more text here!";  // 27 scalars
  auto r = youdaoRequest(text, "auto", "zh-Hans", "https://openapi.example.test", credentials, env);
  ASSERT_TRUE(r);
  // The first ten scalars end with the space after the second ideograph, and the last ten are
  // "text here!".
  std::string signInput = "Hello, 世界 27text here!";
  // The signature covers the raw key and text, while the body below carries them percent-encoded.
  // Signing the encoded form would give another hash.
  std::string sign = qtSha256Hex("app key/1" + signInput + env.uuid + "1700000000" + "s3cret");
  EXPECT_EQ(r->url, "https://openapi.example.test/api");
  EXPECT_EQ(r->body,
            "q=Hello%2C%20%E4%B8%96%E7%95%8C%20%26%20more%20text%20here%21&from=auto&to=zh-CHS"
            "&appKey=app%20key%2F1&salt=0F8FAD5B-D9CB-469F-A165-70867728950E&sign=" +
                sign + "&signType=v3&curtime=1700000000&strict=true");
  EXPECT_EQ(r->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

  // An empty secret gives no request at all rather than one with a useless signature.
  credentials.secret.clear();
  EXPECT_FALSE(youdaoRequest(text, "auto", "en", "https://openapi.example.test", credentials, env));
}

TEST(TranslationRequests, TencentRequestFollowsTc3Signing) {
  ProviderCredentials credentials;
  credentials.key = "AKIDEXAMPLE";
  credentials.secret = "SECRETEXAMPLE";
  RequestEnvironment env{1551113065, ""};  // 2019-02-25 16:44:25 UTC
  // The token adds a header at the end but is not among the signed ones, so the expected signature
  // is the same in both rounds.
  for (bool withToken : {false, true}) {
    credentials.token = withToken ? "session-token" : "";
    auto r = tencentRequest("Hi \"you\"\n", "en", "zh-Hant", "ap-guangzhou", "https://127.0.0.1:4443", credentials, env);
    ASSERT_TRUE(r);
    // The quotes and the line break have to be escaped exactly like this, because the signature
    // includes a hash of the body's bytes.
    std::string body = "{\"SourceText\":\"Hi \\\"you\\\"\\n\",\"Source\":\"en\",\"Target\":\"zh-TW\",\"ProjectId\":0}";
    EXPECT_EQ(r->body, body);
    EXPECT_EQ(r->url, "https://127.0.0.1:4443/");
    std::string canonical = "POST\n/\n\ncontent-type:application/json; charset=utf-8\nhost:127.0.0.1:4443\n"
                            "x-tc-action:texttranslate\n\ncontent-type;host;x-tc-action\n" + qtSha256Hex(body);
    // The text to sign holds the hash of the canonical request, not the request itself, and the
    // same date and service that make up the key.
    std::string toSign = "TC3-HMAC-SHA256\n1551113065\n2019-02-25/tmt/tc3_request\n" + qtSha256Hex(canonical);
    QByteArray k = qtHmac("TC3SECRETEXAMPLE", "2019-02-25");
    k = qtHmac(k, "tmt");
    k = qtHmac(k, "tc3_request");
    std::string signature = qtHmac(k, toSign).toHex().toStdString();
    // Comparing the whole list fixes the order of the headers too, and fails on an extra one.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Content-Type", "application/json; charset=utf-8"},
        {"Accept", "application/json"},
        {"Host", "127.0.0.1:4443"},
        {"X-TC-Action", "TextTranslate"},
        {"X-TC-Version", "2018-03-21"},
        {"X-TC-Timestamp", "1551113065"},
        {"X-TC-Region", "ap-guangzhou"},
        {"Authorization", "TC3-HMAC-SHA256 Credential=AKIDEXAMPLE/2019-02-25/tmt/tc3_request, "
                          "SignedHeaders=content-type;host;x-tc-action, Signature=" + signature},
    };
    if (withToken) expected.push_back({"X-TC-Token", "session-token"});
    EXPECT_EQ(r->headers, expected);
  }
}

TEST(TranslationRequests, TencentRegionHeaderIsLeftOutWhenEmptyOrNoRegion) {
  ProviderCredentials credentials{"id", "key", "", ""};
  // An unusable region drops the header but not the request. The second value would begin a header
  // line of its own if it were sent, and the third shows that upper case is not accepted either.
  // header() gives an empty string for an absent name.
  for (const char* region : {"", "ap-x\r\nX-Evil: 1", "AP-GUANGZHOU"}) {
    auto r = tencentRequest("a", "en", "ja", region, "https://tmt.example.test", credentials, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("X-TC-Region"), "") << region;
    EXPECT_EQ(r->header("Host"), "tmt.example.test");
  }
  EXPECT_FALSE(tencentRequest("a", "en", "ja", "", "https://tmt.example.test", {"id", "", "", ""}, {}));
}

// The endpoint and the authorization are left out one at a time, so each is shown to be needed by
// itself.
TEST(TranslationRequests, OfficialServiceNeedsItsEndpointAndAuthorization) {
  ProviderCredentials credentials;
  EXPECT_FALSE(officialRequest("a", "auto", "en", "https://svc.example.test", "CID", credentials));
  credentials.authorization = "Bearer abc";
  EXPECT_FALSE(officialRequest("a", "auto", "en", "", "CID", credentials));
  // The slash at the end of the endpoint must not be doubled when the path is added.
  auto r = officialRequest("a\u00e9", "auto", "en", "https://svc.example.test/", "CID", credentials);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->url, "https://svc.example.test/api/translation/v1/text");
  EXPECT_EQ(r->body, "{\"text\":\"a\u00e9\",\"source_language\":\"auto\",\"target_language\":\"en\"}");
  EXPECT_EQ(r->header("X-Vexmora-Client-Id"), "CID");
  EXPECT_EQ(r->header("Authorization"), "Bearer abc");
}

TEST(TranslationResponses, MapStatusesAndFields) {
  // A transport error gives 3 whatever else is there, HTTP 401 and 403 give 4, 429 gives 5, and
  // other failures give 6. A 200 can still fail by its body: a Tencent "Error" wins over a
  // TargetText beside it, and Youdao's codes 108 and 202 count as 4. Youdao's code must be a
  // string, so a numeric 0 is refused. Of its lines, empty and non-string entries are skipped and
  // the rest joined: "一", "", 2, "二" give two lines.
  struct Case {
    const char* name;
    int provider;
    int http;
    bool transportError;
    std::string body;
    int status;
    const char* translation;
    const char* source;
    const char* target;
  } cases[] = {
      {"no response", kProviderTencent, 0, true, "", 3, "", "", ""},
      {"401", kProviderYoudao, 401, false, "{}", 4, "", "", ""},
      {"403", kProviderOfficial, 403, false, "{}", 4, "", "", ""},
      {"429", kProviderTencent, 429, false, "{}", 5, "", "", ""},
      {"302", kProviderTencent, 302, false, "x", 6, "", "", ""},
      {"500", kProviderTencent, 500, false, "{}", 6, "", "", ""},
      {"empty body", kProviderTencent, 200, false, "", 6, "", "", ""},
      {"not JSON", kProviderOfficial, 200, false, "<html>", 6, "", "", ""},
      {"tencent ok", kProviderTencent, 200, false,
       R"({"Response":{"TargetText":"你好","Source":"en","Target":"zh-TW","RequestId":"r"}})", 0, "你好", "en",
       "zh-Hant"},
      {"tencent error", kProviderTencent, 200, false,
       R"({"Response":{"Error":{"Code":"AuthFailure","Message":"m"},"TargetText":"x"}})", 6, "", "", ""},
      {"tencent defaults", kProviderTencent, 200, false, R"({"Response":{"TargetText":"t"}})", 0, "t", "auto", "ja"},
      {"youdao 108", kProviderYoudao, 200, false, R"({"errorCode":"108"})", 4, "", "", ""},
      {"youdao 202", kProviderYoudao, 200, false, R"({"errorCode":"202"})", 4, "", "", ""},
      {"youdao 411", kProviderYoudao, 200, false, R"({"errorCode":"411"})", 6, "", "", ""},
      {"youdao numeric code", kProviderYoudao, 200, false, R"({"errorCode":0,"translation":["a"]})", 6, "", "", ""},
      {"youdao empty", kProviderYoudao, 200, false, R"({"errorCode":"0","translation":[]})", 6, "", "", ""},
      {"youdao lines", kProviderYoudao, 200, false,
       R"({"errorCode":"0","translation":["一","",2,"二"],"l":"ja2zh-CHS"})", 0, "一\n二", "ja", "zh-Hans"},
      {"youdao odd l", kProviderYoudao, 200, false, R"({"errorCode":"0","translation":["x"],"l":"en2"})", 0, "x",
       "auto", "ja"},
      {"official", kProviderOfficial, 200, false,
       R"({"translated_text":"hi","source_text":"嗨","source_language":"zh_CN","target_language":"en-GB"})", 0,
       "hi", "zh-Hans", "en"},
      {"official empty", kProviderOfficial, 200, false, R"({"translated_text":""})", 6, "", "", ""},
  };
  for (const Case& c : cases) {
    // "auto" and "ja" stand for the languages asked for. They fill in when an answer names none or
    // when Youdao's "l" cannot be split, as with "en2"; "ja2zh-CHS" gives ja and zh-Hans. On
    // failure the language fields stay empty.
    VexmoraTranslationResult r = parseTranslationResponse(c.body, c.http, c.transportError, c.provider, "auto", "ja");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.translatedText, c.translation) << c.name;
    EXPECT_EQ(r.sourceLanguage, c.source) << c.name;
    EXPECT_EQ(r.targetLanguage, c.target) << c.name;
  }
  EXPECT_EQ(parseTranslationResponse(std::string(65537, ' '), 200, false, 0, "a", "b").status, 6);
  // The source text is taken from the official service's answer alone; the Tencent answer below
  // has the same field, and it is ignored.
  EXPECT_EQ(parseTranslationResponse(R"({"translated_text":"hi","source_text":"嗨"})", 200, false, 0, "a", "b").sourceText,
            "嗨");
  EXPECT_EQ(parseTranslationResponse(R"({"Response":{"TargetText":"x"},"source_text":"s"})", 200, false, 1, "a", "b")
                .sourceText,
            "");
}

}  // namespace

}  // namespace translation_requests_test
