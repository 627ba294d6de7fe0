#pragma once
// What the pieces of the pin-group persistence share: the folder's file
// reads and writes, a restored pin's description, and the state the writer
// thread shares with the main thread.

#include "pins/model/pin_geometry.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_group_persistence.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vex::pins {

class PinWindow;

QString environment(const char* name);
// Makes writes of the names it accepts fail, as on a full disk (tests).
std::function<bool(const QString& name)>& refusedWrites();
// Writes the bytes under a temporary name of the store's own and renames
// them into place, so a reader sees the old file or the new one.
// `errnoValue` gets why a write failed (ENOSPC for a full disk).
bool writeAtomically(const QString& folder, const QString& name, const QByteArray& bytes, QString* error,
                     int* errnoValue = nullptr);
QByteArray pngBytes(const QImage& image);
double number(const QVariantMap& map, const char* key);
// A pin's picture is bounded by the pinned-image budget, not by Qt's own limit.
QImage loadPersistedPinImage(const QString& folder, const QString& name);
// Reads a whole small file; never maps it (a file cut short by another
// process would fault on access).
std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit);
// Renames a file that cannot be read aside under a name the clean-up never
// takes, never over another file. False when it stays where it is.
bool keepFileAside(const QString& folder, const QString& name);
double primaryBackingScale();
// An editor viewport beyond any screen is no size the editor was shown at.
inline constexpr double kLargestEditorSide = 32767;
// The monitors' visible frames, the primary first.
std::vector<PinRect> monitorVisibleFrames();

// Takes group and other access away from the folder and the files in it
// (made by an earlier version that left them readable to every user).
void makePrivate(const QString& folder);
// Deletes the store's own files of the folder that the manifest just written
// does not name and that may go (see pinFileMayBeDeleted). The names deleted.
QSet<QString> deleteUnreferencedPinFiles(const QString& folder, const QSet<QString>& referenced,
                                         const QSet<QString>& claimed);

// The pixel size of a picture file that is whole; none for a file that is
// missing, cut short or damaged.
std::optional<QSize> wholePictureSize(const QString& folder, const QString& name);
// The editable source can be a whole picture and the state file is there.
bool editableFilesWhole(const QString& folder, const QString& source, const QString& state);
// Whether an editable state reads as a document the editor can open (an
// empty one does). Any thread.
bool editableStateReads(const QByteArray& state);
// A picture that cannot be read, made again from the pin's editable source
// and its state; the damaged one goes aside, never deleted. `editorWidth`
// out of range is taken from the source at the primary screen's scale.
bool remakePictureFromSource(const QString& folder, const QString& image, const QString& source,
                             const QString& state, double editorWidth, double backingScale);
// Sets a restored pin's editable source and state aside, never deleted, and
// leaves the pin a plain picture. True when a file went aside.
bool setEditableFilesAside(const QString& folder, PinWindow& pin);

// What one pin needs to come back: read from its manifest record, or from
// its files alone when the manifest could not be read.
struct PinRestoreItem {
  QString image;
  QString group;
  QSize pixelSize;
  PinRect frame;
  quint64 revision = 1;
  QString composition;
  std::optional<QByteArray> content;
  QString editableSource, editableState;  // both bare file names, or both empty
  double editorWidth = 0, editorHeight = 0;
  qint64 editableCaptureMode = -1;
  bool horizontalLongCapture = false;
  double rotation = 0;
  bool mirrored = false;
  double alpha = 1;
  double cornerRadius = 0;
};

// A dormant pin of the item, or none. `editableKept` tells whether the
// editable document named came back with it.
PinWindow* restorePin(const QString& folder, const PinRestoreItem& item, bool* editableKept = nullptr);

// What the checks after a restore found, for the main thread.
struct PinRestoreChecks {
  quint64 generation = 0;
  // One record of pins the last quit parked: the pins whose files are all
  // in the folder now, whether every pin's are (then the record may go once
  // the manifest names them) and how many pins a cut record lost.
  struct ParkedRecord {
    QString path;
    std::vector<PinGroupRecord> groups;
    std::vector<QVariantMap> records;
    bool allWritten = false;
    int cut = 0;
  };
  std::vector<ParkedRecord> parked;
  // The spools were read (the parked records above are all there are).
  bool parkedRead = false;
  // Records that are not ours at all, kept aside.
  int unreadableRecords = 0;
  // Identifiers of restored pins whose editable state does not read.
  QStringList unreadableStates;
  // Restored pins whose picture or editable source does not read through
  // (damaged inside its data, which the check at start does not see).
  struct DamagedPicture {
    QString identifier;
    QString image, source;  // the names read; the source empty for a plain picture
    bool imageWhole = true, sourceWhole = true;
  };
  std::vector<DamagedPicture> damagedPictures;
};

// A picture that the restore could not read through: what to check for one pin.
struct PinPictureToCheck {
  QString identifier;
  QString image, source;
};

// What the writer thread shares with the main thread.
struct PinGroupPersistence::Shared {
  std::mutex mutex;
  // Names whose last write failed: manifests leave them out, and every later
  // persist writes them again until a write succeeds.
  QSet<QString> failed;
  // The bytes of those of them that were made (a quit parks them).
  QHash<QString, QByteArray> unwrittenBytes;
  // Names the clean-up deleted: the next persist no longer counts them as written.
  QSet<QString> removed;
  // Names queued to the writer and not yet tried: counted as written
  // meanwhile; any other name counts only while its file is on disk.
  QSet<QString> queued;
  // The files of each record of the manifest last written, by its picture:
  // a pin stays there under them until the files that replace them are on disk.
  struct ManifestFiles {
    QString image, source, state;
  };
  QHash<QString, ManifestFiles> inManifest;
  // Identifiers of the open pins as of the last persist, and of the pins
  // whose image and manifest record reached the disk.
  QSet<QString> live;
  QSet<QString> onDisk;
  bool manifestFailed = false;
  // The user heard that pins wait for the folder; again only after a burst
  // of failed writes has ended with everything written.
  bool toldWriteFailure = false;
  bool retryScheduled = false;
  int failedTries = 0;
  bool shutDown = false;
};

}  // namespace vex::pins
