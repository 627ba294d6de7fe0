#pragma once
// What the history end-to-end tests share: the complete entries on disk, how
// often the program said something, and a restart.

#include "e2e/vexmora_e2e.h"
#include "platform/data/property_list.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <string>

namespace vex::test {

class HistoryE2eTest : public VexmoraE2eTest {
 protected:
  // The complete entries on disk: a PNG and a meta file under a valid stem.
  QStringList historyEntryStems() const {
    static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
    const QDir folder(historyFolder());
    QStringList stems;
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
      const QString candidate = name.chopped(4);
      if (stem.match(candidate).hasMatch() && folder.exists(candidate + QStringLiteral(".meta"))) stems << candidate;
    }
    return stems;
  }
  // How often the program has written `text` to its log since the test began.
  int occurrences(const std::string& text) {
    const std::string output = residentOutput();
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++count;
    return count;
  }
  // Quits the program as a logout does (it must exit 0) and starts it again.
  void restart() {
    ASSERT_NO_FATAL_FAILURE(stopResident());
    ASSERT_NO_FATAL_FAILURE(startResident());
  }
  QString pinFolder() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups");
  }
  QString pinPath(const QString& name) const { return pinFolder() + QLatin1Char('/') + name; }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  static QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The pin-group manifest as it is on disk (empty when it does not read).
  QVariantMap manifest() const {
    const auto root = platform::readPropertyList(readFile(pinPath(QStringLiteral("manifest.plist"))));
    return root ? root->toMap() : QVariantMap();
  }
  QVariantList manifestPins() const { return manifest().value(QStringLiteral("pins")).toList(); }
  void writeManifest(const QVariantMap& root) {
    const auto bytes = platform::writeBinaryPropertyList(root);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(QStringLiteral("manifest.plist")), *bytes));
  }
  // A manifest of `pins` in the default group, as the program writes one.
  static QVariantMap manifestOfPins(const QVariantList& pins) {
    return QVariantMap{
        {QStringLiteral("schema"), qint64(1)},
        {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("默认组")},
                                                            {QStringLiteral("lockSizes"), false}}}},
        {QStringLiteral("currentGroup"), QStringLiteral("默认组")},
        {QStringLiteral("compositions"), QVariantList{}},
        {QStringLiteral("pins"), pins}};
  }
  // The identifier of a made-up pin `i`, as pin files are named.
  static QString pinIdentifierOf(int i) { return QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0')); }
  // The manifest record of a pin whose picture, editable source and state are
  // `base` + ".png", ".source.png" and ".edit": at `frame` (screen points,
  // y up), its editor `editor` in size.
  static QVariantMap editablePinRecord(const QString& base, const QRectF& frame, const QSizeF& editor) {
    return QVariantMap{{QStringLiteral("image"), base + QStringLiteral(".png")},
                       {QStringLiteral("group"), QStringLiteral("默认组")},
                       {QStringLiteral("revision"), qint64(1)},
                       {QStringLiteral("x"), frame.x()},
                       {QStringLiteral("y"), frame.y()},
                       {QStringLiteral("width"), frame.width()},
                       {QStringLiteral("height"), frame.height()},
                       {QStringLiteral("rotation"), 0.0},
                       {QStringLiteral("mirrored"), false},
                       {QStringLiteral("alpha"), 1.0},
                       {QStringLiteral("cornerRadius"), 0.0},
                       {QStringLiteral("editableSource"), base + QStringLiteral(".source.png")},
                       {QStringLiteral("editableState"), base + QStringLiteral(".edit")},
                       {QStringLiteral("editorWidth"), editor.width()},
                       {QStringLiteral("editorHeight"), editor.height()},
                       {QStringLiteral("editableCaptureMode"), qint64(0)},
                       {QStringLiteral("horizontalLongCapture"), false}};
  }
  // The pins' own files (pictures, editable sources and states) and their bytes.
  QMap<QString, QByteArray> pinFiles() const {
    QMap<QString, QByteArray> files;
    for (const QString& name :
         QDir(pinFolder()).entryList({QStringLiteral("*.png"), QStringLiteral("*.edit")}, QDir::Files)) {
      files.insert(name, readFile(pinPath(name)));
    }
    return files;
  }
  // The identifiers of the pins whose record is in the manifest and whose
  // image file is on disk.
  QSet<QString> pinsOnDisk() const {
    QFile file(pinFolder() + QStringLiteral("/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto root = platform::readPropertyList(file.readAll());
    QSet<QString> identifiers;
    if (!root) return identifiers;
    for (const QVariant& pin : root->toMap().value(QStringLiteral("pins")).toList()) {
      const QString image = pin.toMap().value(QStringLiteral("image")).toString();
      if (QFile::exists(pinFolder() + QLatin1Char('/') + image)) identifiers.insert(image.section(QLatin1Char('.'), 0, 0));
    }
    return identifiers;
  }
};

}  // namespace vex::test
