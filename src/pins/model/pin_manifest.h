#pragma once
// The pin-group folder's format: the manifest (a binary property list with
// the groups, the current group, the layout groups and one record per pin),
// the names of the files the store writes beside it, and which names the
// clean-up may delete. No windows here: records in, bytes out, and back.

#include "pins/model/pin_geometry.h"

#include <QByteArray>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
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
// Why a manifest gave no parse: bytes that are no property list with a
// dictionary at its root (garbage, a file cut short), or another schema.
enum class PinManifestProblem { None, Unreadable, OtherSchema };
std::optional<ParsedPinManifest> parsePinManifest(const QByteArray& bytes, PinManifestProblem* problem = nullptr);

// What the user is told, once, when a manifest could not be read and its
// pins were brought back from their files (Chinese; the caller localises it).
inline constexpr char kUnreadablePinManifestNotice[] = "贴图记录已损坏，已恢复可读的贴图";

// The name a manifest that could not be read is kept under beside the new
// one: "manifest.plist.unreadable-<UTC time>", a number added when taken.
QString unreadablePinManifestName(const QString& utcStamp, int attempt);

// The files of one pin found in the folder without a manifest to name them:
// the newest revision's "<identifier>.<revision>.png", and its editable
// source and state when both are there.
struct PinFileSet {
  QString identifier;
  quint64 revision = 1;
  QString image, editableSource, editableState;
};
// From the folder's file names, one set per identifier, ordered by identifier.
std::vector<PinFileSet> pinFileSetsInFolder(const QStringList& names);

// Numbers read from a manifest: a value that is no finite number reads as `fallback`.
double finitePinValue(double value, double fallback);
// Whether a stored frame's size is one a pin can have: finite, its content at
// least the smallest a pin is zoomed to (or the picture's own size, when
// that is smaller). `contentSize` is the picture's natural size in points.
bool pinRecordSizeUsable(const PinRect& stored, const PinSize& contentSize);
// Where a restored pin shows. A frame that lies on a monitor keeps its place
// and size (a pin may hang over a screen's edge); a frame larger than its
// monitor shrinks to fit it, keeping its content's shape; a frame on no
// monitor, or with numbers that are no finite values, moves onto the first
// (primary) monitor. A size no pin can have (too small, zero, not a number)
// gives the picture's own size from the stored corner. `visibleFrames` are
// the monitors' visible frames, the primary first; `contentSize` the
// content's natural size in points. `centredSoFar` counts the pins moved to
// a monitor's middle: each further one is offset as clipboard pins are
// (24 pt steps, four to a row), so that no such pin hides another.
PinRect restoredPinFrame(const PinRect& stored, const PinSize& contentSize, const std::vector<PinRect>& visibleFrames,
                         int* centredSoFar = nullptr);

// The identifier a store file's name begins with; empty for other names.
QString pinFileIdentifier(const QString& name);
// The clean-up's one rule: a folder entry may be deleted only when it is the
// store's own (isStoreOwnedPinFileName), the manifest just written does not
// name it, and it is either a temporary of an interrupted write or a file of
// a pin this process has had (`claimedIdentifiers`: the identifiers of the
// pins made or brought back since the start, whose files are superseded or
// whose pin the user closed). A file no pin of this run stood for (a record
// that could not be read, a pin whose files are damaged) is never deleted.
bool pinFileMayBeDeleted(const QString& name, const QSet<QString>& referenced, const QSet<QString>& claimedIdentifiers);
// The name a file that cannot be read is kept under: one the clean-up never
// takes; `attempt` > 0 adds a number when the first is taken.
QString pinFileKeptAsideName(const QString& name, int attempt = 0);

// What the user is told, once a start, when files of pins could not be read
// and were kept aside (Chinese; the caller localises it).
inline constexpr char kDamagedPinFilesNotice[] = "部分贴图文件已损坏，已另存备查";
// ... and when pins could not be kept at the last quit.
inline constexpr char kPinsLostAtQuitNotice[] = "上次退出时有贴图未能保存";
// Places pins brought back without their records side by side, rows from
// the top left of a monitor's visible frame down, each at its natural size
// (shrunk to fit the monitor), so that every one of them shows.
class RecoveredPinShelf {
 public:
  explicit RecoveredPinShelf(const PinRect& visibleFrame);
  // The next pin's window frame.
  PinRect place(const PinSize& contentSize);

 private:
  PinRect visible_, room_;
  double x_ = 0, rowTop_ = 0, rowBottom_ = 0;
};

}  // namespace vex::pins
