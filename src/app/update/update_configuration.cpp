/*
 * Works out where updates come from and what they are verified against, starting from values fixed
 * at build time that the environment can replace, and forms the address for a check. Each call
 * builds the configuration anew, so a changed environment takes effect at the next one.
 */
#include "app/update/update_configuration.h"

#include "platform/data/update_crypto.h"

#include <QUrl>

#include <sys/utsname.h>

#ifndef VEXMORA_UPDATE_URL
#define VEXMORA_UPDATE_URL ""
#endif
#ifndef VEXMORA_UPDATE_DOMAIN
#define VEXMORA_UPDATE_DOMAIN ""
#endif
#ifndef VEXMORA_UPDATE_PUBLIC_KEY
#define VEXMORA_UPDATE_PUBLIC_KEY ""
#endif

namespace vex::app {

UpdateBuildAnchors builtInUpdateAnchors() {
  return UpdateBuildAnchors{VEXMORA_UPDATE_URL, VEXMORA_UPDATE_DOMAIN, VEXMORA_UPDATE_PUBLIC_KEY};
}

UpdateConfiguration updateConfigurationFrom(const UpdateBuildAnchors& built, const UpdateEnvironmentLookup& environment) {
  QString baseUrl = QString::fromUtf8(built.baseUrl);
  QString domain = QString::fromUtf8(built.domain);
  QString keyHex = QString::fromUtf8(built.publicKeyHex);
  UpdateConfiguration c;
  if (environment) {
    const QString testUrl = environment(kUpdateTestUrlVariable);
    // The test address switches the whole set: domain and key then come from the environment even
    // if unset, so the built-in ones never mix with a test server.
    if (!testUrl.isEmpty()) {
      baseUrl = testUrl;
      domain = environment(kUpdateTestDomainVariable);
      keyHex = environment(kUpdateTestPublicKeyVariable);
      c.caCertificateFile = environment(kUpdateTestCaCertificateVariable);
    }
  }
  c.baseUrl = baseUrl;
  c.trust.domain = domain;
  // A malformed key leaves no key at all: nothing verifies then.
  const auto key = platform::bytesFromHex(keyHex.toStdString());
  // 32 bytes are 64 hex digits; a key of another length is left out like a malformed one.
  if (key && key->size() == 32) c.trust.publicKey = *key;
  // Comes last because it judges the fields filled in above.
  if (!c.serviceConfigured()) c.baseUrl.clear();
  return c;
}

UpdateConfiguration currentUpdateConfiguration() {
  return updateConfigurationFrom(builtInUpdateAnchors(), [](const char* name) { return qEnvironmentVariable(name); });
}

bool updateServiceConfigured() { return currentUpdateConfiguration().serviceConfigured(); }

QString updatePlatformSegment() {
  struct utsname name {};
  if (::uname(&name) != 0) return QStringLiteral("linux-unknown");
  // On a 64-bit PC this gives "linux-x86_64".
  return QStringLiteral("linux-") + QString::fromUtf8(name.machine);
}

QString updateCheckUrl(const QString& baseUrl, const QString& platform, const QString& installedVersion) {
  const QString version = installedVersion.isEmpty() ? QStringLiteral("0.0.0") : installedVersion;
  // Encoding keeps the version a single path segment: "1.0+2" becomes "1.0%2B2", and a slash
  // becomes "%2F".
  return baseUrl + QLatin1Char('/') + platform + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(version));
}

}  // namespace vex::app
