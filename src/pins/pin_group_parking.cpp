#include "pins/pin_group_files.h"

#include "pins/model/pin_manifest.h"
#include "pins/pin_quit_spool.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/base/system_log.h"
#include "platform/data/property_list.h"

#include <QFile>
#include <QFileInfo>

namespace vex::pins {

void PinGroupPersistence::shutdownPinGroups() {
  // The checks after the start end first: what they have not applied stays
  // parked for the next start, and nothing they use goes while they run.
  stopRestoreChecks();
  // An edit in place ends first, so the pin is written at its own size and place.
  for (PinWindow* pin : PinStore::shared().allPins()) {
    if (pin->isEditing()) pin->closeEditingController();
  }
  for (PinWindow* pin : PinStore::shared().allPins()) pin->syncFrameWithWindowSystem();
  persistPinGroups();
  PinStore::shared().pinGroupsShutDown = true;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->shutDown = true;
  }
  waitForPendingWrites();
  parkUnwrittenPins();
}

void PinGroupPersistence::parkUnwrittenPins() {
  if (diskUntouched() || manifestHeld_) return;
  QSet<QString> failed, onDisk;
  QHash<QString, QByteArray> bytes;
  bool manifestFailed;
  {
    std::lock_guard lock(shared_->mutex);
    failed = shared_->failed;
    onDisk = shared_->onDisk;
    bytes = shared_->unwrittenBytes;
    manifestFailed = shared_->manifestFailed;
  }
  if (failed.isEmpty() && !manifestFailed) return;
  // A quit does not wait for room: what the folder has not taken is parked
  // as it is, beside the user's data or in the cache, and the next start
  // writes it before anything else.
  ParkedPins parked;
  parked.groups = lastManifest_.groups;
  int lost = 0;
  for (PinRecord record : lastManifest_.pins) {
    // A pin whose files and record are on disk needs nothing, unless its
    // latest record did not reach the manifest.
    if (onDisk.contains(pinFileIdentifier(record.image)) && !manifestFailed) continue;
    ParkedPin pin;
    if (failed.contains(record.image)) {
      if (!bytes.contains(record.image)) {
        ++lost;
        continue;
      }
      pin.files.insert(record.image, bytes.value(record.image));
    }
    if (record.hasEditableDocument()) {
      bool whole = true;
      QMap<QString, QByteArray> editable;
      for (const QString& name : {record.editableSource, record.editableState}) {
        if (!failed.contains(name)) continue;
        if (bytes.contains(name)) {
          editable.insert(name, bytes.value(name));
        } else {
          whole = false;
        }
      }
      if (whole) {
        pin.files.insert(editable);
      } else {
        record.editableSource.clear();
        record.editableState.clear();
      }
    }
    pin.record = pinRecordDictionary(record);
    // The manifest on disk may still name the pin by the picture it came
    // back from at this start, or by one it had before an edit in place: the
    // next start then knows the record is the newer state of that pin.
    const QString identifier = pinFileIdentifier(record.image);
    QStringList names = formerNames_.value(identifier);
    names << restoredFrom_.value(identifier);
    QStringList replaces;
    for (const QString& name : names) {
      if (isBarePinFileName(name) && name != record.image && !replaces.contains(name)) replaces << name;
    }
    if (!replaces.isEmpty()) {
      pin.record.insert(QString::fromLatin1(kParkedRecordReplacesKey),
                        replaces.size() == 1 ? QVariant(replaces.first()) : QVariant(replaces));
    }
    parked.pins.push_back(std::move(pin));
  }
  if (!parked.pins.empty()) {
    QString error;
    QString path;
    for (const QString& spool : pinQuitSpoolFolders()) {
      path = writeParkedPins(spool, parked, &error);
      if (!path.isEmpty()) break;
    }
    if (path.isEmpty()) {
      lost += int(parked.pins.size());
      platform::logRaw(QStringLiteral("[Vexmora] pins could not be parked at quit: %1").arg(error).toStdString());
    } else {
      platform::logRaw(QStringLiteral("[Vexmora] %1 pins parked at quit in %2, written at the next start")
                           .arg(parked.pins.size())
                           .arg(path)
                           .toStdString());
    }
  }
  if (lost > 0 && !notePinsLostAtQuit(lost)) {
    platform::logRaw(QStringLiteral("[Vexmora] %1 pins lost at quit could not even be noted").arg(lost).toStdString());
  }
}

void PinGroupPersistence::finishParkedPins() {
  if (diskUntouched()) return;
  // Read, written and fsynced off the main thread once the groups are restored.
  parkedPinsWaiting_ = true;
  // Only the folders are listed here: a start reads no record.
  parkedRecordsPending_ = false;
  for (const QString& spool : pinQuitSpoolFolders()) parkedRecordsPending_ = parkedRecordsPending_ || !parkedPinsPaths(spool).isEmpty();
}

}  // namespace vex::pins
