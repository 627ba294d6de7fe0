/*
 * Runs the coordinator from translateText() to its callback, with the loopback server in place of
 * the providers and a shell script in place of the on-device helper. The fixture points the
 * endpoints at the server through environment variables; the tests store settings and secrets,
 * then build a coordinator and ask for a translation. Results are judged from both ends: what the
 * callback was given and what the server recorded. Answers come through the event loop, so a test
 * has to wait with waitUntil() or awaitOne() before it looks.
 */
#include "translation/translation_coordinator.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <memory>

#include "platform/data/user_defaults.h"
#include "support/private_keyring.h"
#include "support/qt_app_fixture.h"
#include "translation/loopback_tls_server.h"

namespace translation_coordinator_test {

using namespace vex::translation;
using vex::platform::UserDefaults;
using vex::testing::LoopbackTlsServer;
using vex::testing::RecordedRequest;
using vex::testing::waitUntil;

namespace {

QString helperDouble() {
  return qEnvironmentVariable("VEXMORA_SOURCE_DIR") + "/tests/translation/translation_helper_double.sh";
}

// What the callback delivered. The calls are counted, not just flagged, so a repeated or forbidden
// one shows up.
struct Outcome {
  int calls = 0;
  uint64_t generation = 0;
  VexmoraTranslationResult result;
};

// Each test gets a new server, temporary directory and defaults, while the private keyring is
// started once and shared by the suite.
class TranslationCoordinatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vex::test::ensureApplication();
    // Kept rather than asserted here, so that SetUp() fails each test with the reason.
    keyringError_ = vex::testing::startPrivateKeyring();
  }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }

  void SetUp() override {
    ASSERT_EQ(keyringError_, "");
    ASSERT_TRUE(dir_.isValid());
    ASSERT_EQ(server_.start(), "");
    defaults_ = std::make_unique<UserDefaults>(dir_.filePath("defaults.plist"));
    // The providers' endpoints and authority come from the environment only.
    qputenv(kTranslationTestTencentVariable, server_.origin().toUtf8());
    qputenv(kTranslationTestYoudaoVariable, server_.origin().toUtf8());
    qputenv(kTranslationTestOfficialVariable, server_.origin().toUtf8());
    qputenv(kTranslationTestCaCertificateVariable, server_.authorityFile().toUtf8());
    // The keyring outlives a test, so secrets stored by an earlier one have to go; the
    // missing-credentials cases depend on it.
    for (int p : {0, 1, 2}) ASSERT_FALSE(VexmoraTranslationSettings::clearSecretsForProvider(p));
    // An earlier test may have left another mode in the process environment.
    qputenv("VEX_TEST_HELPER_MODE", "ok");
  }

  // Route 2 goes online, 1 uses the helper alone, and 0 tries the helper first and then goes
  // online, as the cases of OnDeviceHelperAndItsFallbacks show. The tests call this before
  // coordinator().
  void choose(int route, int provider) {
    VexmoraTranslationSettings s;
    s.route = route;
    s.onlineProvider = provider;
    ASSERT_FALSE(s.save(*defaults_));
  }

  // The default helper path does not exist, so a test has to ask for the double. The fixed time
  // and UUID make signatures and salts predictable: 1551113065 falls on 2019-02-25 UTC. The
  // options carry a plain pointer to defaults_, so the coordinator must not outlive the fixture.
  std::unique_ptr<VexmoraTranslationCoordinator> coordinator(const QString& helper = "/nonexistent/helper") {
    TranslationCoordinatorOptions o;
    o.defaults = defaults_.get();
    o.helperPath = helper.toStdString();
    o.preferredLanguage = "en-US";
    o.environment = [] { return RequestEnvironment{1551113065, "8E6B4B21-2A3D-4C1A-9A77-0C3F8E1B2D44"}; };
    return std::make_unique<VexmoraTranslationCoordinator>(o);
  }

  // Returns the generation, or 0 for a refused request. The callback holds a reference, so the
  // outcome must stay alive as long as a callback can still come.
  uint64_t translate(VexmoraTranslationCoordinator& c, const std::string& text, const std::string& source,
                     const std::string& target, Outcome& outcome) {
    return c.translateText(text, source, target, [&outcome](uint64_t g, const VexmoraTranslationResult& r) {
      ++outcome.calls;
      outcome.generation = g;
      outcome.result = r;
    });
  }

  // Runs the event loop until the outcome arrives, then a little longer so a
  // second (wrong) call would be seen too.
  void awaitOne(Outcome& outcome) {
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; })) << "no result";
    // The condition never holds, so this runs the loop for the whole time and its false result is
    // expected.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(outcome.calls, 1);
  }

  static inline std::string keyringError_;
  QTemporaryDir dir_;
  LoopbackTlsServer server_;
  std::unique_ptr<UserDefaults> defaults_;
};

