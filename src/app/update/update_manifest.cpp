/*
 * Decides whether an offered update may be used, and builds the texts derived from it.
 * acceptUpdateManifest reads the service's JSON, requires a newer version and then runs
 * passesTrustTests, which joins the URL, digest, signature and file type tests;
 * recheckUpdateManifest repeats just those trust tests. The functions keep no state, and each
 * doubtful input ends in false or an empty optional without a reason given.
 */
#include "app/update/update_manifest.h"

#include "platform/data/update_crypto.h"

#include <QJsonValue>
#include <QUrl>

#include <charconv>

namespace vex::app {

std::optional<UpdateVersion> parseUpdateVersion(std::string_view text) {
  UpdateVersion version{};
  std::size_t component = 0;
  bool inDigits = false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      // Checked after each digit, so value is at most 4294967295 before the next multiplication
      // and the 64-bit sum cannot overflow, however long the text is.
      if (value > 0xFFFFFFFFull) return std::nullopt;
      inDigits = true;
    } else if (c == '.') {
      if (!inDigits || component >= 2) return std::nullopt;
      version[component++] = static_cast<std::uint32_t>(value);
      value = 0;
      inDigits = false;
    } else {
      return std::nullopt;
    }
  }
  // Catches an empty text and a trailing dot as in "1.2." (no digit since the dot), as well as too
  // few components.
  if (!inDigits || component != 2) return std::nullopt;
  version[2] = static_cast<std::uint32_t>(value);
  return version;
}

// Numbers are compared, not text, so 1.10.0 is newer than 1.9.0. Equal versions, or one that does
// not parse on either side, give false.
bool isNewerVersion(std::string_view offered, std::string_view installed) {
  const auto a = parseUpdateVersion(offered);
  const auto b = parseUpdateVersion(installed);
  return a && b && *a > *b;
}

namespace {

// Exact match or a real subdomain. For the domain site.test (9 characters), dl.site.test has a dot
// at index 12 - 9 - 1 = 2 and passes; mysite.test has a "y" at index 1 and fails. The extra 2
// demands at least one character before the dot.
bool hostMatchesDomain(std::string_view host, std::string_view domain) {
  if (host.empty() || domain.empty()) return false;
  if (host == domain) return true;
  return host.size() >= domain.size() + 2 && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

QUrl downloaderUrl(const QString& text) { return QUrl(text, QUrl::StrictMode); }

// The path as it names the downloaded file. A control character there ("%00"
// decodes to NUL) would make a name the file system cuts short or cannot hold.
bool hasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) return true;
  }
  return false;
}

}  // namespace

// Two readings of the URL must agree: plain byte rules first, then QUrl's parse. The host is what
// stands between the scheme and the first slash; an "@" or ":" in it is refused, which rules out
// user names and ports.
bool isTrustedUpdateURL(std::string_view url, std::string_view domain) {
  constexpr std::string_view scheme = "https://";
  if (!url.starts_with(scheme)) return false;
  const std::string_view rest = url.substr(scheme.size());
  const std::string_view host = rest.substr(0, rest.find('/'));
  if (host.empty() || host.find('@') != std::string_view::npos || host.find(':') != std::string_view::npos) {
    return false;
  }
  if (!hostMatchesDomain(host, domain)) return false;
  // The downloader must reach the very host the byte rules looked at.
  const QUrl parsed = downloaderUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
  if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || !parsed.userInfo().isEmpty() ||
      parsed.port() != -1) {
    return false;
  }
  const QByteArray parsedHost = parsed.host(QUrl::FullyEncoded).toUtf8();
  // The byte rules would take "other.test?.site.test" as a host under site.test, while QUrl ends
  // the host at the question mark. Comparing both refuses such a URL. QUrl also lower-cases hosts,
  // so upper-case letters are refused here.
  return parsedHost == QByteArray(host.data(), static_cast<qsizetype>(host.size())) &&
         hostMatchesDomain(std::string_view(parsedHost.constData(), parsedHost.size()), domain);
}

// Only the path is examined: a query after .tar.xz does no harm, and .tar.xz inside a query does
// not count.
bool hasUpdatePackageExtension(const QString& url) {
  const QUrl parsed = downloaderUrl(url);
  return parsed.isValid() && !hasControlCharacter(parsed.path(QUrl::FullyDecoded)) &&
         parsed.path().endsWith(QLatin1String(".tar.xz"), Qt::CaseInsensitive);
}

