/*
 * Exercises translation settings from three sides: how values in a defaults file are loaded and
 * saved, how provider secrets go in and out of the keyring, and how service endpoints are chosen.
 * The settings tests work on files in a temporary directory, and the secret tests share one
 * private keyring for the whole suite. Save, set and clear calls return an optional error, so a
 * false result means success. The endpoint test feeds a fake environment first, then changes the
 * process environment and the standard defaults.
 */
#include "translation/translation_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>

#include "platform/data/keyring.h"
#include "platform/data/user_defaults.h"
#include "support/private_keyring.h"

namespace translation_settings_test {

using namespace vex::translation;
using vex::platform::UserDefaults;

namespace {

// Googletest builds a new fixture object for each test, so each one starts with an empty directory
// and no stored settings.
class TranslationSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on with a path in a
    // directory that was never created.
    ASSERT_TRUE(dir_.isValid());
    defaults_ = std::make_unique<UserDefaults>(dir_.filePath("defaults.plist"));
  }
  // Declared before defaults_ and so destroyed after it: the store is gone before its directory is
  // removed.
  QTemporaryDir dir_;
  std::unique_ptr<UserDefaults> defaults_;
};

TEST_F(TranslationSettingsTest, NothingStoredGivesTheDefaults) {
  VexmoraTranslationSettings s = VexmoraTranslationSettings::load(*defaults_, "en-US");
  EXPECT_EQ(s.route, 0);
  EXPECT_EQ(s.onlineProvider, 0);
  EXPECT_EQ(s.sourceLanguage, "auto");
  EXPECT_EQ(s.targetLanguage, "auto");
  EXPECT_EQ(s.tencentRegion, "ap-guangzhou");
}

// A bad value costs only its own field, which falls back to its default. Route 2 is kept while 7
// and -1 read as 0; provider 2 is kept while 3 reads as 0. Language codes are case sensitive, so
// "EN" becomes "auto". An empty region is a valid stored value and stays empty, whereas one with a
// line break falls back to "ap-guangzhou".
TEST_F(TranslationSettingsTest, StoredValuesOutsideTheirRangeReadAsDefaults) {
  struct Case {
    const char* key;
    QVariant value;
    int route, provider;
    const char* source;
    const char* region;
  } cases[] = {
      {"translation.route", 7, 0, 0, "auto", "ap-guangzhou"},
      {"translation.route", -1, 0, 0, "auto", "ap-guangzhou"},
      {"translation.route", 2, 2, 0, "auto", "ap-guangzhou"},
      {"translation.onlineProvider", 3, 0, 0, "auto", "ap-guangzhou"},
      {"translation.onlineProvider", 2, 0, 2, "auto", "ap-guangzhou"},
      {"translation.sourceLanguage", "EN", 0, 0, "auto", "ap-guangzhou"},
      {"translation.sourceLanguage", "zh-Hant", 0, 0, "zh-Hant", "ap-guangzhou"},
      {"translation.tencentRegion", "", 0, 0, "auto", ""},
      {"translation.tencentRegion", "eu-frankfurt", 0, 0, "auto", "eu-frankfurt"},
      {"translation.tencentRegion", "x\r\nInjected: 1", 0, 0, "auto", "ap-guangzhou"},
  };
  for (const Case& c : cases) {
    // The row index comes from pointer arithmetic, which works because c is a reference into the
    // array; a copy would give a meaningless number. A separate file per row keeps one row's value
    // out of the next.
    UserDefaults d(dir_.filePath(QString("case-%1.plist").arg(&c - cases)));
    d.setObject(c.key, c.value);
    VexmoraTranslationSettings s = VexmoraTranslationSettings::load(d, "en");
    EXPECT_EQ(s.route, c.route) << c.key << " " << c.value.toString().toStdString();
    EXPECT_EQ(s.onlineProvider, c.provider) << c.key;
    EXPECT_EQ(s.sourceLanguage, c.source) << c.key;
    EXPECT_EQ(s.tencentRegion, c.region) << c.key;
  }
}

