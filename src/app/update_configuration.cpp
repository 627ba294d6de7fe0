/*
 * Builds the update settings from the user defaults, with a built-in value behind three of them,
 * and forms the URL that an update check asks. An empty stored value counts as not set, so a
 * default can be replaced but not blanked out.
 */
#include "app/update_configuration.h"

#include "platform/update_crypto.h"
#include "platform/user_defaults.h"

#include <QUrl>

#include <sys/utsname.h>

namespace vex::app {

UpdateConfiguration currentUpdateConfiguration() {
  auto& defaults = platform::UserDefaults::standard();
  auto stringOr = [&defaults](const char* key, const char* fallback) {
    const QString value = defaults.stringForKey(QString::fromLatin1(key));
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
  };
  UpdateConfiguration c;
  c.baseUrl = stringOr(kUpdateBaseUrlKey, kDefaultUpdateBaseUrl);
  c.trust.domain = stringOr(kUpdateDomainKey, kDefaultUpdateDomain);
  // A malformed key leaves no key at all: nothing verifies then.
  const auto key = platform::bytesFromHex(stringOr(kUpdatePublicKeyKey, kDefaultUpdatePublicKey).toStdString());
  // A key that parses but has another length, such as 62 digits for 31 bytes, is dropped as well;
  // the built-in key does not step in for it.
  if (key && key->size() == 32) c.trust.publicKey = *key;
  c.caCertificateFile = defaults.stringForKey(QString::fromLatin1(kUpdateCaCertificateKey));
  return c;
}

QString updatePlatformSegment() {
  struct utsname name {};
  if (::uname(&name) != 0) return QStringLiteral("linux-unknown");
  return QStringLiteral("linux-") + QString::fromUtf8(name.machine);
}

QString updateCheckUrl(const QString& baseUrl, const QString& platform, const QString& installedVersion) {
  // An unknown installed version is sent as 0.0.0, so the path keeps its last segment.
  const QString version = installedVersion.isEmpty() ? QStringLiteral("0.0.0") : installedVersion;
  return baseUrl + QLatin1Char('/') + platform + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(version));
}

}  // namespace vex::app
