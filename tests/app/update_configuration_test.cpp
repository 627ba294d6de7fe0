// Where the update check goes: the build's anchors, a test's environment as
// one complete set, and never the user's defaults.
#include "app/update/update_configuration.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <string>

#include "platform/data/user_defaults.h"

namespace vex::app {

namespace update_configuration_test {
namespace {

// Both keys are 64 hex digits, so 32 bytes, and differ in their first byte, d7 against 3d. That
// byte alone tells the test which key was taken.
constexpr char kKeyA[] = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr char kKeyB[] = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";

TEST(UpdateConfigurationTest, TheBuildDecidesAndTestsOverrideOnlyAsOneSet) {
  struct Case {
    const char* name;
    UpdateBuildAnchors built;
    std::map<std::string, QString> environment;
    bool configured;
    // The base URL is compared in each case and must be empty when no service is configured. The
    // domain and the CA file are compared only when configured is true, so the domain in the
    // malformed key case is not checked.
    QString baseUrl, domain, ca;
    const char* keyHex;
  };
  const UpdateBuildAnchors none;
  const UpdateBuildAnchors release{"https://updates.example.org/v", "example.org", kKeyA};
  // All four test variables together. The cases below that give only some of them show that such a
  // part neither mixes with the build's anchors nor replaces them.
  const std::map<std::string, QString> local = {{kUpdateTestUrlVariable, "https://localhost/u"},
                                                {kUpdateTestDomainVariable, "localhost"},
                                                {kUpdateTestPublicKeyVariable, kKeyB},
                                                {kUpdateTestCaCertificateVariable, "/tmp/ca.pem"}};
  const Case cases[] = {
      {"a default build has no service", none, {}, false, "", "", "", ""},
      {"a release build's own anchors", release, {}, true, "https://updates.example.org/v", "example.org", "", kKeyA},
      {"a test's complete set replaces them", release, local, true, "https://localhost/u", "localhost",
       "/tmp/ca.pem", kKeyB},
      {"a test's set also configures a default build", none, local, true, "https://localhost/u", "localhost",
       "/tmp/ca.pem", kKeyB},
      {"a test URL alone never borrows the build's key", release,
       {{kUpdateTestUrlVariable, "https://localhost/u"}}, false, "", "", "", ""},
      {"a domain and key without a URL change nothing", release,
       {{kUpdateTestDomainVariable, "localhost"}, {kUpdateTestPublicKeyVariable, kKeyB}}, true,
       "https://updates.example.org/v", "example.org", "", kKeyA},
      {"a malformed built-in key means no service", {"https://u.example.org", "example.org", "abcd"}, {}, false,
       "", "example.org", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup reads the case's own map in place of the process environment, so variables set on
    // the machine cannot change the outcome. A name that is not in the map gives a null QString.
    const UpdateConfiguration got = updateConfigurationFrom(c.built, [&c](const char* name) {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? QString() : it->second;
    });
    EXPECT_EQ(got.serviceConfigured(), c.configured);
    EXPECT_EQ(got.baseUrl, c.baseUrl);
    if (c.configured) {
      EXPECT_EQ(got.trust.domain, c.domain);
      EXPECT_EQ(got.caCertificateFile, c.ca);
      // Stops here when there is no key, since the next checks dereference it.
      ASSERT_TRUE(got.trust.publicKey.has_value());
      EXPECT_EQ(got.trust.publicKey->size(), 32u);
      // Parses the first two hex digits and compares them with the first key byte: "d7" gives 215.
      // The cast to unsigned char keeps that byte at 215 where a signed char would read as -41.
      EXPECT_EQ(static_cast<unsigned char>((*got.trust.publicKey)[0]),
                std::stoul(std::string(c.keyHex).substr(0, 2), nullptr, 16));
    }
  }
}

// This build tree has an update service exactly when it was configured with one.
TEST(UpdateConfigurationTest, TheBuildTreeHasAServiceOnlyWhenConfiguredWithOne) {
  // Passes an empty lookup, so only the built-in anchors can make the service configured.
  EXPECT_EQ(updateConfigurationFrom(builtInUpdateAnchors(), {}).serviceConfigured(), VEX_BUILT_WITH_UPDATE_SERVICE != 0);
}

// The keys older builds read from the user's defaults redirect nothing now.
TEST(UpdateConfigurationTest, UserDefaultsNamingAServiceAreIgnored) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Has to come before the defaults are reset and fetched below, so that the values written by
  // this test are meant for the temporary folder and not for the user's own configuration.
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  // Clears a test set inherited from the caller's environment; with one present, the result would
  // rightly differ from the built-in anchors.
  for (const char* variable : {kUpdateTestUrlVariable, kUpdateTestDomainVariable, kUpdateTestPublicKeyVariable,
                               kUpdateTestCaCertificateVariable})
    qunsetenv(variable);
  platform::UserDefaults::resetStandard();
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  ASSERT_TRUE(defaults.setObject(QStringLiteral("VexmoraUpdateBaseURL"), QStringLiteral("https://attacker.example/u")));
  ASSERT_TRUE(defaults.setObject(QStringLiteral("VexmoraUpdateDomain"), QStringLiteral("attacker.example")));
  ASSERT_TRUE(defaults.setObject(QStringLiteral("VexmoraUpdatePublicKey"), QString::fromLatin1(kKeyB)));
  ASSERT_TRUE(defaults.setObject(QStringLiteral("VexmoraUpdateCACertificate"), QStringLiteral("/tmp/evil.pem")));
  const UpdateConfiguration got = currentUpdateConfiguration();
  // The expected values come from the build's anchors and not from constants, so the test holds
  // for a build with a service and for one without.
  const UpdateConfiguration built = updateConfigurationFrom(builtInUpdateAnchors(), {});
  EXPECT_EQ(got.baseUrl, built.baseUrl);
  EXPECT_EQ(got.trust.domain, built.trust.domain);
  EXPECT_EQ(got.trust.publicKey, built.trust.publicKey);
  EXPECT_EQ(got.caCertificateFile, QString());
  // Adds to the comparison above: if both configurations took the URL from the defaults they would
  // still agree, and this check would notice it.
  EXPECT_FALSE(got.baseUrl.contains(QStringLiteral("attacker")));
}

}  // namespace
}  // namespace update_configuration_test

}  // namespace vex::app