TEST_F(TranslationCoordinatorTest, RefusesRequestsItCannotSend) {
  choose(2, 1);
  auto c = coordinator();
  std::string chinese2001;
  for (int i = 0; i < 2001; ++i) chinese2001 += "字";  // 2001 UTF-16 units, 6003 bytes
  // Besides the two texts that are too long, these are equal source and target, an empty source,
  // an empty text and an empty target.
  struct Case {
    std::string text, source, target;
  } cases[] = {
      {std::string(8001, 'a'), "auto", "zh-Hans"}, {chinese2001, "auto", "en"}, {"hello", "en", "en"},
      {"hello", "", "ja"},                         {"", "auto", "en"},          {"hello", "auto", ""},
  };
  Outcome outcome;
  for (const Case& k : cases) EXPECT_EQ(translate(*c, k.text, k.source, k.target, outcome), 0u) << k.text.size();
  EXPECT_EQ(c->translateText("hello", "auto", "en", nullptr), 0u);
  // A refusal must also stay silent later, so the loop gets time to deliver a stray callback or
  // request before both are ruled out.
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_TRUE(server_.requests().isEmpty());
  // Each accepted request moves the generation on by two.
  uint64_t first = translate(*c, chinese2001.substr(3), "auto", "en", outcome);  // 2000 units
  uint64_t second = translate(*c, "hello", "auto", "en", outcome);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(second, first + 2);
}

TEST_F(TranslationCoordinatorTest, TencentRequestArrivesSignedWithTheHostSentAndTheAnswerIsHandedOver) {
  choose(2, 1);
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("AKIDtest"), 1, "key"));
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("secretKey"), 1, "secret"));
  server_.setResponder([](const RecordedRequest&) {
    return LoopbackTlsServer::jsonAnswer(
        200, R"({"Response":{"TargetText":"你好，世界","Source":"en","Target":"zh","RequestId":"x"}})");
  });
  auto c = coordinator();
  Outcome outcome;
  // With both languages "auto" the target is chosen from the text: no ideographs here, so zh-Hans.
  // It goes out as "zh", and the "zh" in the answer comes back as zh-Hans.
  uint64_t g = translate(*c, "Hello, world", "auto", "auto", outcome);
  ASSERT_GT(g, 0u);
  awaitOne(outcome);
  EXPECT_EQ(outcome.generation, g);
  EXPECT_EQ(outcome.result.status, 0);
  EXPECT_EQ(outcome.result.translatedText, "你好，世界");
  EXPECT_EQ(outcome.result.sourceLanguage, "en");
  EXPECT_EQ(outcome.result.targetLanguage, "zh-Hans");

  ASSERT_EQ(server_.requests().size(), 1);
  RecordedRequest r = server_.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/");
  EXPECT_EQ(r.body, R"({"SourceText":"Hello, world","Source":"auto","Target":"zh","ProjectId":0})");
  std::string host = server_.origin().mid(8).toStdString();
  EXPECT_EQ(r.headers["host"], host);
  EXPECT_EQ(r.headers["x-tc-region"], "ap-guangzhou");
  EXPECT_EQ(r.headers["x-tc-timestamp"], "1551113065");
  EXPECT_EQ(r.headers.count("x-tc-token"), 0u);
  // The server's own check of the signature, from what it received.
  auto hex = [](const std::string& s) {
    return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha256).toHex().toStdString();
  };
  auto mac = [](const QByteArray& k, const std::string& s) {
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(s), k, QCryptographicHash::Sha256);
  };
  // Built from the received headers and body, not from expected constants, so a header changed
  // between signing and sending would break the match. The action is lower-cased here although it
  // is sent in mixed case.
  std::string canonical = "POST\n/\n\ncontent-type:" + r.headers["content-type"] + "\nhost:" + r.headers["host"] +
                          "\nx-tc-action:" + QString::fromStdString(r.headers["x-tc-action"]).toLower().toStdString() +
                          "\n\ncontent-type;host;x-tc-action\n" + hex(r.body);
  // The signing key is a chain of HMACs over date, service and a fixed ending. The date has to be
  // the UTC day of the timestamp, or the signature differs.
  QByteArray k = mac(mac(mac("TC3secretKey", "2019-02-25"), "tmt"), "tc3_request");
  std::string signature = mac(k, "TC3-HMAC-SHA256\n1551113065\n2019-02-25/tmt/tc3_request\n" + hex(canonical)).toHex().toStdString();
  EXPECT_EQ(r.headers["authorization"], "TC3-HMAC-SHA256 Credential=AKIDtest/2019-02-25/tmt/tc3_request, "
                                        "SignedHeaders=content-type;host;x-tc-action, Signature=" + signature);
}

