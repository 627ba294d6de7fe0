#pragma once
// Pins survive a restart: the groups, every pin's frame and look, its image
// and its editable document live in the pin-group folder. A pin is shown
// first and its files are written afterwards by one serial writer, which
// takes pin files and manifests in the order they were handed over (each
// manifest after the files it names). Releasing pixels, hiding a group and
// shutting down wait for the writer; the clean-up after a manifest deletes
// only unreferenced files of the store's own names.

#include "pins/model/pin_manifest.h"

#include <QSet>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace vex::platform {
class SerialQueue;
}

namespace vex::pins {

class PinWindow;
struct PinRestoreItem;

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
  // At start, before the groups are restored and before the history finishes
  // its parked entries: the pins the last quit parked go into the folder and
  // the manifest. What cannot be written yet stays parked.
  void finishParkedPins();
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
  // Names written or queued by this process (main thread).
  QSet<QString> knownFiles_;
  // Set while a manifest stays in the folder that we must not write over
  // (another version's, or a damaged one that could not go aside).
  bool manifestHeld_ = false;
  // Identifiers of the pins made or brought back in this run (main thread):
  // only their files are ever deleted.
  QSet<QString> claimedIdentifiers_;
  // The user heard of this start's damaged pin files or manifest.
  bool toldThisStart_ = false;
  // Tells the user of the pins the last quit could not keep.
  void tellPinsLostAtLastQuit();
  // Parked records of the last quit that no longer read and could not even
  // be noted, told with the note's count.
  int lostAtLastQuit_ = 0;
  // The manifest last handed to the writer, as the pins were: what a quit parks.
  PinManifest lastManifest_;
};

// Installs the persistence in the pin store's hooks.
void installPinGroupPersistence();

}  // namespace vex::pins
