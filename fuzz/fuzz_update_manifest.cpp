// Fuzzes the reader of the update service's answer: the JSON body, the
// manifest's rules and the download's file name. The input is taken once as
// it comes and once signed with the target's own key, so the URL rules past
// the signature are reached too. An accepted manifest passes the rechecks,
// and its download name is one plain file name.

#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/update/update_manifest.h"
#include "platform/data/update_crypto.h"
#include "fuzz_require.h"

namespace {

constexpr uint8_t kSeed[32] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                               7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

const vex::app::UpdateTrust& trust() {
  static const vex::app::UpdateTrust value = [] {
    const auto key = vex::platform::ed25519PublicKeyForSeed(std::span<const uint8_t, 32>(kSeed, 32));
    return vex::app::UpdateTrust{QStringLiteral("vexmora.com"),
                                 std::string(reinterpret_cast<const char*>(key->data()), key->size())};
  }();
  return value;
}

void checkAccepted(const vex::app::UpdateManifest& manifest) {
  using namespace vex::app;
  vex::fuzz::require(recheckUpdateManifest(manifest, trust()), "an accepted manifest fails the recheck");
  vex::fuzz::require(isTrustedUpdateURL(manifest.url.toStdString(), "vexmora.com"), "an untrusted URL was accepted");
  const QString name = updateDownloadFileName(manifest.url, QStringLiteral("U"));
  vex::fuzz::require(name.startsWith(QStringLiteral("U-")) && name.size() > 2, "a download name without its prefix");
  const QString last = name.mid(2);
  vex::fuzz::require(!last.contains(QLatin1Char('/')) && last != QLatin1String(".") && last != QLatin1String(".."),
                     "a download name that leaves its folder");
  for (const QChar c : last) {
    vex::fuzz::require(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F),
                       "a download name with a control character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::app;
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return 0;
  QJsonObject object = document.object();
  if (const auto accepted = acceptUpdateManifest(object, QStringLiteral("1.0.0"), trust())) checkAccepted(*accepted);

  // The same fields, signed as the service would sign them.
  const std::string version = object.value(QStringLiteral("version")).toString().toStdString();
  const std::string url = object.value(QStringLiteral("url")).toString().toStdString();
  const std::string sha = object.value(QStringLiteral("sha256")).toString().toStdString();
  const auto signature = vex::platform::signEd25519(std::span<const uint8_t, 32>(kSeed, 32),
                                                    updateManifestText(version, sha, url));
  if (!signature) return 0;
  object.insert(QStringLiteral("signature"), QString::fromStdString(vex::platform::hexString(*signature)));
  if (const auto accepted = acceptUpdateManifest(object, QStringLiteral("1.0.0"), trust())) checkAccepted(*accepted);
  return 0;
}
