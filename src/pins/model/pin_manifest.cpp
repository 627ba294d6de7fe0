#include "pins/model/pin_manifest.h"

#include "platform/data/property_list.h"

#include <QRegularExpression>
#include <QSet>

namespace vex::pins {

namespace {

const QString& defaultGroupName() {
  static const QString name = QString::fromUtf8(kDefaultPinGroupName);
  return name;
}

bool boolValue(const QVariant& v) {
  const auto n = platform::plistNumber(v);
  return n && *n != 0;
}

}  // namespace

bool isBarePinFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

QString pinFileBaseName(const QString& identifier, quint64 revision) {
  return QStringLiteral("%1.%2").arg(identifier).arg(revision == 0 ? 1 : revision);
}

bool isStoreOwnedPinFileName(const QString& name) {
  static const QRegularExpression owned(QStringLiteral("^[0-9a-f]{32}\\.[0-9]+\\.(png|source\\.png|edit)$"));
  static const QRegularExpression temporary(
      QStringLiteral("^\\.([0-9a-f]{32}\\.[0-9]+\\.(png|source\\.png|edit)|manifest\\.plist)\\.[0-9a-f]{8}\\.tmp$"));
  return owned.match(name).hasMatch() || temporary.match(name).hasMatch();
}

QString pinTemporaryFileName(const QString& finalName, quint32 random) {
  return QStringLiteral(".%1.%2.tmp").arg(finalName).arg(random, 8, 16, QLatin1Char('0'));
}

bool isValidPinGroupName(const QString& name) {
  return name.size() >= 1 && name.size() <= 8 && name == name.trimmed() && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r'));
}

std::vector<PinGroupRecord> normalizedPinGroups(const std::vector<PinGroupRecord>& groups) {
  PinGroupRecord defaultRecord{defaultGroupName(), false};
  std::vector<PinGroupRecord> others;
  QSet<QString> seen{defaultGroupName()};
  for (const PinGroupRecord& r : groups) {
    if (!isValidPinGroupName(r.name)) continue;
    if (r.name == defaultGroupName()) {
      defaultRecord.lockSizes = r.lockSizes;
      continue;
    }
    if (seen.contains(r.name)) continue;
    if (others.size() >= 31) continue;
    seen.insert(r.name);
    others.push_back({r.name, r.lockSizes});
  }
  std::vector<PinGroupRecord> out{defaultRecord};
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

std::vector<PinGroupRecord> pinGroupsFromVariants(const QVariantList& entries) {
  std::vector<PinGroupRecord> out;
  for (const QVariant& entry : entries) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap map = entry.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    // A name that is no text is skipped by the normalisation: give it an invalid one.
    out.push_back({name.typeId() == QMetaType::QString ? name.toString() : QString(),
                   boolValue(map.value(QStringLiteral("lockSizes")))});
  }
  return out;
}

QVariantMap pinRecordDictionary(const PinRecord& r) {
  QVariantMap d;
  d.insert(QStringLiteral("image"), r.image);
  d.insert(QStringLiteral("group"), r.group.isEmpty() ? defaultGroupName() : r.group);
  d.insert(QStringLiteral("revision"), qint64(r.revision == 0 ? 1 : r.revision));
  d.insert(QStringLiteral("x"), r.frame.x());
  d.insert(QStringLiteral("y"), r.frame.y());
  d.insert(QStringLiteral("width"), r.frame.width());
  d.insert(QStringLiteral("height"), r.frame.height());
  d.insert(QStringLiteral("rotation"), r.rotation);
  d.insert(QStringLiteral("mirrored"), r.mirrored);
  d.insert(QStringLiteral("alpha"), r.alpha);
  d.insert(QStringLiteral("cornerRadius"), r.cornerRadius);
  if (!r.composition.isEmpty()) d.insert(QStringLiteral("composition"), r.composition);
  if (!r.content.isEmpty()) d.insert(QStringLiteral("content"), r.content);
  if (r.hasEditableDocument()) {
    d.insert(QStringLiteral("editableSource"), r.editableSource);
    d.insert(QStringLiteral("editableState"), r.editableState);
    d.insert(QStringLiteral("editorWidth"), r.editorWidth);
    d.insert(QStringLiteral("editorHeight"), r.editorHeight);
    d.insert(QStringLiteral("editableCaptureMode"), r.editableCaptureMode);
    d.insert(QStringLiteral("horizontalLongCapture"), r.horizontalLongCapture);
  }
  return d;
}

QVariantMap pinManifestDictionary(const PinManifest& m) {
  QVariantList groups, pins;
  for (const PinGroupRecord& g : m.groups) {
    groups.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("lockSizes"), g.lockSizes}});
  }
  for (const PinRecord& p : m.pins) pins.append(pinRecordDictionary(p));
  QVariantMap root;
  root.insert(QStringLiteral("schema"), qint64(1));
  root.insert(QStringLiteral("groups"), groups);
  root.insert(QStringLiteral("currentGroup"), m.currentGroup.isEmpty() ? defaultGroupName() : m.currentGroup);
  root.insert(QStringLiteral("compositions"), m.compositions);
  root.insert(QStringLiteral("pins"), pins);
  return root;
}

std::optional<QByteArray> encodePinManifest(const PinManifest& manifest, QString* error) {
  return platform::writeBinaryPropertyList(pinManifestDictionary(manifest), error);
}

std::optional<ParsedPinManifest> parsePinManifest(const QByteArray& bytes) {
  const auto root = platform::readPropertyList(bytes);
  if (!root || root->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = root->toMap();
  const QVariant schema = map.value(QStringLiteral("schema"));
  if (!platform::plistIsInteger(schema) || schema.toLongLong() != 1) return std::nullopt;
  ParsedPinManifest out;
  const QVariant groups = map.value(QStringLiteral("groups"));
  if (groups.typeId() == QMetaType::QVariantList) out.groups = groups.toList();
  const QVariant current = map.value(QStringLiteral("currentGroup"));
  if (current.typeId() == QMetaType::QString) out.currentGroup = current.toString();
  const QVariant compositions = map.value(QStringLiteral("compositions"));
  if (compositions.typeId() == QMetaType::QVariantList) out.compositions = compositions.toList();
  const QVariant pins = map.value(QStringLiteral("pins"));
  if (pins.typeId() == QMetaType::QVariantList) out.pins = pins.toList();
  return out;
}

}  // namespace vex::pins
