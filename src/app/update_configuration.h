#pragma once
// Where updates come from and what vouches for them. Each value has a
// built-in default that a user default can override (README, "Updates").

#include "app/update_manifest.h"

#include <QString>

namespace vex::app {

inline constexpr char kUpdateBaseUrlKey[] = "VexmoraUpdateBaseURL";
inline constexpr char kUpdateDomainKey[] = "VexmoraUpdateDomain";
inline constexpr char kUpdatePublicKeyKey[] = "VexmoraUpdatePublicKey";        // 64 hexadecimal digits
inline constexpr char kUpdateCaCertificateKey[] = "VexmoraUpdateCACertificate";  // path of a PEM file

inline constexpr char kDefaultUpdateBaseUrl[] = "https://update.vexmora.com/api/app/update/product/vexmora";
inline constexpr char kDefaultUpdateDomain[] = "vexmora.com";
inline constexpr char kDefaultUpdatePublicKey[] = "dae76730eae6beaf32b6d63817170f5c7b2a508c512bf3d46f3662bf1a58c72c";

struct UpdateConfiguration {
  QString baseUrl;
  UpdateTrust trust;
  QString caCertificateFile;  // empty: the system's authorities only
};

// Read from the standard user defaults now.
UpdateConfiguration currentUpdateConfiguration();

// "linux-" followed by the machine name (uname -m).
QString updatePlatformSegment();

// The check's URL: base, "/", platform, "/", the percent-encoded version.
QString updateCheckUrl(const QString& baseUrl, const QString& platform, const QString& installedVersion);

}  // namespace vex::app