TEST_F(TranslationCoordinatorTest, OnlineAnswersMapToStatuses) {
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("appkey"), 2, "key"));
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("appsecret"), 2, "secret"));
  // Large enough to pass the cap in two ways: once with its length declared, once as a single
  // chunk of hex size 11170, where no total is announced and the excess shows while reading. The
  // cut-off case sends 43 bytes of valid JSON but declares 200, so status 3 proves that the
  // missing rest was noticed, not that parsing failed.
  QByteArray huge(70000, 'x');
  struct Case {
    const char* name;
    QByteArray answer;
    int status;
  } cases[] = {
      {"youdao ok", LoopbackTlsServer::jsonAnswer(200, R"({"errorCode":"0","translation":["你好"],"l":"en2zh-CHS"})"), 0},
      {"youdao 108", LoopbackTlsServer::jsonAnswer(200, R"({"errorCode":"108"})"), 4},
      {"401", LoopbackTlsServer::jsonAnswer(401, "{}"), 4},
      {"429", LoopbackTlsServer::jsonAnswer(429, "{}"), 5},
      {"302 not followed", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 6},
      {"declared length over the cap", LoopbackTlsServer::jsonAnswer(200, huge), 3},
      {"cut off before its declared length",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\nConnection: close\r\n\r\n"
       R"({"errorCode":"0","translation":["partial"]})",
       3},
      {"chunked past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           QByteArray::number(huge.size(), 16) + "\r\n" + huge + "\r\n0\r\n\r\n",
       3},
  };
  choose(2, 2);
  for (const Case& k : cases) {
    // The responder refers to the current case and is replaced on each turn, before the next
    // request is made.
    server_.setResponder([&k](const RecordedRequest&) { return k.answer; });
    auto c = coordinator();
    Outcome outcome;
    ASSERT_GT(translate(*c, "Hello", "en", "zh-Hans", outcome), 0u) << k.name;
    awaitOne(outcome);
    EXPECT_EQ(outcome.result.status, k.status) << k.name;
  }
  // The recorded list grows over the whole loop, so this also shows that no case was sent twice.
  ASSERT_EQ(server_.requests().size(), static_cast<qsizetype>(std::size(cases)));  // the 302 was not followed
  EXPECT_EQ(server_.requests().first().target, "/api");
  // The UUID from the environment serves as the salt, and zh-Hans is sent as zh-CHS.
  EXPECT_NE(server_.requests().first().body.find("&from=en&to=zh-CHS&appKey=appkey&salt=8E6B4B21-2A3D-4C1A-9A77-0C3F8E1B2D44&sign="),
            std::string::npos);
}

