#include "pins/pin_group_files.h"

#include "annotation/model/editable_state.h"
#include "app/text/recovered_work_notice_route.h"
#include "history/history_entry_repair.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/base/png_wholeness.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/data/property_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace vex::pins {

// The pixel size of a picture file that can be whole, from its first and
// last bytes (the history's check): a restore reads no picture through, so
// a start never waits for the size of the pin folder.
std::optional<QSize> wholePictureSize(const QString& folder, const QString& name) {
  if (!isBarePinFileName(name)) return std::nullopt;
  const auto whole = platform::pngFileLooksWhole(QFile::encodeName(folder + QLatin1Char('/') + name).toStdString());
  if (!whole || whole->width > uint32_t(std::numeric_limits<int>::max()) ||
      whole->height > uint32_t(std::numeric_limits<int>::max()))
    return std::nullopt;
  return QSize(int(whole->width), int(whole->height));
}

// The editable source can be a whole picture and the state file is there
// within its bound (whether it reads is checked after the start).
bool editableFilesWhole(const QString& folder, const QString& source, const QString& state) {
  if (!wholePictureSize(folder, source) || !isBarePinFileName(state)) return false;
  const QFileInfo info(folder + QLatin1Char('/') + state);
  return info.isFile() && !info.isSymLink() && info.size() <= kPinEditableStateMaximumBytes;
}

bool editableStateReads(const QByteArray& state) {
  annotation::AnnotationModel model;
  annotation::WatermarkSettingsState watermark;
  annotation::EditableCapture capture;
  std::optional<annotation::RestoredCapture> toApply;
  return annotation::restoreEditableState(state, model, watermark, capture, toApply);
}

namespace {

// The pin's picture made again from its editable source, with the document's
// annotations and watermark drawn over it by the renderer that rebuilds a
// history entry's picture; that renderer reads the state as the history
// keeps it, with the editor's width beside it. The plain source where the
// state is missing or cannot be read. What the capture added around the
// source or cut away from it is not made again: a device frame is not drawn
// and the selection's shape (freehand, pen or polygon path, rounded corners)
// is not cut out, so such a pin comes back as the whole rectangle of its
// source with its annotations.
QImage renderPinPictureFromSource(const QImage& source, const std::optional<QByteArray>& state, double editorWidth) {
  std::optional<QByteArray> edit;
  if (state && editorWidth >= 1 && std::isfinite(editorWidth)) {
    edit = platform::writeBinaryPropertyList(
        QVariantMap{{QStringLiteral("viewportWidth"), editorWidth}, {QStringLiteral("state"), *state}});
  }
  return history::renderHistoryPictureFromSource(source, edit);
}

}  // namespace

// A picture that cannot be read, made again from the pin's editable source
// and its state; the damaged one goes aside, never deleted. `editorWidth`
// out of range is taken from the source at the primary screen's scale.
bool remakePictureFromSource(const QString& folder, const QString& image, const QString& source,
                             const QString& state, double editorWidth, double backingScale) {
  if (!isBarePinFileName(source) || !wholePictureSize(folder, source)) return false;
  const QImage sourceImage = loadPersistedPinImage(folder, source);
  if (sourceImage.isNull()) return false;
  std::optional<QByteArray> stateBytes;
  if (isBarePinFileName(state))
    stateBytes = readWholeFile(folder + QLatin1Char('/') + state, kPinEditableStateMaximumBytes);
  if (!(editorWidth >= 1 && editorWidth <= kLargestEditorSide))
    editorWidth = std::clamp(sourceImage.width() / backingScale, 1.0, kLargestEditorSide);
  const QImage picture = renderPinPictureFromSource(sourceImage, stateBytes, editorWidth);
  if (picture.isNull()) return false;
  const QByteArray bytes = pngBytes(picture);
  if (bytes.isEmpty()) return false;
  if (QFileInfo::exists(folder + QLatin1Char('/') + image) && !keepFileAside(folder, image)) return false;
  return writeAtomically(folder, image, bytes, nullptr);
}

bool PinGroupPersistence::remakePictureOnWriter(const QString& folder, const QString& image, const QString& source,
                                                const QString& state, double editorWidth) {
  const double scale = primaryBackingScale();
  bool remade = false;
  writer_->sync([&] { remade = remakePictureFromSource(folder, image, source, state, editorWidth, scale); });
  return remade;
}

