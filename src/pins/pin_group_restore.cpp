#include "pins/pin_group_files.h"

#include "app/text/recovered_work_notice_route.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_quit_spool.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/base/system_log.h"
#include "platform/data/property_list.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <cmath>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::decodePinContent;

PinWindow* restorePin(const QString& folder, const PinRestoreItem& item, bool* editableKept) {
  if (editableKept) *editableKept = false;
  const PinRect content = pinContentRectForFrame(item.frame);
  auto artifact = capture::VexmoraCaptureArtifact::initDormantWithPixelWidth(
      uint64_t(item.pixelSize.width()), uint64_t(item.pixelSize.height()), 7, -1,
      QRectF(content.x, content.y, content.width, content.height), 0);
  if (!artifact) return nullptr;
  if (!item.editableSource.isEmpty() && !item.editableState.isEmpty()) {
    const auto state = readWholeFile(folder + QLatin1Char('/') + item.editableState, kPinEditableStateMaximumBytes);
    if (state && QFileInfo::exists(folder + QLatin1Char('/') + item.editableSource)) {
      // A number out of range does not cost the pin its document: the files
      // are whole, so the document comes back with a mode and size the
      // editor can show.
      const qint64 mode = item.editableCaptureMode;
      const bool modeValid = mode >= 0 && mode < 5 && mode != 3;
      double width = item.editorWidth, height = item.editorHeight;
      if (!(width >= 1 && width <= kLargestEditorSide && height >= 1 && height <= kLargestEditorSide)) {
        const double scale = primaryBackingScale();
        width = std::clamp(item.pixelSize.width() / scale, 1.0, kLargestEditorSide);
        height = std::clamp(item.pixelSize.height() / scale, 1.0, kLargestEditorSide);
      }
      const bool kept = artifact->configureEditableSourceImage(QImage(), *state, QSizeF(width, height),
                                                               int8_t(modeValid ? mode : 0), item.horizontalLongCapture);
      if (editableKept) *editableKept = kept;
    }
  }
  std::optional<VexmoraPinContentData> pinContent;
  if (item.content) pinContent = decodePinContent(*item.content);
  PinWindow* pin = PinWindow::initWithCaptureArtifact(artifact, content, pinContent);
  if (!pin) return nullptr;
  PinWindowState& s = pin->state();
  s.pinGroupName = item.group;
  if (!item.composition.isNull()) s.compositionId = item.composition;
  s.pinGroupRevision = item.revision == 0 ? 1 : item.revision;
  s.persistedImageName = item.image;
  if (!item.editableSource.isEmpty() && (!editableKept || *editableKept)) {
    s.persistedEditableSourceName = item.editableSource;
    s.persistedEditableStateName = item.editableState;
    // The state came from that file: it is written again only when it changes.
    if (const auto& state = pin->captureArtifact()->editableState()) s.persistedEditableStateData = *state;
  }
  s.currentRotation = item.rotation;
  s.isMirrored = item.mirrored;
  pin->setPinAlpha(item.alpha);
  pin->applyPinnedFrame(item.frame);
  pin->state().targetZoomFrame = pin->frame();
  pin->updateTransform();
  pin->setCornerRadius(item.cornerRadius);
  return pin;
}

bool PinGroupPersistence::restorePersistedPinGroups() {
  // One restore a start: nothing of this run has been claimed or written before it.
  toldThisStart_ = false;
  claimedIdentifiers_.clear();
  lastManifest_ = PinManifest();
  statesToCheck_.clear();
  centredSoFar_ = 0;
  ++restoreGeneration_;
  restoreChecksRunning_ = false;
  {
    // A start writes (and tells of what it cannot write) until its own quit.
    std::lock_guard lock(shared_->mutex);
    shared_->shutDown = false;
    shared_->toldWriteFailure = false;
  }
  const bool restored = restoreGroups();
  tellPinsLostAtLastQuit(true);
  // What needs a whole read runs after the start, never before the hot keys.
  if (!diskUntouched()) startRestoreChecks(parkedPinsWaiting_);
  parkedPinsWaiting_ = false;
  return restored;
}

