#pragma once
// Pins survive a restart: the groups, every pin's frame and look, its image
// and its editable document live in the pin-group folder. A pin is shown
// first and its files are written afterwards by one serial writer, which
// takes pin files and manifests in the order they were handed over (each
// manifest after the files it names). Releasing pixels, hiding a group and
// shutting down wait for the writer; the clean-up after a manifest deletes
// only unreferenced files of the store's own names.

#include "pins/model/pin_manifest.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <future>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vex::platform {
class SerialQueue;
}

namespace vex::pins {

class PinWindow;
struct PinRestoreItem;
struct PinRestoreChecks;

class PinGroupPersistence {
 public:
  static PinGroupPersistence& shared();
  PinGroupPersistence();
  ~PinGroupPersistence();

  // VEXMORA_PIN_GROUP_DIRECTORY when set, else <data folder>/PinGroups;
  // created on use; empty when it cannot be.
  QString pinGroupDirectory() const;
  // A self-test without its own folder keeps the disk untouched.
  bool diskUntouched() const;

  void persistPinGroups();
  // Reads the manifest at launch: pins come back hidden and without pixels.
  // False only for a manifest that is not one (wrong root or schema).
  bool restorePersistedPinGroups();
  // The last write, then no more; what the folder did not take (a full or
  // read-only disk) is parked for the next start.
  void shutdownPinGroups();
  // At start, before the groups are restored: takes the count of pins the
  // last quit lost. The pins it parked go into the folder after the restore,
  // off the main thread, and come back when written; what cannot be written
  // yet stays parked.
  void finishParkedPins();
  // True while the checks a restore leaves for after the start run (the
  // parked pins written, each editable state read through); a start never
  // waits for them, and what they find is restored on the main thread.
  bool restoreChecksRunning() const { return restoreChecksRunning_; }
  bool releasePresentationResources(PinWindow* pin);
  bool restorePresentationResources(PinWindow* pin);
  void waitForPendingWrites();
  // Ready once every write queued so far (pin files, then their manifest) has
  // run; never waits itself.
  std::shared_future<void> writtenSoFar();
  // Any thread: true once the pin `identifier`'s image file and its record in
  // the manifest are on disk, or once no open pin has that identifier any
  // more (nothing will be written for it). A history entry of a new pin is
  // written only then.
  std::function<bool()> pinOnDisk(const QString& identifier);
  // Writes again what failed to reach the disk (a full or read-only folder);
  // a failed write brings this about by itself after a while.
  void retryFailedWrites();
  // Makes every write of a pin file whose name `refused` accepts fail as on a
  // full disk (after its temporary file was created); empty restores writing.
  void refuseWritesForTesting(std::function<bool(const QString& name)> refused);

 private:
  bool restoreGroups();
  void parkUnwrittenPins();
  // The end of every restore: the pins are in, the groups written.
  void finishRestore();
  // A manifest that cannot be read goes aside under a name of its own and
  // every pin whose files are whole comes back into the default group.
  // Answers how many came back.
  int recoverPinsOfUnreadableManifest(const QString& folder);

  // Where the restored pins go: groups, monitors, and how many pins without
  // a usable place went to a monitor's middle so far (each further one is
  // offset, so that none hides another).
  struct RestorePlacement {
    QStringList groups;
    std::vector<PinRect> monitors;
    double scale = 1;
    int centred = 0;
  };
  // The pin a manifest record describes, its files checked (cheaply: the
  // first and last bytes of each picture) and mended or set aside; none when
  // it cannot come back. `damaged` counts pins whose files went aside.
  std::optional<PinRestoreItem> restoreItemOfRecord(const QString& folder, const QVariantMap& record,
                                                    RestorePlacement& placement, int& damaged);
  // Makes the dormant pin; its editable state is read through later.
  bool restoreItem(const QString& folder, const PinRestoreItem& item, int& damaged);
  void startRestoreChecks(bool parkedPins);
  void finishRestoreChecks(const PinRestoreChecks& found);
  // Pictures that do not read through are made again from a whole source,
  // else set aside with the pin's other files; `damaged` counts the pins
  // told of. Answers the pins made again under another identifier.
  QHash<QString, QString> mendDamagedPictures(const PinRestoreChecks& found, const QString& folder, int& damaged,
                                              bool& changed);