bool setEditableFilesAside(const QString& folder, PinWindow& pin) {
  PinWindowState& s = pin.state();
  bool keptAny = keepFileAside(folder, s.persistedEditableSourceName);
  keptAny = keepFileAside(folder, s.persistedEditableStateName) || keptAny;
  if (const auto& artifact = pin.captureArtifact()) artifact->dropEditableDocument();
  s.persistedEditableSourceName.clear();
  s.persistedEditableStateName.clear();
  s.persistedEditableStateData = QByteArray();
  return keptAny;
}

QHash<QString, QString> PinGroupPersistence::mendDamagedPictures(const PinRestoreChecks& found, const QString& folder,
                                                                int& damaged, bool& changed) {
  PinStore& store = PinStore::shared();
  QHash<QString, QString> remadeAs;
  for (const PinRestoreChecks::DamagedPicture& d : found.damagedPictures) {
    PinWindow* pin = nullptr;
    for (PinWindow* open : store.allPins()) {
      if (open->identifier() == d.identifier) pin = open;
    }
    // Gone, written anew meanwhile, or shown: its picture read after all.
    if (!pin || pin->isClosed() || !pin->image().isNull() || pin->state().persistedImageName != d.image) continue;
    const auto& artifact = pin->captureArtifact();
    if (!artifact) continue;
    PinWindowState& s = pin->state();
    const bool editable = artifact->hasEditableDocumentState() && !d.source.isEmpty() &&
                          s.persistedEditableSourceName == d.source;
    changed = true;
    if (d.imageWhole) {
      // Only the source is damaged: the pin stays as its picture, the
      // editable files go aside.
      if (!editable) continue;
      if (setEditableFilesAside(folder, *pin)) ++damaged;
      continue;
    }
    ++damaged;
    const bool remade = editable && d.sourceWhole &&
                        remakePictureOnWriter(folder, d.image, d.source, s.persistedEditableStateName,
                                                artifact->editorViewportSize().width());
    const auto size = remade ? wholePictureSize(folder, d.image) : std::nullopt;
    if (!size) {
      // Nothing to show it from: its files go aside, never deleted, and
      // the pin with them.
      keepFileAside(folder, d.image);
      if (editable) {
        keepFileAside(folder, s.persistedEditableSourceName);
        keepFileAside(folder, s.persistedEditableStateName);
      }
      store.restoringPinGroups = true;
      pin->closePin();
      store.restoringPinGroups = false;
      continue;
    }
    const auto& metadata = artifact->captureMetadata();
    if (*size == QSize(metadata.pixelWidth, metadata.pixelHeight)) continue;
    // The picture made again has another size (what the capture drew around
    // its source is not made again): the pin comes back around it, where it was.
    PinRestoreItem item;
    item.image = d.image;
    item.group = s.pinGroupName;
    item.pixelSize = *size;
    item.frame = pin->frame();
    item.revision = s.pinGroupRevision;
    item.composition = s.compositionId;
    if (const auto content = history::encodePinContent(pin->pinContent())) item.content = *content;
    item.editableSource = s.persistedEditableSourceName;
    item.editableState = s.persistedEditableStateName;
    item.editorWidth = artifact->editorViewportSize().width();
    item.editorHeight = artifact->editorViewportSize().height();
    item.editableCaptureMode = artifact->editableCaptureMode();
    item.horizontalLongCapture = artifact->horizontalLongCapture();
    item.rotation = s.currentRotation;
    item.mirrored = s.isMirrored;
    item.alpha = s.alpha;
    item.cornerRadius = s.cornerRadius;
    const bool hidden = store.hiddenPins.contains(pin);
    store.restoringPinGroups = true;
    const size_t before = store.allPins().size();
    int alsoDamaged = 0;  // told already
    if (restoreItem(folder, item, alsoDamaged) && store.allPins().size() > before) {
      PinWindow* remadePin = store.allPins().back();
      remadeAs.insert(d.identifier, remadePin->identifier());
      if (hidden) store.hiddenPins.insert(remadePin);
    }
    pin->closePin();
    store.restoringPinGroups = false;
  }
  return remadeAs;
}

