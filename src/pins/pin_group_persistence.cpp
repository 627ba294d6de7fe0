#include "pins/pin_group_persistence.h"

#include "app/text/recovered_work_notice_route.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_group_files.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "pins/pin_write_notice.h"
#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vex::pins {

using history::encodePinContent;

void PinGroupPersistence::scheduleRetry(const std::shared_ptr<Shared>& shared) {
  int delay;
  {
    std::lock_guard lock(shared->mutex);
    if (shared->retryScheduled || shared->shutDown) return;
    shared->retryScheduled = true;
    // 2 s, doubling up to 30 s while the folder keeps refusing.
    delay = std::min(2000 << std::min(shared->failedTries, 4), 30000);
    ++shared->failedTries;
  }
  platform::dispatchToMainAfter(delay, [] { PinGroupPersistence::shared().retryFailedWrites(); });
}

void PinGroupPersistence::tellWriteFailure(const std::shared_ptr<Shared>& shared, int errnoValue) {
  {
    std::lock_guard lock(shared->mutex);
    if (shared->toldWriteFailure || shared->shutDown) return;
    shared->toldWriteFailure = true;
  }
  const QString notice = QString::fromUtf8(pinWriteFailureNotice(errnoValue));
  platform::logRaw(QStringLiteral("[Vexmora] %1").arg(notice).toStdString());
  platform::dispatchToMain([notice] {
    PinStore& store = PinStore::shared();
    if (!app::showRecoveredWorkNotice(notice) && store.hooks().showFeedback) store.hooks().showFeedback(notice);
  });
}

void PinGroupPersistence::retryFailedWrites() {
  bool due;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->retryScheduled = false;
    due = !shared_->shutDown && (!shared_->failed.isEmpty() || shared_->manifestFailed);
  }
  if (due) persistPinGroups();
}

std::function<bool()> PinGroupPersistence::pinOnDisk(const QString& identifier) {
  if (diskUntouched()) return [] { return true; };
  std::weak_ptr<Shared> weak = shared_;
  return [weak, identifier] {
    const auto shared = weak.lock();
    if (!shared) return true;
    std::lock_guard lock(shared->mutex);
    return shared->onDisk.contains(identifier) || !shared->live.contains(identifier);
  };
}

void PinGroupPersistence::refuseWritesForTesting(std::function<bool(const QString& name)> refused) {
  waitForPendingWrites();
  refusedWrites() = std::move(refused);
}

PinGroupPersistence& PinGroupPersistence::shared() {
  static PinGroupPersistence persistence;
  return persistence;
}

PinGroupPersistence::PinGroupPersistence()
    : shared_(std::make_shared<Shared>()),
      writer_(std::make_unique<platform::SerialQueue>("com.vexmora.Vexmora.pin-groups")) {}

PinGroupPersistence::~PinGroupPersistence() { stopRestoreChecks(); }

bool PinGroupPersistence::diskUntouched() const {
  return !environment("VEXMORA_SELF_TEST").isEmpty() && environment("VEXMORA_PIN_GROUP_DIRECTORY").isEmpty();
}

QString PinGroupPersistence::pinGroupDirectory() const {
  QString folder = environment("VEXMORA_PIN_GROUP_DIRECTORY");
  if (folder.isEmpty()) {
    const QString data = platform::userDataFolder();
    if (data.isEmpty()) return {};
    folder = data + QStringLiteral("/PinGroups");
  }
  // Made private (0700), as the history folder is.
  if (!platform::ensureFolder(folder)) return {};
  return QDir(folder).absolutePath();
}

void PinGroupPersistence::waitForPendingWrites() { writer_->waitUntilEmpty(); }

std::shared_future<void> PinGroupPersistence::writtenSoFar() {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> future = done->get_future().share();
  if (!writer_->async([done] { done->set_value(); })) done->set_value();  // the writer has ended
  return future;
}