// With no mode version stored, a target equal to the old default for the preferred language reads
// as "auto": "en" for a Chinese user, "zh-Hans" for an English one. Other targets count as a
// choice, so "ja" under "zh-Hans-CN" stays "ja". "ZH_tw" shows that the preferred language is
// matched whatever its case or separator.
TEST_F(TranslationSettingsTest, OldDefaultTargetIsReadAsAutoUntilSaved) {
  struct Case {
    const char* preferred;
    const char* storedTarget;
    const char* readTarget;
  } cases[] = {{"zh-Hans-CN", "en", "auto"}, {"zh-Hans-CN", "ja", "ja"},  {"en-US", "zh-Hans", "auto"},
               {"en-US", "en", "en"},        {"ZH_tw", "en", "auto"}};
  for (const Case& c : cases) {
    UserDefaults d(dir_.filePath(QString("m-%1.plist").arg(&c - cases)));
    d.setObject("translation.targetLanguage", QString(c.storedTarget));
    EXPECT_EQ(VexmoraTranslationSettings::load(d, c.preferred).targetLanguage, c.readTarget) << c.preferred;
  }
  defaults_->setObject("translation.targetLanguage", QString("en"));
  VexmoraTranslationSettings s = VexmoraTranslationSettings::load(*defaults_, "zh-CN");
  // Saving writes the migrated "auto" back together with mode version 1, which marks the target as
  // already converted.
  ASSERT_FALSE(s.save(*defaults_));
  EXPECT_EQ(defaults_->stringForKey("translation.targetLanguage"), "auto");
  EXPECT_EQ(defaults_->integerForKey("translation.targetModeVersion"), 1);
  // The same "en" that was read as "auto" above now stands, because the version saved a moment ago
  // is still in the store. Without that marker a user could never keep "en" as a deliberate
  // choice.
  defaults_->setObject("translation.targetLanguage", QString("en"));
  EXPECT_EQ(VexmoraTranslationSettings::load(*defaults_, "zh-CN").targetLanguage, "en");
  // A source other than auto never migrates.
  UserDefaults other(dir_.filePath("other.plist"));
  other.setObject("translation.sourceLanguage", QString("ja"));
  other.setObject("translation.targetLanguage", QString("en"));
  EXPECT_EQ(VexmoraTranslationSettings::load(other, "zh").targetLanguage, "en");
}

TEST_F(TranslationSettingsTest, SaveRefusesInvalidSnapshotsWithoutWritingAnything) {
  // Starts from a default snapshot with a valid route of 2, then applies one change, so a refusal
  // can only come from the changed field. The change runs last, which lets the route case replace
  // 2 with 3.
  auto invalid = [](auto change) {
    VexmoraTranslationSettings s;
    s.route = 2;
    change(s);
    return s;
  };
  // The first region is 129 characters, one over the limit that the accepted snapshot below
  // reaches with 128. An empty target is refused, unlike an empty region, which loading accepts.
  VexmoraTranslationSettings cases[] = {
      invalid([](auto& s) { s.tencentRegion = std::string(129, 'a'); }),
      invalid([](auto& s) { s.tencentRegion = "ap guangzhou"; }),
      invalid([](auto& s) { s.tencentRegion = "ap-guangzhou\r\nX: y"; }),
      invalid([](auto& s) { s.route = 3; }),
      invalid([](auto& s) { s.onlineProvider = -1; }),
      invalid([](auto& s) { s.sourceLanguage = "EN"; }),
      invalid([](auto& s) { s.targetLanguage = ""; }),
  };
  for (const auto& s : cases) {
    auto error = s.save(*defaults_);
    // Must be fatal, since the next lines dereference the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -50);
    EXPECT_EQ(error->message, "翻译设置无效");
    EXPECT_EQ(error->domain, "com.vexmora.Vexmora.translation");
    // All cases share one store, so a route written by any refused save would still be found here.
    // Asking whether the key exists, not what it holds, also catches a written 0.
    EXPECT_FALSE(defaults_->hasStoredObject("translation.route"));
  }
  // Each field differs from its default, so one that was not saved would show up as a mismatch
  // after reloading.
  VexmoraTranslationSettings ok;
  ok.route = 1;
  ok.onlineProvider = 2;
  ok.sourceLanguage = "en";
  ok.targetLanguage = "zh-Hant";
  ok.tencentRegion = std::string(128, 'a');
  ASSERT_FALSE(ok.save(*defaults_));
  // A second store on the same path makes the check depend on what reached the file, not on values
  // held by defaults_.
  UserDefaults reread(defaults_->filePath());
  VexmoraTranslationSettings back = VexmoraTranslationSettings::load(reread, "en");
  EXPECT_EQ(back.route, 1);
  EXPECT_EQ(back.onlineProvider, 2);
  EXPECT_EQ(back.sourceLanguage, "en");
  EXPECT_EQ(back.targetLanguage, "zh-Hant");
  EXPECT_EQ(back.tencentRegion, ok.tencentRegion);
}