namespace {

// Renames the manifest aside under a name of its own, never over another
// file. The new name; empty when the file has gone; none when it stays.
std::optional<QString> keepManifestAside(const QString& folder) {
  const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + QString::fromLatin1(kPinManifestFileName));
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = unreadablePinManifestName(stamp, attempt);
    const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + name);
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0) continue;
    if (::rename(from.constData(), to.constData()) == 0) return name;
    if (errno == ENOENT) return QString();
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int PinGroupPersistence::recoverPinsOfUnreadableManifest(const QString& folder) {
  PinStore& store = PinStore::shared();
  const auto kept = keepManifestAside(folder);
  if (!kept) {
    // It cannot go aside: then nothing is written over it and nothing deleted for it.
    manifestHeld_ = true;
    platform::logRaw("[Vexmora] pin manifest unreadable and could not be kept aside; pins are not saved this time");
  }
  store.normalizePinGroups();
  store.visiblePinGroupNames.clear();
  store.layoutGroupRecords.clear();
  store.currentPinGroupHidden = true;
  store.restoringPinGroups = true;

  const QDir dir(folder);
  // Oldest first, as they were pinned.
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
  std::vector<PinFileSet> sets = pinFileSetsInFolder(names);
  std::stable_sort(sets.begin(), sets.end(), [&names](const PinFileSet& a, const PinFileSet& b) {
    return names.indexOf(a.image) < names.indexOf(b.image);
  });
  const std::vector<PinRect> monitors = monitorVisibleFrames();
  const double scale = primaryBackingScale();
  std::optional<RecoveredPinShelf> shelf;
  if (!monitors.empty()) shelf.emplace(monitors.front());
  int recovered = 0;
  for (const PinFileSet& set : sets) {
    // A picture that cannot be whole is made again from the pin's source
    // and document; without them the pin could never be shown.
    auto picture = wholePictureSize(folder, set.image);
    if (!picture && remakePictureOnWriter(folder, set.image, set.editableSource, set.editableState, 0))
      picture = wholePictureSize(folder, set.image);
    if (!picture) {
      // It cannot come back, and it is not deleted either: its files go
      // aside under names the clean-up never takes.
      for (const QString& name : {set.image, set.editableSource, set.editableState}) keepFileAside(folder, name);
      continue;
    }
    PinRestoreItem item;
    item.image = set.image;
    item.group = QString::fromUtf8(kDefaultPinGroupName);
    item.pixelSize = *picture;
    item.revision = set.revision;
    const PinSize natural{picture->width() / scale, picture->height() / scale};
    item.frame = shelf ? shelf->place(natural) : pinFrameForContentRect({0, 0, natural.width, natural.height});
    if (!set.editableSource.isEmpty()) {
      if (editableFilesWhole(folder, set.editableSource, set.editableState)) {
        item.editableSource = set.editableSource;
        item.editableState = set.editableState;
      } else {
        // The pin comes back as its picture; the editable files stay, aside.
        keepFileAside(folder, set.editableSource);
        keepFileAside(folder, set.editableState);
      }
    }
    int alsoDamaged = 0;  // told with the manifest
    if (restoreItem(folder, item, alsoDamaged)) ++recovered;
  }
  finishRestore();
  platform::logRaw(QStringLiteral("[Vexmora] pin manifest unreadable, kept as %1; %2 of %3 pins recovered")
                       .arg(kept && !kept->isEmpty() ? *kept : QStringLiteral("(in place)"))
                       .arg(recovered)
                       .arg(sets.size())
                       .toStdString());
  // Told once: the next start finds the manifest this start wrote.
  const QString notice = QString::fromUtf8(kUnreadablePinManifestNotice);
  platform::logRaw(QStringLiteral("[Vexmora] %1").arg(notice).toStdString());
  // Until read: the pins came back hidden, and the notice says how to show them.
  if (!app::showRecoveredWorkNotice(notice, app::RecoveredWorkPlace::HiddenPinGroup) && store.hooks().showFeedback)
    store.hooks().showFeedback(notice);
  toldThisStart_ = true;
  return recovered;
}

}  // namespace vex::pins