// These are the exact bytes the signature covers, so the order, the names and the final newline
// must match the signer's. The notes are not part of it. Mind the argument order:
// verifyUpdateManifestSignature takes the URL before the digest, and the compiler cannot notice a
// swap.
std::string updateManifestText(std::string_view version, std::string_view sha256, std::string_view url) {
  std::string text = "vexmora-update-v1\n";
  text.append("version=").append(version).append("\n");
  text.append("sha256=").append(sha256).append("\n");
  text.append("url=").append(url).append("\n");
  return text;
}

bool isSha256Hex(std::string_view text) {
  return text.size() == 64 && platform::bytesFromHex(text).has_value();
}

bool verifyUpdateManifestSignature(std::string_view version, std::string_view url, std::string_view sha256,
                                   std::string_view signatureText, const std::optional<std::string>& publicKey) {
  // Without a key nothing verifies. The lengths are settled here because the verifier receives
  // plain pointers to the signature and key: 128 hexadecimal digits make 64 bytes, and the key is
  // 32 raw bytes.
  if (!publicKey || publicKey->size() != 32 || signatureText.size() != 128) return false;
  const auto signature = platform::bytesFromHex(signatureText);
  if (!signature) return false;
  const std::string text = updateManifestText(version, sha256, url);
  return platform::verifyEd25519Signature(reinterpret_cast<const std::uint8_t*>(signature->data()),
                                          reinterpret_cast<const std::uint8_t*>(publicKey->data()),
                                          reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

namespace {

// A missing field and one of another type both become empty, so a version sent as a number fails
// to parse later.
QString stringValue(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isString() ? value.toString() : QString();
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The same UTF-8 bytes of the URL are tested and verified, so the signature covers the address
// that was checked.
bool passesTrustTests(const UpdateManifest& m, const UpdateTrust& trust) {
  const std::string url = utf8(m.url);
  return isTrustedUpdateURL(url, utf8(trust.domain)) && isSha256Hex(utf8(m.sha256)) &&
         verifyUpdateManifestSignature(utf8(m.version), url, utf8(m.sha256), utf8(m.signature), trust.publicKey) &&
         hasUpdatePackageExtension(m.url);
}

}  // namespace

std::optional<UpdateManifest> acceptUpdateManifest(const QJsonObject& object, const QString& installedVersion,
                                                   const UpdateTrust& trust) {
  UpdateManifest m;
  m.version = stringValue(object, "version");
  m.url = stringValue(object, "url");
  m.sha256 = stringValue(object, "sha256");
  // Only the signature is lower-cased. The digest is part of the signed text, and changing its
  // case would break the verification.
  m.signature = stringValue(object, "signature").toLower();
  m.notes = stringValue(object, "notes");
  if (!isNewerVersion(utf8(m.version), utf8(installedVersion))) return std::nullopt;
  if (!passesTrustTests(m, trust)) return std::nullopt;
  m.dictionary = object;
  // The stored object gets the notes as read above, so that entry is a string even if the service
  // sent none.
  m.dictionary.insert(QStringLiteral("notes"), m.notes);
  return m;
}

bool recheckUpdateManifest(const UpdateManifest& manifest, const UpdateTrust& trust) {
  return passesTrustTests(manifest, trust);
}

// path() is percent-decoded, so an encoded slash also separates and the name holds no slash. The
// 37 characters of UUID and dash in front are cut off again by keepPackageForManualInstall.
QString updateDownloadFileName(const QString& url, const QString& uuid) {
  QString last = downloaderUrl(url).path();
  last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
  if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || hasControlCharacter(last)) {
    last = QStringLiteral("Vexmora-update.tar.xz");
  }
  return uuid + QLatin1Char('-') + last;
}

QString updateProgressText(std::int64_t received, std::int64_t expected) {
  // Numbers in the C locale whatever the user's locale says.
  auto mb = [](std::int64_t bytes) {
    char buffer[64];
    const double value = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(buffer, end - buffer);
  };
  if (received < 0) received = 0;
  const QString prefix = QStringLiteral("正在下载安装包… ");
  if (expected >= 1) {
    // The product is formed in 128 bits so that it cannot overflow. Division rounds down, so 100
    // appears only once all bytes are there: 1572864 of 3145728 bytes gives 50 percent, 1.5 / 3.0
    // MB.
    const auto percent = static_cast<std::int64_t>(static_cast<__int128>(received) * 100 / expected);
    return prefix + QString::number(percent) + QStringLiteral("%（") + mb(received) + QStringLiteral(" / ") +
           mb(expected) + QStringLiteral(" MB）");
  }
  return prefix + mb(received) + QStringLiteral(" MB");
}

}  // namespace vex::app
