// A release maker's round trip: a manifest signed by scripts/sign-update-manifest
// with the private key of a fresh pair is accepted by a build given its public
// key, and no longer once any signed value changes.
#include "app/update/update_configuration.h"
#include "app/update/update_manifest.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "support/slowness.h"

namespace vex::app {

namespace update_release_signing_test {
namespace {

// Runs the signing script and parses its standard output. A failed run returns an empty object
// with the script's error output in *error; output that is not a JSON object also gives an empty
// object but leaves *error alone, so callers must test the object, not the text.
QJsonObject signManifest(const QString& version, const QString& url, const QString& package, QString* error) {
  QProcess sign;
  sign.start(QStringLiteral(VEX_SIGN_UPDATE_MANIFEST),
             {QStringLiteral("sign"), QStringLiteral(VEX_RELEASE_KEY), version, url, package, QStringLiteral("Fixes.")});
  // The exit code means something only after a normal exit, so a crash is tested for first. A
  // process still running at the deadline is killed when sign is destroyed on return.
  if (!sign.waitForFinished(vex::test::scaledDeadline(30000)) || sign.exitStatus() != QProcess::NormalExit || sign.exitCode() != 0) {
    *error = QString::fromUtf8(sign.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(sign.readAllStandardOutput()).object();
}

TEST(UpdateReleaseSigningTest, ABuildGivenTheKeyAcceptsWhatTheScriptSigned) {
  // Cleared before the configuration is read, so the result does not depend on the environment the
  // test is started from.
  for (const char* variable : {kUpdateTestUrlVariable, kUpdateTestDomainVariable, kUpdateTestPublicKeyVariable})
    qunsetenv(variable);
  const UpdateConfiguration configuration = currentUpdateConfiguration();
  ASSERT_TRUE(configuration.serviceConfigured());
  EXPECT_EQ(configuration.trust.domain, QStringLiteral("example.org"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString package = dir.filePath(QStringLiteral("vexmora-1.0.1.tar.xz"));
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("the package's bytes");
  // Closing flushes the buffered bytes; the script, a separate process, could otherwise read an
  // empty file.
  file.close();

  const QString url = QStringLiteral("https://dl.example.org/vexmora/vexmora-1.0.1.tar.xz");
  QString error;
  const QJsonObject manifest = signManifest(QStringLiteral("1.0.1"), url, package, &error);
  ASSERT_FALSE(manifest.isEmpty()) << error.toStdString();
  // Computed here independently, which shows the script hashed the file's content.
  EXPECT_EQ(manifest.value(QStringLiteral("sha256")).toString(),
            QString::fromLatin1(QCryptographicHash::hash("the package's bytes", QCryptographicHash::Sha256).toHex()));
  const auto accepted = acceptUpdateManifest(manifest, QStringLiteral("1.0.0"), configuration.trust);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->version, QStringLiteral("1.0.1"));
  EXPECT_EQ(accepted->notes, QStringLiteral("Fixes."));

  // Each replacement is well formed: 1.0.2 is still newer than 1.0.0, the URL keeps its host and
  // extension, and the digest has 64 hex digits. Only the signature can give the change away.
  struct Change {
    const char* key;
    const char* value;
  } changes[] = {
      {"version", "1.0.2"},
      {"url", "https://dl.example.org/vexmora/vexmora-1.0.2.tar.xz"},
      {"sha256", "0000000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.key);
    QJsonObject changed = manifest;
    changed.insert(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    EXPECT_FALSE(acceptUpdateManifest(changed, QStringLiteral("1.0.0"), configuration.trust).has_value());
  }
  // Notes lie outside the signed text, so editing them must not invalidate the manifest.
  QJsonObject otherNotes = manifest;
  otherNotes.insert(QStringLiteral("notes"), QStringLiteral("Other notes."));
  EXPECT_TRUE(acceptUpdateManifest(otherNotes, QStringLiteral("1.0.0"), configuration.trust).has_value());

  // A key of another pair does not vouch for it.
  UpdateTrust otherKey = configuration.trust;
  (*otherKey.publicKey)[0] = static_cast<char>((*otherKey.publicKey)[0] ^ 1);
  EXPECT_FALSE(acceptUpdateManifest(manifest, QStringLiteral("1.0.0"), otherKey).has_value());
}

}  // namespace
}  // namespace update_release_signing_test

}  // namespace vex::app