void PinGroupPersistence::tellPinsLostAtLastQuit(bool withNote) {
  if (diskUntouched()) return;
  // Told whatever else this start told (damaged files are another matter).
  // The note is read once a start and goes once the notice is on the
  // screen; what the checks after the start find is added to it.
  const int noted = withNote ? readPinsLostAtQuit() : 0;
  const int lost = noted + std::exchange(lostAtLastQuit_, 0);
  if (lost <= 0) return;
  platform::logRaw(QStringLiteral("[Vexmora] %1 pins could not be kept at the last quit").arg(lost).toStdString());
  const QString notice = QString::fromUtf8(kPinsLostAtQuitNotice);
  platform::logRaw(QStringLiteral("[Vexmora] %1").arg(notice).toStdString());
  auto shown = [noted] { forgetPinsLostAtQuit(noted); };
  if (app::showRecoveredWorkNotice(notice, app::RecoveredWorkPlace::Unspecified, shown)) return;
  if (PinStore::shared().hooks().showFeedback) PinStore::shared().hooks().showFeedback(notice);
  shown();
}

std::optional<PinRestoreItem> PinGroupPersistence::restoreItemOfRecord(const QString& folder, const QVariantMap& d,
                                                                      RestorePlacement& placement, int& damaged) {
  const QVariant imageValue = d.value(QStringLiteral("image"));
  // Without a name there are no files to bring back, and none is deleted for it.
  if (imageValue.typeId() != QMetaType::QString || !isBarePinFileName(imageValue.toString())) return std::nullopt;
  const QStringList& groups = placement.groups;
  const std::vector<PinRect>& monitors = placement.monitors;
  const double scale = placement.scale;
  const QString defaultGroup = QString::fromUtf8(kDefaultPinGroupName);
  PinRestoreItem item;
  item.image = imageValue.toString();
  // A group that is gone or no name at all: the default group, where the pin can be seen.
  const QVariant groupValue = d.value(QStringLiteral("group"));
  item.group = groupValue.typeId() == QMetaType::QString && groups.contains(groupValue.toString())
                   ? groupValue.toString()
                   : defaultGroup;

  const QVariant sourceValue = d.value(QStringLiteral("editableSource"));
  const QVariant stateValue = d.value(QStringLiteral("editableState"));
  if (sourceValue.typeId() == QMetaType::QString && stateValue.typeId() == QMetaType::QString &&
      isBarePinFileName(sourceValue.toString()) && isBarePinFileName(stateValue.toString())) {
    item.editableSource = sourceValue.toString();
    item.editableState = stateValue.toString();
    item.editorWidth = finitePinValue(number(d, "editorWidth"), 0);
    item.editorHeight = finitePinValue(number(d, "editorHeight"), 0);
    const QVariant modeValue = d.value(QStringLiteral("editableCaptureMode"));
    item.editableCaptureMode = platform::plistIsInteger(modeValue) ? modeValue.toLongLong() : -1;
    const auto horizontal = platform::plistNumber(d.value(QStringLiteral("horizontalLongCapture")));
    item.horizontalLongCapture = horizontal && *horizontal != 0;
  }
  // Only read through, not decoded: the pixels load when the group is shown.
  auto picture = wholePictureSize(folder, item.image);
  if (!picture) {
    // Made again from its source with its document drawn over it.
    const bool pictureThere = QFileInfo::exists(folder + QLatin1Char('/') + item.image);
    if (remakePictureOnWriter(folder, item.image, item.editableSource, item.editableState, item.editorWidth)) {
      picture = wholePictureSize(folder, item.image);
      if (pictureThere) ++damaged;
    }
  }
  if (!picture) {
    // The picture cannot be shown: nothing of the pin is deleted, what is
    // there goes aside and the user hears of it.
    bool keptAny = keepFileAside(folder, item.image);
    if (!item.editableSource.isEmpty()) {
      keptAny = keepFileAside(folder, item.editableSource) || keptAny;
      keptAny = keepFileAside(folder, item.editableState) || keptAny;
    }
    if (keptAny) ++damaged;
    return std::nullopt;
  }
  item.pixelSize = *picture;
  if (!item.editableSource.isEmpty() && !editableFilesWhole(folder, item.editableSource, item.editableState)) {
    // The picture is whole: the pin comes back as a plain picture, its
    // editable files kept aside.
    bool keptAny = keepFileAside(folder, item.editableSource);
    keptAny = keepFileAside(folder, item.editableState) || keptAny;
    if (keptAny) ++damaged;
    item.editableSource.clear();
    item.editableState.clear();
  }
  const PinRect stored{number(d, "x"), number(d, "y"), number(d, "width"), number(d, "height")};
  // Numbers out of range never put a pin where nobody sees it, and a size
  // no pin has gives the picture's own.
  item.frame = restoredPinFrame(stored, {item.pixelSize.width() / scale, item.pixelSize.height() / scale}, monitors,
                              &placement.centred);

  const QVariant contentValue = d.value(QStringLiteral("content"));
  if (contentValue.typeId() == QMetaType::QByteArray) item.content = contentValue.toByteArray();
  const QVariant composition = d.value(QStringLiteral("composition"));
  if (composition.typeId() == QMetaType::QString) item.composition = composition.toString();
  const QVariant revision = d.value(QStringLiteral("revision"));
  item.revision = platform::plistIsInteger(revision) && revision.toULongLong() != 0 ? revision.toULongLong() : 1;
  item.rotation = std::fmod(finitePinValue(number(d, "rotation"), 0), 360.0);
  item.mirrored = number(d, "mirrored") != 0;
  item.alpha = std::clamp(finitePinValue(number(d, "alpha"), 1.0), 0.1, 1.0);
  const PinRect shown = pinContentRectForFrame(item.frame);
  item.cornerRadius =
      std::clamp(finitePinValue(number(d, "cornerRadius"), 0), 0.0, std::min(shown.width, shown.height) / 2);
  return item;
}