TEST_F(TranslationCoordinatorTest, MissingCredentialsFailWithoutTraffic) {
  struct Case {
    int provider;
    bool officialEndpoint;
  } cases[] = {{1, true}, {2, true}, {0, true}, {0, false}};
  // The order matters: the last case removes the official endpoint and stores an authorization,
  // and both changes last for the rest of the test. The case with the endpoint but no
  // authorization has to come before it. SetUp() sets the variable again for the next test.
  for (const Case& k : cases) {
    choose(2, k.provider);
    if (k.provider == 0 && !k.officialEndpoint) {
      qunsetenv(kTranslationTestOfficialVariable);
      // With the authorization present, the absent endpoint is the one thing left to cause the
      // failure.
      ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("Bearer t"), 0, "authorization"));
    }
    auto c = coordinator();
    Outcome outcome;
    ASSERT_GT(translate(*c, "Hello", "en", "ja", outcome), 0u);
    awaitOne(outcome);
    EXPECT_EQ(outcome.result.status, 4) << k.provider;
    // Only a build without a service of its own says that it has none.
    EXPECT_EQ(outcome.result.serviceMissing, k.provider == 0 && !k.officialEndpoint) << k.provider;
  }
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(TranslationCoordinatorTest, OfficialServiceKeepsOneClientIdentifier) {
  choose(2, 0);
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("Bearer t0k"), 0, "authorization"));
  server_.setResponder([](const RecordedRequest&) {
    return LoopbackTlsServer::jsonAnswer(200, R"({"translated_text":"Bonjour","source_text":"Hello","source_language":"en"})");
  });
  auto c = coordinator();
  for (int i = 0; i < 2; ++i) {
    Outcome outcome;
    ASSERT_GT(translate(*c, "Hello", "auto", "fr", outcome), 0u);
    awaitOne(outcome);
    EXPECT_EQ(outcome.result.translatedText, "Bonjour");
    EXPECT_EQ(outcome.result.sourceText, "Hello");
  }
  ASSERT_EQ(server_.requests().size(), 2);
  // The identifier is read back from the defaults, and both requests must carry this stored value:
  // 36 characters with the letters in upper case.
  std::string id = defaults_->stringForKey("translation.clientId").toStdString();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(QString::fromStdString(id).toUpper().toStdString(), id);
  for (const RecordedRequest& r : server_.requests()) {
    EXPECT_EQ(r.target, "/api/translation/v1/text");
    // The loop variable is const, which rules out operator[]; at() throws when the header is
    // absent, and that fails the test too.
    EXPECT_EQ(r.headers.at("x-vexmora-client-id"), id);
    EXPECT_EQ(r.headers.at("authorization"), "Bearer t0k");
    EXPECT_EQ(r.body, R"({"text":"Hello","source_language":"auto","target_language":"fr"})");
  }
}

TEST_F(TranslationCoordinatorTest, ANewerRequestDropsTheEarlierAnswer) {
  choose(2, 1);
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("id"), 1, "key"));
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("sk"), 1, "secret"));
  // Keeps the first request open without an answer, so it is still in flight when the second one
  // replaces it.
  server_.setHoldAnswers(true);
  server_.setResponder([](const RecordedRequest& r) {
    bool first = r.body.find("first") != std::string::npos;
    return LoopbackTlsServer::jsonAnswer(200, first ? R"({"Response":{"TargetText":"一"}})" : R"({"Response":{"TargetText":"二"}})");
  });
  auto c = coordinator();
  Outcome first, second;
  ASSERT_GT(translate(*c, "first", "en", "zh-Hans", first), 0u);
  // Waits until the first request is on the wire; without this the second could replace it before
  // anything was sent.
  ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 1; }));
  // This frees the second request alone, since the server does not go back to the one it held.
  server_.setHoldAnswers(false);
  uint64_t g = translate(*c, "second", "en", "zh-Hans", second);
  awaitOne(second);
  EXPECT_EQ(second.generation, g);
  EXPECT_EQ(second.result.translatedText, "二");
  EXPECT_EQ(first.calls, 0);
  // cancel() after a result leaves nothing behind; a cancelled request never reports.
  Outcome third;
  server_.setHoldAnswers(true);
  ASSERT_GT(translate(*c, "third", "en", "zh-Hans", third), 0u);
  // The count includes the two earlier requests, so 3 means that the third has arrived and
  // cancel() meets it in flight.
  ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 3; }));
  c->cancel();
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(third.calls, 0);
}

