#pragma once
// The rules an update manifest must pass before anything is downloaded:
// version comparison, the trusted download URL, the signed text and its
// Ed25519 signature, and the texts of the download's progress.

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::app {

using UpdateVersion = std::array<std::uint32_t, 3>;

// Exactly three dot-separated decimal components, each 0..4294967295.
std::optional<UpdateVersion> parseUpdateVersion(std::string_view text);
// True when both parse and the offered one is larger in the first component
// where they differ.
bool isNewerVersion(std::string_view offered, std::string_view installed);

// The byte rules on the URL as received ("https://" prefix, a host part
// without "@" or ":", equal to the domain or a subdomain of it) plus the same
// test on the host the downloader's URL parser finds, so that characters such
// as "?", "#" or "\" can never make another host pass.
bool isTrustedUpdateURL(std::string_view url, std::string_view domain);

// The path of the URL (as the downloader reads it) ends with ".tar.xz" in any
// letter case and, decoded, holds no control character.
bool hasUpdatePackageExtension(const QString& url);

// The canonical signed text: four lines, each ended by a line feed.
std::string updateManifestText(std::string_view version, std::string_view sha256, std::string_view url);

// A present 32-byte key and a 128-digit hexadecimal signature (either case)
// that verifies over the signed text.
bool verifyUpdateManifestSignature(std::string_view version, std::string_view url, std::string_view sha256,
                                   std::string_view signatureText, const std::optional<std::string>& publicKey);

bool isSha256Hex(std::string_view text);

// An accepted manifest: the string values as received (signature
// lower-cased), notes empty when missing, and every key of the original.
struct UpdateManifest {
  QString version;
  QString url;
  QString sha256;
  QString signature;
  QString notes;
  QJsonObject dictionary;
};

// The trust anchors of the update: where to ask, which domain downloads may
// come from and the key manifests are signed with.
struct UpdateTrust {
  QString domain;
  std::optional<std::string> publicKey;  // 32 raw bytes; empty when none is configured
};

// The manifest of a 200 answer when every test passes, in this order: newer
// version, trusted URL, 64-digit digest, signature, package extension.
std::optional<UpdateManifest> acceptUpdateManifest(const QJsonObject& object, const QString& installedVersion,
                                                   const UpdateTrust& trust);

// The same tests again before a download starts (the digest as received, as
// it was signed).
bool recheckUpdateManifest(const UpdateManifest& manifest, const UpdateTrust& trust);

// "<uuid>-<last path component>", or "<uuid>-Vexmora-update.tar.xz" when the
// URL's path has none or it holds a control character. The component never
// holds a "/".
QString updateDownloadFileName(const QString& url, const QString& uuid);

// The progress label for received / expected bytes (expected < 1: unknown).
QString updateProgressText(std::int64_t received, std::int64_t expected);

}  // namespace vex::app