bool PinGroupPersistence::restoreItem(const QString& folder, const PinRestoreItem& item, int& damaged) {
  bool editableKept = false;
  PinWindow* pin = restorePin(folder, item, &editableKept);
  if (!pin) return false;
  claimFilesOf(item);
  if (!item.editableSource.isEmpty() && !editableKept) {
    // The document could not be attached: its files stay, aside.
    bool keptAny = keepFileAside(folder, item.editableSource);
    keptAny = keepFileAside(folder, item.editableState) || keptAny;
    if (keptAny) ++damaged;
  }
  // Whether the state reads is learnt off the main thread, after the start.
  const auto& artifact = pin->captureArtifact();
  if (editableKept && artifact && artifact->editableState())
    statesToCheck_.push_back({pin->identifier(), *artifact->editableState()});
  return true;
}

bool PinGroupPersistence::restoreGroups() {
  PinStore& store = PinStore::shared();
  manifestHeld_ = false;
  if (diskUntouched()) {
    store.normalizePinGroups();
    return true;
  }
  const QString folder = pinGroupDirectory();
  if (folder.isEmpty()) {
    store.normalizePinGroups();
    return true;
  }
  makePrivate(folder);
  const QString manifestPath = folder + QLatin1Char('/') + QString::fromLatin1(kPinManifestFileName);
  QFileInfo manifestInfo(manifestPath);
  if (!manifestInfo.exists() && !manifestInfo.isSymLink()) {
    store.normalizePinGroups();
    return true;
  }
  // A manifest that is there but empty, unreadable or cut short is damaged,
  // not missing: its pins' files are still in the folder.
  const auto bytes = readWholeFile(manifestPath, qint64(256) << 20);
  PinManifestProblem problem = PinManifestProblem::Unreadable;
  const auto parsed = bytes && !bytes->isEmpty() ? parsePinManifest(*bytes, &problem) : std::nullopt;
  if (!parsed && problem == PinManifestProblem::OtherSchema) {
    // Another version's manifest: neither rewritten nor used for deleting.
    manifestHeld_ = true;
    return false;
  }
  if (!parsed) {
    recoverPinsOfUnreadableManifest(folder);
    return true;
  }
  if (parsed->groups) store.pinGroups = pinGroupsFromVariants(*parsed->groups);
  if (parsed->currentGroup) store.currentPinGroupName = *parsed->currentGroup;
  store.normalizePinGroups();
  store.visiblePinGroupNames.clear();
  store.layoutGroupRecords.clear();
  if (parsed->compositions) {
    for (const QVariant& entry : *parsed->compositions) {
      if (entry.typeId() == QMetaType::QVariantMap) store.layoutGroupRecords.append(entry);
    }
  }
  store.currentPinGroupHidden = true;
  store.restoringPinGroups = true;
  RestorePlacement placement{store.pinGroupNames(), monitorVisibleFrames(), primaryBackingScale(), centredSoFar_};
  int damaged = 0;
  for (const QVariant& entry : parsed->pins) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    if (const auto item = restoreItemOfRecord(folder, entry.toMap(), placement, damaged))
      restoreItem(folder, *item, damaged);
  }
  centredSoFar_ = placement.centred;
  tellDamagedFiles(damaged);
  finishRestore();
  return true;
}