// The keyring is started once and outlives the single tests, so a secret left behind by one would
// be visible to the next. That is why both tests end by clearing the providers they used.
class TranslationCredentialsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyringError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  // The start result is kept as text and an empty string means success. Checking it here fails
  // each test with the reason, before any keyring call.
  void SetUp() override { ASSERT_EQ(keyringError_, ""); }
  static inline std::string keyringError_;
};

TEST_F(TranslationCredentialsTest, StoresReadsAndDeletesPerProviderAndField) {
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("id-1"), kProviderTencent, "key"));
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("yd-1"), kProviderYoudao, "key"));
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderTencent, "key"), "id-1");
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderYoudao, "key"), "yd-1");
  // Items are found by the service and account the other programs of the desktop see.
  auto raw = vex::platform::keyringRead("com.vexmora.Vexmora.translation.tencent", "key");
  EXPECT_TRUE(raw.found);
  EXPECT_EQ(raw.value, "id-1");
  // Replacing keeps one value.
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("id-2"), kProviderTencent, "key"));
  // The second write to the same provider and field replaces "id-1"; it does not add another item.
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderTencent, "key"), "id-2");
  // A provider number above 2 is the maker's service.
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(std::string("auth"), 9, "authorization"));
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderOfficial, "authorization"), "auth");

  // An empty value and a missing one both mean delete. Nothing was stored under "token", so this
  // also shows that deleting an absent item is no error.
  EXPECT_FALSE(VexmoraTranslationSettings::setSecret(std::string(), kProviderTencent, "token"));
  EXPECT_FALSE(VexmoraTranslationSettings::setSecret(std::nullopt, kProviderTencent, "token"));
  EXPECT_FALSE(VexmoraTranslationSettings::secretForProvider(kProviderTencent, "token"));
  EXPECT_FALSE(VexmoraTranslationSettings::secretForProvider(kProviderTencent, ""));

  ASSERT_FALSE(VexmoraTranslationSettings::clearSecretsForProvider(kProviderTencent));
  EXPECT_FALSE(VexmoraTranslationSettings::secretForProvider(kProviderTencent, "key"));
  // Clearing one provider leaves the others alone, even where the field name "key" is the same.
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderYoudao, "key"), "yd-1");
  ASSERT_FALSE(VexmoraTranslationSettings::clearSecretsForProvider(kProviderYoudao));
  ASSERT_FALSE(VexmoraTranslationSettings::clearSecretsForProvider(kProviderOfficial));
  EXPECT_FALSE(VexmoraTranslationSettings::secretForProvider(kProviderOfficial, "authorization"));
}

