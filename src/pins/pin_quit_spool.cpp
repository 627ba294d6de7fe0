#include "pins/pin_quit_spool.h"

#include "platform/base/lost_at_quit_note.h"
#include "platform/base/user_folders.h"
#include "platform/data/property_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::pins {

namespace {

// The record's first bytes: ours, and of this layout.
constexpr char kMagic[] = "VXPINQ1\n";
constexpr char kRecordSuffix[] = ".parked";
constexpr char kLostNoteName[] = ".pins-lost-at-quit";

const QString& defaultGroupName() {
  static const QString name = QString::fromUtf8(kDefaultPinGroupName);
  return name;
}

}  // namespace

QByteArray encodeParkedPins(const ParkedPins& parked) {
  QVariantList groups, pins;
  for (const PinGroupRecord& g : parked.groups) {
    groups.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("lockSizes"), g.lockSizes}});
  }
  for (const ParkedPin& pin : parked.pins) {
    QVariantMap files;
    for (auto it = pin.files.begin(); it != pin.files.end(); ++it) files.insert(it.key(), it.value());
    pins.append(QVariantMap{{QStringLiteral("record"), pin.record}, {QStringLiteral("files"), files}});
  }
  const auto list = platform::writeBinaryPropertyList(
      QVariantMap{{QStringLiteral("groups"), groups}, {QStringLiteral("pins"), pins}});
  if (!list) return {};
  return QByteArray(kMagic) + *list;
}

std::optional<ParkedPins> decodeParkedPins(const QByteArray& bytes) {
  if (!bytes.startsWith(kMagic)) return std::nullopt;
  const auto root = platform::readPropertyList(bytes.mid(qsizetype(std::strlen(kMagic))));
  if (!root || root->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = root->toMap();
  const QVariant groups = map.value(QStringLiteral("groups"));
  const QVariant pins = map.value(QStringLiteral("pins"));
  if (groups.typeId() != QMetaType::QVariantList || pins.typeId() != QMetaType::QVariantList) return std::nullopt;
  ParkedPins parked;
  parked.groups = pinGroupsFromVariants(groups.toList());
  for (const QVariant& entry : pins.toList()) {
    if (entry.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap pin = entry.toMap();
    const QVariant record = pin.value(QStringLiteral("record"));
    const QVariant files = pin.value(QStringLiteral("files"));
    if (record.typeId() != QMetaType::QVariantMap || files.typeId() != QMetaType::QVariantMap) return std::nullopt;
    ParkedPin out;
    out.record = record.toMap();
    const QVariantMap named = files.toMap();
    for (auto it = named.begin(); it != named.end(); ++it) {
      if (it.value().typeId() != QMetaType::QByteArray || !isStoreOwnedPinFileName(it.key()) ||
          it.key().startsWith(QLatin1Char('.')))
        return std::nullopt;
      out.files.insert(it.key(), it.value().toByteArray());
    }
    parked.pins.push_back(std::move(out));
  }
  return parked;
}

QVariantMap manifestWithParkedPins(const std::optional<QVariantMap>& root, const ParkedPins& parked) {
  QVariantMap out = root.value_or(QVariantMap{
      {QStringLiteral("schema"), qint64(1)},
      {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), defaultGroupName()},
                                                          {QStringLiteral("lockSizes"), false}}}},
      {QStringLiteral("currentGroup"), defaultGroupName()},
      {QStringLiteral("compositions"), QVariantList{}},
      {QStringLiteral("pins"), QVariantList{}}});
  QVariantList groups = out.value(QStringLiteral("groups")).toList();
  QStringList names;
  for (const PinGroupRecord& g : normalizedPinGroups(pinGroupsFromVariants(groups))) names << g.name;
  for (const PinGroupRecord& g : parked.groups) {
    if (!isValidPinGroupName(g.name) || names.contains(g.name) || names.size() >= 32) continue;
    names << g.name;
    groups.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("lockSizes"), g.lockSizes}});
  }
  out.insert(QStringLiteral("groups"), groups);
  QVariantList pins = out.value(QStringLiteral("pins")).toList();
  for (const ParkedPin& pin : parked.pins) {
    const QVariant image = pin.record.value(QStringLiteral("image"));
    auto same = std::find_if(pins.begin(), pins.end(), [&](const QVariant& entry) {
      return entry.typeId() == QMetaType::QVariantMap && entry.toMap().value(QStringLiteral("image")) == image;
    });
    if (same != pins.end()) {
      *same = pin.record;
    } else {
      pins.append(pin.record);
    }
  }
  out.insert(QStringLiteral("pins"), pins);
  return out;
}

QStringList pinQuitSpoolFolders() {
  QStringList folders;
  const QString data = platform::userDataFolder();
  if (!data.isEmpty()) folders << data + QStringLiteral("/PinSpool");
  const QString cache = platform::userCacheFolder();
  if (!cache.isEmpty()) folders << cache + QStringLiteral("/pin-quit-spool");
  return folders;
}

QString writeParkedPins(const QString& folder, const ParkedPins& parked, QString* error) {
  const QByteArray bytes = encodeParkedPins(parked);
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("the pins could not be encoded");
    return {};
  }
  if (!platform::ensurePrivateFolder(folder)) {
    if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
    return {};
  }
  // Named by the time, so that the oldest is finished first.
  const QString path = folder + QStringLiteral("/pins-%1-%2%3")
                                    .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                                    .arg(::getpid())
                                    .arg(QLatin1String(kRecordSuffix));
  return platform::replaceFilePrivately(path, bytes, error) ? path : QString();
}

QStringList parkedPinsPaths(const QString& folder) {
  const QDir dir(folder);
  QStringList names = dir.entryList({QStringLiteral("pins-*") + QLatin1String(kRecordSuffix)}, QDir::Files, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths << dir.filePath(name);
  return paths;
}

bool notePinsLostAtQuit(int count) {
  return platform::addToLostAtQuitNote(QString::fromLatin1(kLostNoteName), count);
}

int readPinsLostAtQuit() { return platform::readLostAtQuitNote(QString::fromLatin1(kLostNoteName)); }

void forgetPinsLostAtQuit(int told) { platform::forgetToldLostAtQuit(QString::fromLatin1(kLostNoteName), told); }

void removeLeftoverPinSpoolFiles() {
  for (const QString& folder : pinQuitSpoolFolders()) platform::removeLeftoverTemporaryFiles(folder);
}

}  // namespace vex::pins
