/*
 * Checks how OCR settings are stored and read back. The configuration goes to a user defaults file
 * and the authorization value to a private keyring started for the suite. Saving validates and
 * refuses bad records, while loading tolerates whatever another program left and falls back to
 * defaults or to transport 0. Both setters return an error object that tests false on success, and
 * each looks at what the other has stored, so the order of the calls matters.
 */
#include "ocr/external_ocr_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QTemporaryDir>

#include "platform/data/user_defaults.h"
#include "support/private_keyring.h"

namespace external_ocr_settings_test {

using namespace vex::ocr;
using vex::platform::UserDefaults;

namespace {

// The keyring is shared by the whole suite, while the folder and the defaults are new for each
// test.
class ExternalOcrSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyringError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  void SetUp() override {
    // The start-up error is kept as text and checked here, so that every test stops with the
    // reason when the keyring could not be started.
    ASSERT_EQ(keyringError_, "");
    ASSERT_TRUE(dir_.isValid());
    defaults_ = std::make_unique<UserDefaults>(dir_.filePath("defaults.plist"));
    // Removes a value that an earlier test may have left in the shared keyring; otherwise the
    // result would depend on the order of the tests.
    ASSERT_FALSE(VexmoraExternalOcrSettings::setAuthorizationValue("", *defaults_));
  }
  static inline std::string keyringError_;
  QTemporaryDir dir_;
  // Declared after dir_ so that it is destroyed first, while the folder still exists.
  std::unique_ptr<UserDefaults> defaults_;
};

// The arguments are stored as one text with a line feed between them. An empty regionsPointer has
// to come back empty rather than as the default pointer.
TEST_F(ExternalOcrSettingsTest, SaveAndLoadRoundTrip) {
  Configuration c;
  c.transport = 2;
  c.displayName = "本地识别";
  c.executablePath = "/usr/local/bin/ocr";
  c.arguments = {"--in", "{input}", "--out", "{output}"};
  c.commandOutput = 0;
  c.timeoutSeconds = 30;
  c.regionsPointer = "";
  ASSERT_FALSE(VexmoraExternalOcrSettings::saveConfiguration(c, *defaults_));
  EXPECT_EQ(defaults_->stringForKey("ocr.external.arguments"), "--in\n{input}\n--out\n{output}");
  EXPECT_EQ(defaults_->integerForKey("ocr.external.timeoutSeconds"), 30);

  // A second object on the same path, so the values must have reached the file and not just the
  // memory of the first.
  UserDefaults reread(defaults_->filePath());
  Configuration loaded = VexmoraExternalOcrSettings::loadConfiguration(reread);
  EXPECT_EQ(loaded.transport, 2);
  EXPECT_EQ(loaded.displayName, "本地识别");
  EXPECT_EQ(loaded.arguments, c.arguments);
  EXPECT_EQ(loaded.regionsPointer, "");
  EXPECT_EQ(loaded.timeoutSeconds, 30);
  EXPECT_TRUE(VexmoraExternalOcrRunner::isEnabled(reread));
}

// A refused save writes nothing. An invalid record that is already stored loads with transport 0,
// which turns the external service off, but its other fields are kept, as the endpoint shows.
TEST_F(ExternalOcrSettingsTest, InvalidRecordsAreNotSavedAndLoadAsTheSystemRecogniser) {
  Configuration bad;
  bad.transport = 1;
  bad.endpoint = "http://localhost/ocr";
  bad.timeoutSeconds = 0;
  auto error = VexmoraExternalOcrSettings::saveConfiguration(bad, *defaults_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, -50);
  EXPECT_EQ(error->domain, "com.vexmora.Vexmora.ocr.settings");
  EXPECT_EQ(error->message, "超时必须在 1 到 300 秒之间。");
  EXPECT_FALSE(defaults_->hasStoredObject("ocr.external.transport"));

  // Written by another tool: transport 1 with a time-out of 0.
  defaults_->setInteger("ocr.external.transport", 1);
  defaults_->setObject("ocr.external.endpoint", QStringLiteral("http://localhost/ocr"));
  defaults_->setInteger("ocr.external.timeoutSeconds", 0);
  Configuration loaded = VexmoraExternalOcrSettings::loadConfiguration(*defaults_);
  EXPECT_EQ(loaded.transport, 0);
  EXPECT_EQ(loaded.endpoint, "http://localhost/ocr");
  EXPECT_FALSE(VexmoraExternalOcrRunner::isEnabled(*defaults_));
}

// The transport is not converted from text, so "1" counts as absent. A number outside the known
// choices, such as 7, falls back in the same way.
TEST_F(ExternalOcrSettingsTest, WrongTypesFallBackToDefaults) {
  defaults_->setObject("ocr.external.transport", QStringLiteral("1"));
  defaults_->setInteger("ocr.external.httpBody", 7);
  defaults_->setInteger("ocr.external.imageField", 3);
  Configuration loaded = VexmoraExternalOcrSettings::loadConfiguration(*defaults_);
  EXPECT_EQ(loaded.transport, 0);
  EXPECT_EQ(loaded.httpBody, 0);
  EXPECT_EQ(loaded.imageField, "file");
  EXPECT_EQ(loaded.timeoutSeconds, 60);
}

// Text and numbers are converted and cut towards zero: " 30.9 " gives 30 and 12.7 gives 12. Values
// with no usable number give the default of 60. A number outside 1 to 300 is kept instead of
// replaced, so validation fails and the service is off; 1e12 is first limited to INT32_MAX.
TEST_F(ExternalOcrSettingsTest, StoredTimeoutOfAnotherTypeIsConverted) {
  // A working HTTP configuration whose time-out another tool stored in its own way.
  defaults_->setInteger("ocr.external.transport", 1);
  defaults_->setObject("ocr.external.endpoint", QStringLiteral("http://localhost/ocr"));
  struct Case { QVariant stored; int32_t seconds; bool enabled; } cases[] = {
      {QVariant(QStringLiteral("45")), 45, true},
      {QVariant(QStringLiteral(" 30.9 ")), 30, true},
      {QVariant(12.7), 12, true},
      {QVariant(true), 1, true},
      {QVariant(qint64(301)), 301, false},
      {QVariant(QStringLiteral("0")), 0, false},
      {QVariant(QStringLiteral("soon")), 60, true},          // no number at all: the default
      {QVariant(QByteArray("45")), 60, true},
      {QVariant(QVariantList{45}), 60, true},
      {QVariant(std::nan("")), 60, true},
      {QVariant(1e12), INT32_MAX, false},
  };
  for (const auto& c : cases) {
    // Fatal, because a value that was not stored would leave the previous row's time-out in place.
    ASSERT_TRUE(defaults_->setObject("ocr.external.timeoutSeconds", c.stored)) << c.stored.toString().toStdString();
    const Configuration loaded = VexmoraExternalOcrSettings::loadConfiguration(*defaults_);
    EXPECT_EQ(loaded.timeoutSeconds, c.seconds) << c.stored.toString().toStdString();
    EXPECT_EQ(loaded.transport, c.enabled ? 1 : 0) << c.stored.toString().toStdString();
    EXPECT_EQ(VexmoraExternalOcrRunner::isEnabled(*defaults_), c.enabled) << c.stored.toString().toStdString();
  }
}

// 4096 characters are accepted and one more is refused, leaving the earlier value untouched.
// Setting an empty value deletes the entry.
TEST_F(ExternalOcrSettingsTest, AuthorizationValueInTheKeyring) {
  const QString longest(4096, QChar('k'));
  ASSERT_FALSE(VexmoraExternalOcrSettings::setAuthorizationValue(longest, *defaults_));
  EXPECT_EQ(VexmoraExternalOcrSettings::authorizationValue(), longest.toStdString());

  auto error = VexmoraExternalOcrSettings::setAuthorizationValue(longest + "k", *defaults_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "认证值过长。");
  EXPECT_EQ(VexmoraExternalOcrSettings::authorizationValue(), longest.toStdString());

  EXPECT_FALSE(VexmoraExternalOcrSettings::setAuthorizationValue("", *defaults_));
  EXPECT_FALSE(VexmoraExternalOcrSettings::authorizationValue());
  EXPECT_FALSE(VexmoraExternalOcrSettings::setAuthorizationValue("", *defaults_));  // none there: still fine
  // Never in the user defaults.
  EXPECT_EQ(defaults_->dictionaryRepresentation().keys().filter("authorization", Qt::CaseInsensitive).size(), 0);
}

// The rule is enforced from both sides: a token is refused while a remote HTTP endpoint is saved,
// and such an endpoint is refused while a token is stored. Checking only one setter would let the
// other order of calls through.
TEST_F(ExternalOcrSettingsTest, NoAuthorizationOverPlainHttpToAnotherHost) {
  Configuration remote;
  remote.transport = 1;
  remote.endpoint = "http://ocr.example.com/api";
  remote.allowRemoteEndpoint = true;
  ASSERT_FALSE(VexmoraExternalOcrSettings::saveConfiguration(remote, *defaults_));  // no value stored: allowed

  auto refused = VexmoraExternalOcrSettings::setAuthorizationValue("token", *defaults_);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "远程 HTTP 地址不能发送认证值，请改用 HTTPS。");
  EXPECT_FALSE(VexmoraExternalOcrSettings::authorizationValue());

  Configuration secure = remote;
  secure.endpoint = "https://ocr.example.com/api";
  ASSERT_FALSE(VexmoraExternalOcrSettings::saveConfiguration(secure, *defaults_));
  ASSERT_FALSE(VexmoraExternalOcrSettings::setAuthorizationValue("token", *defaults_));
  auto downgrade = VexmoraExternalOcrSettings::saveConfiguration(remote, *defaults_);
  ASSERT_TRUE(downgrade);
  EXPECT_EQ(downgrade->message, "远程 HTTP 地址不能发送认证值，请改用 HTTPS。");
  // The refused save left the HTTPS endpoint in place.
  EXPECT_EQ(VexmoraExternalOcrSettings::loadConfiguration(*defaults_).endpoint, "https://ocr.example.com/api");
}

}  // namespace

}  // namespace external_ocr_settings_test
