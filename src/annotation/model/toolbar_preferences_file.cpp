/*
 * Finds, reads, writes and discards the one file that holds the toolbar-preferences record,
 * leaving the byte layout to the codec. Reading and writing both ask for the path first, and only
 * writing creates the folder. Callers see a failure as an empty result or false, while the log
 * gets the message.
 */
#include "annotation/model/toolbar_preferences_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

namespace vex::annotation {

namespace {
void logPrefixed(const QString& message) { vex::platform::logRaw(QStringLiteral("Vexmora: %1").arg(message).toStdString()); }
}  // namespace

std::optional<QString> toolbarPreferencesFilePath(bool create) {
  QString base;
  // A self-test run works in its own folder and so leaves the user's real preferences alone.
  // Without a temporary folder there is no path at all, rather than a fall back to the cache.
  if (!qEnvironmentVariableIsEmpty("VEXMORA_SELF_TEST")) {
    const QString temporary = vex::platform::privateTemporaryFolder();
    if (temporary.isEmpty()) return std::nullopt;
    base = temporary + QStringLiteral("/VexmoraSelfTest/") + QLatin1String(vex::platform::kBundleIdentifier);
  } else {
    base = vex::platform::userCacheFolder();
  }
  if (base.isEmpty()) return std::nullopt;
  if (create && !vex::platform::ensureFolder(base)) return std::nullopt;
  return base + QStringLiteral("/toolbar-preferences.bin");
}

void deleteInvalidToolbarPreferences(const QString& path) {
  QFile file(path);
  // exists() follows links, so a link whose target is gone counts as missing; isSymLink() catches
  // it, and the link itself is removed.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return;
  if (!file.remove()) {
    logPrefixed(QStringLiteral("failed to delete invalid toolbar preferences cache: %1").arg(file.errorString()));
  }
}

std::optional<ToolbarPreferencesRecord> readToolbarPreferencesFile() {
  const auto path = toolbarPreferencesFilePath(false);
  if (!path) return std::nullopt;
  const QFileInfo info(*path);
  // A dangling link gets past this check and is stopped by the regular-file check, so it is
  // logged.
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  // A FIFO or device would block or never end: only regular files are opened.
  if (!info.isFile()) {
    logPrefixed(QStringLiteral("toolbar preferences cache is not a regular file, using defaults"));
    return std::nullopt;
  }
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    logPrefixed(QStringLiteral("failed to read toolbar preferences cache: %1").arg(file.errorString()));
    return std::nullopt;
  }
  // Anything longer than the largest version is invalid; read one byte more to see it.
  const QByteArray bytes = file.read(kToolbarPreferencesFileSize + 1);
  if (file.error() != QFileDevice::NoError) {
    logPrefixed(QStringLiteral("failed to read toolbar preferences cache: %1").arg(file.errorString()));
    return std::nullopt;
  }
  file.close();
  // An empty file ends here too: zero bytes do not decode, so it is deleted.
  const auto record =
      decodeToolbarPreferences(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  if (!record) deleteInvalidToolbarPreferences(*path);
  return record;
}

bool writeToolbarPreferencesFile(const ToolbarPreferencesRecord& record) {
  const auto path = toolbarPreferencesFilePath(true);
  bool ok = false;
  if (path) {
    const auto bytes = encodeToolbarPreferences(record);
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed or
    // short write leaves the previous file as it was.
    QSaveFile file(*path);
    ok = file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size()) &&
         file.commit();
  }
  if (!ok) logPrefixed(QStringLiteral("failed to save toolbar preferences cache"));
  return ok;
}

}  // namespace vex::annotation
