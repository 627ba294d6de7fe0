#pragma once
// The pin-group folder's format: the manifest (a binary property list with
// the groups, the current group, the layout groups and one record per pin),
// the names of the files the store writes beside it, and which names the
// clean-up may delete. No windows here: records in, bytes out, and back.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vex::pins {

inline constexpr char kDefaultPinGroupName[] = "默认组";
inline constexpr char kPinManifestFileName[] = "manifest.plist";
inline constexpr qint64 kPinEditableStateMaximumBytes = 0x4000000;  // 64 MiB

struct PinGroupRecord {
  QString name;
  bool lockSizes = false;
  bool operator==(const PinGroupRecord&) const = default;
};

// One pin as the manifest keeps it.
struct PinRecord {
  QString image;  // bare file name of the pin's PNG
  QString group;
  quint64 revision = 1;
  QRectF frame;  // window frame, global screen points
  double rotation = 0;
  bool mirrored = false;
  double alpha = 1;
  double cornerRadius = 0;
  QString composition;
  QByteArray content;  // PinContentFile bytes, empty for image pins
  // The editable document, present only when both files were saved.
  QString editableSource, editableState;
  double editorWidth = 0, editorHeight = 0;
  qint64 editableCaptureMode = 0;
  bool horizontalLongCapture = false;
  bool hasEditableDocument() const { return !editableSource.isEmpty() && !editableState.isEmpty(); }
};

struct PinManifest {
  std::vector<PinGroupRecord> groups;
  QString currentGroup;
  QVariantList compositions;
  std::vector<PinRecord> pins;
};

// A name that stays inside the folder: not empty, no "/" or NUL, not "." or "..".
bool isBarePinFileName(const QString& name);
// "<identifier>.<revision>" with revision 0 read as 1.
QString pinFileBaseName(const QString& identifier, quint64 revision);
// Whether a folder entry is one the store itself writes (pin images, editable
// sources and states, and the store's temporary names), so the clean-up may delete it.
bool isStoreOwnedPinFileName(const QString& name);
// The temporary name an atomic write of `finalName` goes through.
QString pinTemporaryFileName(const QString& finalName, quint32 random);

// The names valid for a group: 1 to 8 UTF-16 units, trimmed, no line breaks.
bool isValidPinGroupName(const QString& name);
// The default group first, then at most 31 valid unique others in order; the
// default group's lockSizes comes from the last record that names it.
std::vector<PinGroupRecord> normalizedPinGroups(const std::vector<PinGroupRecord>& groups);
// Group records from the manifest's raw entries (dictionaries only).
std::vector<PinGroupRecord> pinGroupsFromVariants(const QVariantList& entries);

QVariantMap pinRecordDictionary(const PinRecord& record);
QVariantMap pinManifestDictionary(const PinManifest& manifest);
std::optional<QByteArray> encodePinManifest(const PinManifest& manifest, QString* error = nullptr);

// A parsed manifest: none when it is no dictionary or its schema is not 1.
// Pin entries keep their raw dictionaries: the restore checks each against the folder.
struct ParsedPinManifest {
  std::optional<QVariantList> groups;
  std::optional<QString> currentGroup;
  std::optional<QVariantList> compositions;
  QVariantList pins;
};
std::optional<ParsedPinManifest> parsePinManifest(const QByteArray& bytes);

}  // namespace vex::pins