TEST_F(TranslationCoordinatorTest, OnDeviceHelperAndItsFallbacks) {
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("id"), 1, "key"));
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("sk"), 1, "secret"));
  server_.setResponder([](const RecordedRequest&) {
    return LoopbackTlsServer::jsonAnswer(200, R"({"Response":{"TargetText":"online"}})");
  });
  // With route 0 a failing or absent helper leads to an online request; with route 1 it ends in
  // status 1 and nothing is sent. The request numbers add up over the cases, 0 for the first five,
  // then 1 and 2, so reordering or inserting a case changes them.
  struct Case {
    const char* mode;
    int route;
    bool installed;
    int status;
    const char* translation;
    int requests;  // online requests after this case
  } cases[] = {
      {"ok", 0, true, 0, "[auto>ja] Hello", 0},
      {"loud", 1, true, 0, "loud", 0},
      {"ok", 1, false, 1, "", 0},
      {"fail", 1, true, 1, "", 0},
      {"gone", 1, true, 1, "", 0},
      {"fail", 0, true, 0, "online", 1},
      {"ok", 0, false, 0, "online", 2},
  };
  for (const Case& k : cases) {
    choose(k.route, 1);
    qputenv("VEX_TEST_HELPER_MODE", k.mode);
    auto c = coordinator(k.installed ? helperDouble() : "/nonexistent/helper");
    Outcome outcome;
    // A large text, so that a helper that never reads it sees a broken pipe.
    std::string text = "Hello";
    // Adds 3 bytes at a time up to exactly 6000, which is 2000 UTF-16 units, a length the
    // coordinator still accepts.
    if (std::string(k.mode) == "gone")
      for (text.clear(); text.size() < 6000;) text += "字";
    ASSERT_GT(translate(*c, text, "auto", "ja", outcome), 0u) << k.mode;
    awaitOne(outcome);
    EXPECT_EQ(outcome.result.status, k.status) << k.mode << " route " << k.route;
    EXPECT_EQ(outcome.result.translatedText, k.translation) << k.mode;
    EXPECT_EQ(server_.requests().size(), k.requests) << k.mode;
    // The request said "auto", so "en" here must come from the helper's own answer.
    if (std::string(k.mode) == "ok" && k.installed) {
      EXPECT_EQ(outcome.result.sourceLanguage, "en");
      EXPECT_EQ(outcome.result.targetLanguage, "ja");
    }
  }
}

// Route 1 makes the stopped helper visible as status 1; route 0 would go on to an online request
// instead.
TEST_F(TranslationCoordinatorTest, AHangingHelperIsStoppedAfterItsTimeLimit) {
  choose(1, 1);
  qputenv("VEX_TEST_HELPER_MODE", "hang");
  auto c = coordinator(helperDouble());
  Outcome outcome;
  ASSERT_GT(translate(*c, "Hello", "en", "ja", outcome), 0u);
  // awaitOne() would give up after the default 20000 ms; the longer wait leaves room for the
  // coordinator's own limit to end the helper first.
  ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }, 40000));
  EXPECT_EQ(outcome.result.status, 1);
}

}  // namespace

}  // namespace translation_coordinator_test