  // remakePictureFromSource on the writer, between its manifests, so that
  // no clean-up takes the temporary file of the picture made again.
  bool remakePictureOnWriter(const QString& folder, const QString& image, const QString& source,
                             const QString& state, double editorWidth);

  // The pins whose files `item` names are this run's: the clean-up may take
  // their files once superseded or closed.
  void claimFilesOf(const PinRestoreItem& item);
  // Tells the user, once a start, that files of `damaged` pins went aside.
  void tellDamagedFiles(int damaged);

  // Drops the names whose write failed or whose file the clean-up deleted
  // from the written ones, so that this persist writes them again.
  void forgetLostFiles();

  struct Shared;
  // From any thread, after a failed write: a retry on the main thread later.
  static void scheduleRetry(const std::shared_ptr<Shared>& shared);
  // From any thread, after a failed write: the user hears that pins wait for
  // the folder, once until everything is written again.
  static void tellWriteFailure(const std::shared_ptr<Shared>& shared, int errnoValue);
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<platform::SerialQueue> writer_;
  // The checks after a restore: told to stop and joined at shutdown, so a
  // quit never tears down what they use.
  std::thread checksThread_;
  std::shared_ptr<std::atomic<bool>> checksStop_ = std::make_shared<std::atomic<bool>>(false);
  void stopRestoreChecks();
  // Names written or queued by this process (main thread).
  QSet<QString> knownFiles_;
  // The pictures a pin's pixels were read from when it was shown, by its
  // identifier: while the pixels in memory are still those (same image,
  // same revision, same document), the pin keeps its files and a show
  // writes nothing but the manifest.
  struct LoadedFiles {
    qint64 imageKey = 0, sourceKey = 0;
    quint64 revision = 0;
    QString image, source;
  };
  QHash<QString, LoadedFiles> loadedFiles_;
  // The pictures each open pin (by identifier) was handed to the writer as,
  // newest first: a pin whose new files did not reach the disk stays in the
  // manifest under the newest of them the manifest on disk names.
  QHash<QString, QStringList> picturesOfPins_;
  // Set while a manifest stays in the folder that we must not write over
  // (another version's, or a damaged one that could not go aside).
  bool manifestHeld_ = false;
  // Identifiers of the pins made or brought back in this run (main thread):
  // only their files are ever deleted.
  QSet<QString> claimedIdentifiers_;
  // The user heard of this start's damaged pin files or manifest.
  bool toldThisStart_ = false;
  // Tells the user of the pins the last quit could not keep: with the note
  // (once a start), or only what this start found since.
  void tellPinsLostAtLastQuit(bool withNote);
  // Pins of the last quit found lost in this start (parked records cut or
  // unreadable), told with the note's count.
  int lostAtLastQuit_ = 0;
  // The editable states restored, by pin identifier, for the checks to read through.
  std::vector<std::pair<QString, QByteArray>> statesToCheck_;
  // The picture each restored pin came back from, by the pin's identifier:
  // a parked record of the pin names it, so a later start knows which of
  // its pins the record is newer than. The pins whose pictures were read
  // through already.
  QHash<QString, QString> restoredFrom_;
  QSet<QString> picturesChecked_;
  // The pictures a pin was written as under its earlier identifiers (an edit
  // in place makes a new capture with a new one), by its identifier now: a
  // manifest on disk may still name the pin by any of them.
  QHash<QString, QStringList> formerNames_;
  bool parkedPinsWaiting_ = false;
  // Records of parked pins wait in a spool: the files they name may be
  // ones no manifest names yet, so no clean-up takes a claimed pin's files
  // until every record is in.
  bool parkedRecordsPending_ = false;
  bool restoreChecksRunning_ = false;
  // Moves on with every restore: checks of an earlier one are dropped.
  quint64 restoreGeneration_ = 0;
  int centredSoFar_ = 0;
  // The manifest last handed to the writer, as the pins were: what a quit parks.
  PinManifest lastManifest_;
};

// Installs the persistence in the pin store's hooks.
void installPinGroupPersistence();

}  // namespace vex::pins
