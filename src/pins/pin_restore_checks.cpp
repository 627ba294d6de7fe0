#include "pins/pin_group_files.h"

#include "pins/model/pin_manifest.h"
#include "pins/pin_quit_spool.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/base/main_queue.h"
#include "platform/base/png_wholeness.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/base/thread_priority.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vex::pins {

namespace {

// A test holds the checks here until it opens the writing end of this FIFO,
// once it has seen the start answer (once a process).
void waitAtTestGate() {
  static std::atomic<bool> passed{false};
  const QByteArray gate = qgetenv("VEXMORA_TEST_PIN_CHECK_GATE");
  if (gate.isEmpty() || passed.exchange(true)) return;
  const int fd = ::open(gate.constData(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

// One record of parked pins: every pin's files written into the folder,
// each whole or not at all (a name is written once).
void writeParkedRecord(const QString& folder, const QString& spool, const QString& path, PinRestoreChecks& found) {
  QFile file(path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  file.close();
  const auto parked = decodeParkedPins(bytes);
  if (!parked) {
    // Not ours, or not even its head reads: kept where it is under another name, told.
    keepFileAside(spool, QFileInfo(path).fileName());
    ++found.unreadableRecords;
    return;
  }
  PinRestoreChecks::ParkedRecord record;
  record.path = path;
  record.groups = parked->groups;
  record.cut = std::max(parked->expected - int(parked->pins.size()), 0);
  record.allWritten = true;
  for (const ParkedPin& pin : parked->pins) {
    bool written = true;
    for (auto it = pin.files.begin(); it != pin.files.end() && written; ++it) {
      if (QFileInfo::exists(folder + QLatin1Char('/') + it.key())) continue;
      QString error;
      written = writeAtomically(folder, it.key(), it.value(), &error);
      if (!written) platform::logRaw(QStringLiteral("[Vexmora] parked pin file not written yet: %1").arg(error).toStdString());
    }
    if (written) {
      record.records.push_back(pin.record);
    } else {
      record.allWritten = false;  // still no room: the next start goes on from here
    }
  }
  found.parked.push_back(std::move(record));
}

// The open pin a parked record stands for: the same picture, another
// revision of it, or the picture the pin had come back from in the run
// that parked it (the record names it; the pin was written anew since).
PinWindow* olderPinOfRecord(const QVariantMap& record, const QHash<QString, QString>& restoredFrom) {
  const QString image = record.value(QStringLiteral("image")).toString();
  const QString identifier = pinFileIdentifier(image);
  // One name, or several where the pin was edited in place more than once.
  const QStringList replaces = record.value(QString::fromLatin1(kParkedRecordReplacesKey)).toStringList();
  for (PinWindow* pin : PinStore::shared().allPins()) {
    const QString current = pin->state().persistedImageName;
    for (const QString& name : {current, restoredFrom.value(pin->identifier(), current)}) {
      if (name.isEmpty()) continue;
      if (name == image || replaces.contains(name) || (!identifier.isEmpty() && pinFileIdentifier(name) == identifier))
        return pin;
    }
  }
  return nullptr;
}

// A restored pin's picture, and its editable source, read through: the check
// at start sees only their first and last bytes. A file that is gone is no
// damage of its own (a clean-up took it once the pin was written anew).
// A read that `stop` ended finds nothing: the caller hands over no findings then.
void checkPicture(const QString& folder, const PinPictureToCheck& picture, PinRestoreChecks& found,
                  const std::atomic<bool>& stop) {
  auto readsWhole = [&folder, &stop](const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    return platform::pngFileReadsWhole(QFile::encodeName(path).toStdString(), &stop).has_value() ||
           !QFileInfo::exists(path);
  };
  PinRestoreChecks::DamagedPicture checked{picture.identifier, picture.image, picture.source};
  checked.imageWhole = readsWhole(picture.image);
  checked.sourceWhole = picture.source.isEmpty() || readsWhole(picture.source);
  if (!checked.imageWhole || !checked.sourceWhole) found.damagedPictures.push_back(checked);
}

}  // namespace

void PinGroupPersistence::startRestoreChecks(bool parkedPins) {
  const QString folder = pinGroupDirectory();
  if (folder.isEmpty()) return;
  // Every pin restored dormant so far whose files were not read through yet.
  std::vector<PinPictureToCheck> pictures;
  for (PinWindow* pin : PinStore::shared().allPins()) {
    const PinWindowState& s = pin->state();
    const auto& artifact = pin->captureArtifact();
    if (!artifact || !pin->image().isNull() || !isBarePinFileName(s.persistedImageName) ||
        picturesChecked_.contains(pin->identifier()))
      continue;
    picturesChecked_.insert(pin->identifier());
    if (!restoredFrom_.contains(pin->identifier())) restoredFrom_.insert(pin->identifier(), s.persistedImageName);
    const bool editable = artifact->hasEditableDocumentState() && isBarePinFileName(s.persistedEditableSourceName);
    pictures.push_back({pin->identifier(), s.persistedImageName, editable ? s.persistedEditableSourceName : QString()});
  }
  if (!parkedPins && statesToCheck_.empty() && pictures.empty()) return;
  restoreChecksRunning_ = true;
  const QStringList spools = parkedPins ? pinQuitSpoolFolders() : QStringList();
  platform::SerialQueue* writer = writer_.get();
  // One run at a time: a later one (the states of parked pins just made)
  // starts once the earlier one, which handed over its findings, has ended.
  if (checksThread_.joinable()) checksThread_.join();
  checksStop_->store(false);
  checksThread_ = std::thread([folder, spools, writer, stop = checksStop_, states = std::move(statesToCheck_),
                               pictures = std::move(pictures), generation = restoreGeneration_] {
    PinRestoreChecks found;
    found.generation = generation;
    waitAtTestGate();
    // On the writer, between its manifests: a clean-up never meets a
    // temporary of these writes. A quit meanwhile leaves the records parked.
    if (!spools.isEmpty() && !stop->load()) {
      found.parkedRead = true;
      writer->sync([&] {
        for (const QString& spool : spools) {
          for (const QString& path : parkedPinsPaths(spool)) {
            if (!stop->load()) writeParkedRecord(folder, spool, path, found);
          }
        }
      });
    }
    // The rest gives way to what the user does meanwhile.
    platform::lowerThisThreadPriority();
    for (const auto& [identifier, state] : states) {
      if (stop->load()) return;
      if (!editableStateReads(state)) found.unreadableStates << identifier;
    }
    for (const PinPictureToCheck& picture : pictures) {
      if (stop->load()) return;
      checkPicture(folder, picture, found, *stop);
    }
    if (!stop->load())
      platform::dispatchToMain([found] { PinGroupPersistence::shared().finishRestoreChecks(found); });
  });
  statesToCheck_.clear();
}

void PinGroupPersistence::stopRestoreChecks() {
  checksStop_->store(true);
  // Checks held at a test's gate are let through, to stop.
  const QByteArray gate = qgetenv("VEXMORA_TEST_PIN_CHECK_GATE");
  if (!gate.isEmpty() && checksThread_.joinable()) {
    const int fd = ::open(gate.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  if (checksThread_.joinable() && checksThread_.get_id() != std::this_thread::get_id()) checksThread_.join();
}

void PinGroupPersistence::finishRestoreChecks(const PinRestoreChecks& found) {
  if (found.generation != restoreGeneration_) return;
  restoreChecksRunning_ = false;
  PinStore& store = PinStore::shared();
  const QString folder = pinGroupDirectory();
  // A quit meanwhile: what was parked stays parked for the next start.
  if (store.pinGroupsShutDown || folder.isEmpty()) return;
  int damaged = 0;
  bool changed = false;
  const QHash<QString, QString> remadeAs = mendDamagedPictures(found, folder, damaged, changed);

  // A state that does not read: the pin stays as its picture, the editable
  // files go aside and the user hears of it.
  for (const QString& unreadable : found.unreadableStates) {
    const QString identifier = remadeAs.value(unreadable, unreadable);
    for (PinWindow* pin : store.allPins()) {
      const auto& artifact = pin->captureArtifact();
      if (pin->identifier() != identifier || !artifact || !artifact->hasEditableDocumentState()) continue;
      if (setEditableFilesAside(folder, *pin)) ++damaged;
      changed = true;
    }
  }

  // The parked pins whose files are in the folder come back, dormant, with
  // their groups. A record is newer than the manifest: a pin the manifest
  // already names (by its picture, one of its revisions, or the picture it
  // was restored from in the run that parked it) takes the record's state
  // and is not made twice.
  QStringList finished;
  int parkedBack = 0, cut = 0;
  if (!manifestHeld_ && !found.parked.empty()) {
    for (const auto& record : found.parked) {
      for (const PinGroupRecord& group : record.groups) {
        if (!isValidPinGroupName(group.name) || store.pinGroupNames().contains(group.name)) continue;
        store.pinGroups.push_back(group);
        store.normalizePinGroups();
      }
    }
    store.restoringPinGroups = true;
    RestorePlacement placement{store.pinGroupNames(), monitorVisibleFrames(), primaryBackingScale(), centredSoFar_};
    for (const auto& record : found.parked) {
      for (const QVariantMap& pinRecord : record.records) {
        const QString image = pinRecord.value(QStringLiteral("image")).toString();
        {
          // On disk now: no longer a write that failed in this process.
          std::lock_guard lock(shared_->mutex);
          for (const char* key : {"image", "editableSource", "editableState"}) {
            const QString name = pinRecord.value(QLatin1String(key)).toString();
            shared_->failed.remove(name);
            shared_->unwrittenBytes.remove(name);
          }
        }
        PinWindow* older = olderPinOfRecord(pinRecord, restoredFrom_);
        // A pin the user has had on the screen since the start (and may have
        // moved, zoomed or edited) is newer than the record: it stays as the
        // user has it.
        if (older && (!older->image().isNull() || older->isEditing() || loadedFiles_.contains(older->identifier())))
          continue;
        const auto item = restoreItemOfRecord(folder, pinRecord, placement, damaged);
        if (!item) continue;  // what is there of the older pin stays
        const bool hidden = older && store.hiddenPins.contains(older);
        const std::vector<PinWindow*> before = store.allPins();
        if (!restoreItem(folder, *item, damaged)) continue;
        ++parkedBack;
        if (!older) continue;
        // The newer pin stands in for the older one; made first, so that a
        // layout group of the two is never left with one member meanwhile.
        const std::vector<PinWindow*> after = store.allPins();
        if (hidden && after.size() > before.size()) store.hiddenPins.insert(after.back());
        older->closePin();
      }
      if (record.allWritten) {
        finished << record.path;
        cut += record.cut;
      }
    }
    centredSoFar_ = placement.centred;
    store.restoringPinGroups = false;
    store.syncLayoutGroups();
    changed = true;
  }
  // A record not yet written whole stays, and with it what it names.
  if (found.parkedRead && !manifestHeld_) parkedRecordsPending_ = finished.size() < qsizetype(found.parked.size());
  if (parkedBack > 0)
    platform::logRaw(QStringLiteral("[Vexmora] %1 pins parked at the last quit written").arg(parkedBack).toStdString());
  tellDamagedFiles(damaged);
  lostAtLastQuit_ += found.unreadableRecords + cut;
  tellPinsLostAtLastQuit(false);
  if (!changed) return;
  persistPinGroups();
  store.applyCurrentPinGroupVisibility();
  // A record goes once the manifest that names its pins is on disk.
  if (!finished.isEmpty()) {
    writer_->async([shared = shared_, finished] {
      {
        std::lock_guard lock(shared->mutex);
        if (shared->manifestFailed) return;
      }
      for (const QString& path : finished) QFile::remove(path);
    });
  }
  // The states of the parked pins just made are read through in turn.
  if (!statesToCheck_.empty()) startRestoreChecks(false);
}

}  // namespace vex::pins