void PinGroupPersistence::persistPinGroups() {
  PinStore& store = PinStore::shared();
  if (store.restoringPinGroups || store.pinGroupsShutDown || diskUntouched()) return;
  if (manifestHeld_) return;  // a manifest we cannot read stays as it is, and so do the files it names
  store.normalizePinGroups();
  const QString folder = pinGroupDirectory();
  if (folder.isEmpty()) return;
  forgetLostFiles();
  QSet<QString> queued;
  {
    std::lock_guard lock(shared_->mutex);
    queued = shared_->queued;
  }
  // A file counts as written while its write is queued or it is on disk: a
  // file deleted behind our back (the folder removed) is written again from
  // the pixels in memory.
  auto known = [&queued, &folder](const QString& name) {
    return queued.contains(name) || QFileInfo::exists(folder + QLatin1Char('/') + name);
  };
  auto queueWrite = [this, &folder, &queued](const QString& name, std::function<QByteArray()> bytes) {
    knownFiles_.insert(name);
    queued.insert(name);
    auto shared = shared_;
    {
      std::lock_guard lock(shared->mutex);
      shared->queued.insert(name);
    }
    writer_->async([folder, name, bytes = std::move(bytes), shared] {
      QString error;
      // A picture encoded for a write that failed is not encoded again: the
      // retry, and a quit that parks it, take the same bytes.
      QByteArray data;
      {
        std::lock_guard lock(shared->mutex);
        data = shared->unwrittenBytes.value(name);
      }
      if (data.isNull()) data = bytes();
      int failure = 0;
      const bool written = !data.isNull() && writeAtomically(folder, name, data, &error, &failure);
      if (!written) platform::logLine(QStringLiteral("pin file write failed: %1 %2").arg(name, error).toStdString());
      {
        std::lock_guard lock(shared->mutex);
        shared->queued.remove(name);
        if (written) {
          shared->failed.remove(name);
          shared->removed.remove(name);
          shared->unwrittenBytes.remove(name);
        } else {
          shared->failed.insert(name);
          if (!data.isNull()) shared->unwrittenBytes.insert(name, data);
        }
      }
      // Tried again by itself once the folder may take it (room made, made
      // writable), as the history's entries are; the user hears of it at once.
      if (!written) {
        tellWriteFailure(shared, failure);
        scheduleRetry(shared);
      }
    });
  };

  {
    QSet<QString> live;
    for (PinWindow* pin : store.allPins()) {
      if (pin->captureArtifact() && !pin->identifier().isEmpty()) live.insert(pin->identifier());
    }
    std::lock_guard lock(shared_->mutex);
    shared_->live = std::move(live);
  }
  PinManifest manifest;
  manifest.groups = store.pinGroups;
  manifest.currentGroup = store.currentPinGroupName;
  manifest.compositions = store.layoutGroupRecords;
  QSet<QString> referenced;
  // The pictures each record's pin had in earlier manifests of this run,
  // newest first, in the records' order: where it falls back to.
  std::vector<QStringList> recordFormerPictures;
  QHash<QString, QStringList> picturesSoFar;
  for (PinWindow* pin : store.allPins()) {
    const auto& artifact = pin->captureArtifact();
    if (!artifact || pin->identifier().isEmpty()) continue;
    PinWindowState& s = pin->state();
    // Files of pins of this run: superseded ones, and all of them once the pin is closed, may go.
    claimedIdentifiers_.insert(pin->identifier());
    for (const QString& name : {s.persistedImageName, s.persistedEditableSourceName, s.persistedEditableStateName}) {
      const QString identifier = pinFileIdentifier(name);
      if (!identifier.isEmpty()) claimedIdentifiers_.insert(identifier);
    }
    const QString base = pinFileBaseName(pin->identifier(), s.pinGroupRevision);
    const QImage image = pin->image();
    const QImage source = artifact->editableSourceImage();
    const auto& state = artifact->editableState();
    const bool editableState =
        artifact->hasEditableDocumentState() && state && state->size() <= kPinEditableStateMaximumBytes;
    // Pixels read back from the pin's files and not changed since keep those
    // files: a restored pin has a new identifier, but its files stand.
    const auto loaded = loadedFiles_.constFind(pin->identifier());
    const bool imageFromFiles = !image.isNull() && loaded != loadedFiles_.constEnd() &&
                                loaded->imageKey == image.cacheKey() && loaded->revision == s.pinGroupRevision &&
                                loaded->image == s.persistedImageName;
    const bool sourceFromFiles = imageFromFiles && (!editableState || source.isNull() ||
                                                    (loaded->sourceKey == source.cacheKey() &&
                                                     loaded->source == s.persistedEditableSourceName &&
                                                     s.persistedEditableStateData == *state));
    const bool keepNames = imageFromFiles && sourceFromFiles;
    const QString imageName = image.isNull() || keepNames ? s.persistedImageName : base + QStringLiteral(".png");
    if (!isBarePinFileName(imageName)) continue;
    // An existing file is never rewritten: names change with the identifier and revision.
    if (!image.isNull() && !known(imageName)) queueWrite(imageName, [image] { return pngBytes(image); });
    if (!known(imageName)) continue;
    const QString formerIdentifier = pinFileIdentifier(s.persistedImageName);
    if (!formerIdentifier.isEmpty() && formerIdentifier != pin->identifier() &&
        !formerNames_.contains(pin->identifier())) {
      QStringList names = formerNames_.take(formerIdentifier);
      const QString restoredAs = restoredFrom_.value(formerIdentifier);
      if (!restoredAs.isEmpty()) names << restoredAs;
      names << s.persistedImageName;
      formerNames_.insert(pin->identifier(), names);
    }
    {
      // An edit in place gives the pin a new identifier: its pictures so far
      // are found by the picture it was last written as.
      QStringList pictures = picturesOfPins_.value(pin->identifier());
      if (pictures.isEmpty() && !s.persistedImageName.isEmpty()) {
        for (auto it = picturesOfPins_.cbegin(); it != picturesOfPins_.cend(); ++it) {
          if (it.value().contains(s.persistedImageName)) {
            pictures = it.value();
            break;
          }
        }
      }
      if (!s.persistedImageName.isEmpty() && !pictures.contains(s.persistedImageName))
        pictures.prepend(s.persistedImageName);
      recordFormerPictures.push_back(pictures);
      pictures.removeAll(imageName);
      pictures.prepend(imageName);
      picturesSoFar.insert(pin->identifier(), pictures.mid(0, 8));
    }
    s.persistedImageName = imageName;
    referenced.insert(imageName);

    PinRecord r;
    r.image = imageName;
    r.group = s.pinGroupName;
    r.revision = s.pinGroupRevision;
    // An in-place edit shows the pin at the document's size for a while: its
    // own frame is the one before the edit.
    const PinRect f = s.editingGeometrySnapshotActive ? s.editingGeometrySnapshotFrame
                      : s.thumbnailActive             ? s.thumbnailSnapshotFrame
                                                      : pin->frame();
    r.frame = QRectF(f.x, f.y, f.width, f.height);
    r.rotation = s.currentRotation;
    r.mirrored = s.isMirrored;
    r.alpha = s.alpha;
    r.cornerRadius = s.cornerRadius;
    r.composition = s.compositionId;
    if (const auto content = encodePinContent(pin->pinContent())) r.content = *content;

    if (editableState) {
      const bool namesKept = source.isNull() || keepNames;
      QString sourceName = namesKept ? s.persistedEditableSourceName : base + QStringLiteral(".source.png");
      QString stateName = namesKept ? s.persistedEditableStateName : base + QStringLiteral(".edit");
      if (isBarePinFileName(sourceName) && isBarePinFileName(stateName)) {
        bool sourceSaved = known(sourceName);
        if (!sourceSaved && !source.isNull()) {
          queueWrite(sourceName, [source] { return pngBytes(source); });
          sourceSaved = true;
        }
        bool stateSaved = known(stateName);
        // The state is in memory: written when it changed, or when its file is gone.
        const bool stateCurrent = s.persistedEditableStateData == *state && s.persistedEditableStateName == stateName;
        if ((!source.isNull() && !stateCurrent) || (!stateSaved && sourceSaved)) {
          const QByteArray data = *state;
          queueWrite(stateName, [data] { return data.isNull() ? QByteArray("") : data; });
          stateSaved = true;
        }
        if (sourceSaved && stateSaved) {
          s.persistedEditableSourceName = sourceName;
          s.persistedEditableStateName = stateName;
          s.persistedEditableStateData = *state;
          referenced.insert(sourceName);
          referenced.insert(stateName);
          r.editableSource = sourceName;
          r.editableState = stateName;
          r.editorWidth = artifact->editorViewportSize().width();
          r.editorHeight = artifact->editorViewportSize().height();
          r.editableCaptureMode = artifact->editableCaptureMode();
          r.horizontalLongCapture = artifact->horizontalLongCapture();
        }
      }
    }
    manifest.pins.push_back(r);
  }
  picturesOfPins_ = std::move(picturesSoFar);

  lastManifest_ = manifest;
  auto shared = shared_;
  writer_->async([folder, manifest = std::move(manifest), referenced, recordFormerPictures,
                  claimed = parkedRecordsPending_ ? QSet<QString>() : claimedIdentifiers_,
                  shared]() mutable {
    QSet<QString> failed;
    {
      std::lock_guard lock(shared->mutex);
      failed = shared->failed;
    }
    // The files a manifest names are on disk by now (they were written first):
    // a record whose image is not is left out, an editable document whose
    // source or state is not is dropped, and what such a record left behind
    // goes with the clean-up.
    auto onDisk = [&](const QString& name) {
      return !failed.contains(name) && QFileInfo::exists(folder + QLatin1Char('/') + name);
    };
    QHash<QString, Shared::ManifestFiles> inManifest;
    {
      std::lock_guard lock(shared->mutex);
      inManifest = shared->inManifest;
    }
    std::vector<PinRecord> kept;
    QHash<QString, Shared::ManifestFiles> nowInManifest;
    for (size_t i = 0; i < manifest.pins.size(); ++i) {
      PinRecord& r = manifest.pins[i];
      const bool editable = !r.editableSource.isEmpty() || !r.editableState.isEmpty();
      const bool whole = onDisk(r.image) && (!editable || (onDisk(r.editableSource) && onDisk(r.editableState)));
      // A pin whose new files did not reach the disk stays under the files it
      // has in the manifest on disk, while those are whole: they are its only copy.
      auto older = inManifest.constEnd();
      for (const QString& former : recordFormerPictures[i]) {
        const auto candidate = inManifest.constFind(former);
        if (!whole && candidate != inManifest.constEnd() && candidate->image != r.image && onDisk(candidate->image) &&
            (candidate->source.isEmpty() || (onDisk(candidate->source) && onDisk(candidate->state)))) {
          older = candidate;
          break;
        }
      }
      if (older != inManifest.constEnd()) {
        for (const QString& name : {r.image, r.editableSource, r.editableState}) referenced.remove(name);
        r.image = older->image;
        r.editableSource = older->source;
        r.editableState = older->state;
        for (const QString& name : {r.image, r.editableSource, r.editableState}) {
          if (!name.isEmpty()) referenced.insert(name);
        }
        nowInManifest.insert(older->image, *older);
        kept.push_back(r);
        continue;
      }
      if (!onDisk(r.image)) {
        referenced.remove(r.image);
        referenced.remove(r.editableSource);
        referenced.remove(r.editableState);
        continue;
      }
      if (editable && (!onDisk(r.editableSource) || !onDisk(r.editableState))) {
        referenced.remove(r.editableSource);
        referenced.remove(r.editableState);
        r.editableSource.clear();
        r.editableState.clear();
      }
      nowInManifest.insert(r.image, {r.image, r.editableSource, r.editableState});
      kept.push_back(r);
    }
    manifest.pins = std::move(kept);
    QString error;
    const auto bytes = encodePinManifest(manifest, &error);
    int failure = 0;
    if (!bytes || !writeAtomically(folder, QString::fromLatin1(kPinManifestFileName), *bytes, &error, &failure)) {
      platform::logLine(QStringLiteral("persist pin groups failed: %1").arg(error).toStdString());
      {
        std::lock_guard lock(shared->mutex);
        shared->manifestFailed = true;
      }
      // Without a pin in it the manifest holds nothing the user made.
      if (!manifest.pins.empty()) tellWriteFailure(shared, failure);
      scheduleRetry(shared);
      return;
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->manifestFailed = false;
      shared->inManifest = std::move(nowInManifest);
      for (const PinRecord& r : manifest.pins) shared->onDisk.insert(r.image.section(QLatin1Char('.'), 0, 0));
      if (shared->failed.isEmpty()) {
        shared->failedTries = 0;
        shared->toldWriteFailure = false;
      }
    }
    const QSet<QString> removed = deleteUnreferencedPinFiles(folder, referenced, claimed);
    std::lock_guard lock(shared->mutex);
    shared->removed.unite(removed);
  });
}

void PinGroupPersistence::forgetLostFiles() {
  QSet<QString> lost;
  {
    std::lock_guard lock(shared_->mutex);
    lost = shared_->failed;
    lost.unite(shared_->removed);
    shared_->removed.clear();
  }
  if (lost.isEmpty()) return;
  for (const QString& name : lost) knownFiles_.remove(name);
  // A state file that is gone is written again, even when its data did not
  // change (an empty state compares equal to no data at all).
  for (PinWindow* pin : PinStore::shared().allPins()) {
    PinWindowState& s = pin->state();
    if (!lost.contains(s.persistedEditableStateName)) continue;
    s.persistedEditableStateData = QByteArray();
    s.persistedEditableStateName.clear();
  }
}

void installPinGroupPersistence() {
  PinStoreHooks& hooks = PinStore::shared().hooks();
  hooks.persistPinGroups = [] { PinGroupPersistence::shared().persistPinGroups(); };
  hooks.releasePresentationResources = [](PinWindow* pin) {
    return PinGroupPersistence::shared().releasePresentationResources(pin);
  };
  hooks.restorePresentationResources = [](PinWindow* pin) {
    return PinGroupPersistence::shared().restorePresentationResources(pin);
  };
}

}  // namespace vex::pins