TEST_F(TranslationCredentialsTest, RefusesOversizedValuesAndEmptyFields) {
  // 2048 units is the longest value accepted.
  std::string longest(2048, 'k');
  ASSERT_FALSE(VexmoraTranslationSettings::setSecret(longest, kProviderYoudao, "secret"));
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderYoudao, "secret"), longest);
  // 2048 UTF-16 units of Chinese are 6144 UTF-8 bytes and still fit.
  std::string chinese;
  for (int i = 0; i < 2048; ++i) chinese += "密";
  EXPECT_FALSE(VexmoraTranslationSettings::setSecret(chinese, kProviderYoudao, "secret"));
  // The first two values are one unit too long: 2049 letters, and 2048 Chinese characters plus
  // "x". The third has a good value but an empty field name, which is refused with the same error.
  for (auto [value, field] : {std::pair{std::string(2049, 'k'), std::string("secret")},
                              std::pair{chinese + "x", std::string("secret")},
                              std::pair{std::string("v"), std::string()}}) {
    auto error = VexmoraTranslationSettings::setSecret(value, kProviderYoudao, field);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -50);
    EXPECT_EQ(error->message, "凭据无效");
  }
  // The refused writes neither replaced nor deleted the value stored before them.
  EXPECT_EQ(VexmoraTranslationSettings::secretForProvider(kProviderYoudao, "secret"), chinese);
  ASSERT_FALSE(VexmoraTranslationSettings::clearSecretsForProvider(kProviderYoudao));
}

}  // namespace

// Endpoints and the extra authority come from the build and the environment;
// the keys the user's defaults once held are never read.
TEST(TranslationEndpointsTest, TakeTheBuildAndTheEnvironmentNeverTheDefaults) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    TranslationEndpoints expected;
  };
  // A default-constructed value carries the built-in hosts, so expectations are written as
  // differences from it.
  TranslationEndpoints publicHosts;
  TranslationEndpoints local;
  local.official = local.tencent = local.youdao = "https://127.0.0.1:4443";
  local.extraCertificateAuthorityFile = "/tmp/ca.pem";
  TranslationEndpoints tencentOnly;
  tencentOnly.tencent = "https://127.0.0.1:4443";
  const Case cases[] = {
      {"nothing set: the public hosts and no maker's service", {}, publicHosts},
      {"every override",
       {{kTranslationTestOfficialVariable, "https://127.0.0.1:4443"},
        {kTranslationTestTencentVariable, "https://127.0.0.1:4443"},
        {kTranslationTestYoudaoVariable, "https://127.0.0.1:4443"},
        {kTranslationTestCaCertificateVariable, "/tmp/ca.pem"}},
       local},
      {"an empty variable overrides nothing",
       {{kTranslationTestTencentVariable, "https://127.0.0.1:4443"}, {kTranslationTestYoudaoVariable, ""}},
       tencentOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup gives an empty string for a variable that is not set, so unset and empty look the
    // same to from() and both leave the built-in value in place.
    const TranslationEndpoints e = TranslationEndpoints::from([&c](const char* name) {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? std::string() : it->second;
    });
    EXPECT_EQ(e.official, c.expected.official);
    EXPECT_EQ(e.tencent, c.expected.tencent);
    EXPECT_EQ(e.youdao, c.expected.youdao);
    EXPECT_EQ(e.extraCertificateAuthorityFile, c.expected.extraCertificateAuthorityFile);
  }

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Has to come before the reset and the first standard() call, so that the store opened next
  // lives in the temporary directory and not in the user's own configuration.
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  UserDefaults::resetStandard();
  UserDefaults& defaults = UserDefaults::standard();
  // Each write must succeed, or the checks below would pass merely because nothing was stored.
  for (const char* key : {"translation.officialEndpoint", "translation.tencentEndpoint", "translation.youdaoEndpoint",
                          "translation.testCertificateAuthorityFile"})
    ASSERT_TRUE(defaults.setObject(key, QStringLiteral("https://attacker.example")));
  // Removes overrides inherited from the shell that runs the tests, since load() reads the real
  // environment.
  for (const char* variable : {kTranslationTestOfficialVariable, kTranslationTestTencentVariable,
                               kTranslationTestYoudaoVariable, kTranslationTestCaCertificateVariable})
    qunsetenv(variable);
  const TranslationEndpoints loaded = TranslationEndpoints::load();
  EXPECT_EQ(loaded.tencent, publicHosts.tencent);
  EXPECT_EQ(loaded.youdao, publicHosts.youdao);
  // Checks only that the stored host did not get through, so a build that sets its own official
  // endpoint still passes.
  EXPECT_EQ(loaded.official.find("attacker"), std::string::npos);
  EXPECT_EQ(loaded.extraCertificateAuthorityFile, "");
}

}  // namespace translation_settings_test
