#pragma once
// Where updates come from and what vouches for them. Whoever builds the
// program decides (the CMake options VEXMORA_UPDATE_URL, VEXMORA_UPDATE_DOMAIN
// and VEXMORA_UPDATE_PUBLIC_KEY); a build without them has no update check and
// leaves updates to the package manager. Nothing here is read from the user's
// defaults: anything able to write those must not be able to redirect updates.
// Tests point the check at a local server through the process environment
// (kUpdateTestEnvironment below) only.

#include "app/update/update_manifest.h"

#include <QString>

#include <functional>

namespace vex::app {

// The values the build was configured with (empty when not configured).
struct UpdateBuildAnchors {
  const char* baseUrl = "";
  const char* domain = "";
  const char* publicKeyHex = "";  // 64 hexadecimal digits
};
UpdateBuildAnchors builtInUpdateAnchors();

// Test-only overrides read from the environment.
inline constexpr char kUpdateTestUrlVariable[] = "VEXMORA_TEST_UPDATE_URL";
inline constexpr char kUpdateTestDomainVariable[] = "VEXMORA_TEST_UPDATE_DOMAIN";
inline constexpr char kUpdateTestPublicKeyVariable[] = "VEXMORA_TEST_UPDATE_PUBLIC_KEY";
inline constexpr char kUpdateTestCaCertificateVariable[] = "VEXMORA_TEST_UPDATE_CA_CERTIFICATE";

struct UpdateConfiguration {
  QString baseUrl;  // empty: no update service, no check
  UpdateTrust trust;
  QString caCertificateFile;  // empty: the system's authorities only
  // A check needs a service, its domain and a well-formed key.
  bool serviceConfigured() const { return !baseUrl.isEmpty() && !trust.domain.isEmpty() && trust.publicKey.has_value(); }
};

using UpdateEnvironmentLookup = std::function<QString(const char* name)>;

// The build's anchors with the test overrides the environment gives: the
// service, domain and key override as one set (all three or none), so that a
// test can never mix its own key with the build's service.
UpdateConfiguration updateConfigurationFrom(const UpdateBuildAnchors& built, const UpdateEnvironmentLookup& environment);

// The build's anchors and this process's environment, now.
UpdateConfiguration currentUpdateConfiguration();

// What the version item and the launch check's box say when no service is configured.
inline constexpr char kUpdatesFromPackageManagerText[] = "更新由软件包管理器提供";

// Whether this build (or a test's environment) names an update service.
bool updateServiceConfigured();

// "linux-" followed by the machine name (uname -m).
QString updatePlatformSegment();

// The check's URL: base, "/", platform, "/", the percent-encoded version.
QString updateCheckUrl(const QString& baseUrl, const QString& platform, const QString& installedVersion);

}  // namespace vex::app
