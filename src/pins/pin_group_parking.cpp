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
  lostAtLastQuit_ += takePinsLostAtQuit();
  const QString folder = pinGroupDirectory();
  if (folder.isEmpty()) return;
  for (const QString& spool : pinQuitSpoolFolders()) {
    for (const QString& path : parkedPinsPaths(spool)) {
      QFile file(path);
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      file.close();
      const auto parked = decodeParkedPins(bytes);
      if (!parked) {
        // Not ours or cut short: kept where it is under another name, told.
        keepFileAside(spool, QFileInfo(path).fileName());
        ++lostAtLastQuit_;
        continue;
      }
      // The files first, each whole or not at all; the manifest names them after.
      bool written = true;
      for (const ParkedPin& pin : parked->pins) {
        for (auto it = pin.files.begin(); it != pin.files.end() && written; ++it) {
          if (QFileInfo::exists(folder + QLatin1Char('/') + it.key())) continue;  // a name is written once
          QString error;
          written = writeAtomically(folder, it.key(), it.value(), &error);
          if (!written) platform::logRaw(QStringLiteral("[Vexmora] parked pin file not written yet: %1").arg(error).toStdString());
        }
      }
      if (!written) continue;  // still no room: the next start goes on from here
      const QString manifestPath = folder + QLatin1Char('/') + QString::fromLatin1(kPinManifestFileName);
      std::optional<QVariantMap> root;
      if (QFileInfo::exists(manifestPath)) {
        const auto manifestBytes = readWholeFile(manifestPath, qint64(256) << 20);
        PinManifestProblem problem = PinManifestProblem::Unreadable;
        if (manifestBytes && !manifestBytes->isEmpty()) parsePinManifest(*manifestBytes, &problem);
        if (problem == PinManifestProblem::OtherSchema) continue;  // another version's: left alone
        if (problem == PinManifestProblem::None) {
          root = platform::readPropertyList(*manifestBytes)->toMap();
        } else {
          // A damaged manifest: the restore brings every whole pin back from
          // its files, these among them.
          QFile::remove(path);
          continue;
        }
      }
      QString error;
      const auto manifest = platform::writeBinaryPropertyList(manifestWithParkedPins(root, *parked), &error);
      if (!manifest || !writeAtomically(folder, QString::fromLatin1(kPinManifestFileName), *manifest, &error)) {
        platform::logRaw(QStringLiteral("[Vexmora] parked pins not written yet: %1").arg(error).toStdString());
        continue;
      }
      platform::logRaw(QStringLiteral("[Vexmora] %1 pins parked at the last quit written").arg(parked->pins.size()).toStdString());
      QFile::remove(path);
    }
  }
}

}  // namespace vex::pins