void PinGroupPersistence::claimFilesOf(const PinRestoreItem& item) {
  for (const QString& name : {item.image, item.editableSource, item.editableState}) {
    const QString identifier = pinFileIdentifier(name);
    if (!identifier.isEmpty()) claimedIdentifiers_.insert(identifier);
  }
}

void PinGroupPersistence::tellDamagedFiles(int damaged) {
  if (damaged <= 0) return;
  platform::logRaw(QStringLiteral("[Vexmora] %1 pins had files that could not be read; kept aside as *.unreadable")
                       .arg(damaged)
                       .toStdString());
  if (toldThisStart_) return;
  toldThisStart_ = true;
  const QString notice = QString::fromUtf8(kDamagedPinFilesNotice);
  platform::logRaw(QStringLiteral("[Vexmora] %1").arg(notice).toStdString());
  // The pins came back from what was whole, hidden with their group.
  PinStore& store = PinStore::shared();
  if (!app::showRecoveredWorkNotice(notice, app::RecoveredWorkPlace::HiddenPinGroup) && store.hooks().showFeedback)
    store.hooks().showFeedback(notice);
}

void PinGroupPersistence::finishRestore() {
  PinStore& store = PinStore::shared();
  store.restoringPinGroups = false;
  store.syncLayoutGroups();
  persistPinGroups();
  store.applyCurrentPinGroupVisibility();
  if (store.hooks().scheduleMemoryRelief) store.hooks().scheduleMemoryRelief();
  // The restored pins' windows are made once the start has gone on to its hot keys.
  PinWindow::makeNativeWindowsOfRestoredPins();
}

bool PinGroupPersistence::releasePresentationResources(PinWindow* pin) {
  const PinWindowState& s = pin->state();
  if (s.resourcesTornDown) return false;
  const auto& artifact = pin->captureArtifact();
  const bool inMemory = !pin->image().isNull() ||
                        (artifact && (!artifact->image().isNull() || !artifact->editableSourceImage().isNull()));
  if (!inMemory) return false;
  // The files must be on disk before the pixels go.
  waitForPendingWrites();
  const QString folder = pinGroupDirectory();
  auto onDisk = [&folder](const QString& name) {
    return !folder.isEmpty() && isBarePinFileName(name) && QFileInfo::exists(folder + QLatin1Char('/') + name);
  };
  if (!onDisk(s.persistedImageName)) return false;
  if (artifact && artifact->hasEditableDocumentState() && !onDisk(s.persistedEditableSourceName)) return false;
  pin->dropImage();
  return true;
}

bool PinGroupPersistence::restorePresentationResources(PinWindow* pin) {
  const PinWindowState& s = pin->state();
  if (s.resourcesTornDown) return false;
  if (!pin->image().isNull()) return true;
  const auto& artifact = pin->captureArtifact();
  if (!artifact) return false;
  const QString folder = pinGroupDirectory();
  const QImage image = loadPersistedPinImage(folder, s.persistedImageName);
  if (image.isNull()) return false;
  QImage source;
  if (artifact->hasEditableDocumentState()) {
    source = loadPersistedPinImage(folder, s.persistedEditableSourceName);
    if (source.isNull()) return false;
  }
  if (!artifact->restoreImage(image, source)) return false;
  if (!pin->installImage(image)) return false;
  // These pixels are the files': until they change, the pin is written under them.
  loadedFiles_.insert(pin->identifier(), {pin->image().cacheKey(), artifact->editableSourceImage().cacheKey(),
                                          s.pinGroupRevision, s.persistedImageName, s.persistedEditableSourceName});
  return true;
}

}  // namespace vex::pins
