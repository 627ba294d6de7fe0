#include "pins/pin_group_persistence.h"

#include "app/text/recovered_work_notice_route.h"
#include "history/history_entry_repair.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_quit_spool.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "pins/pin_write_notice.h"
#include "platform/data/image_decoding.h"
#include "platform/data/property_list.h"
#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::decodePinContent;
using history::encodePinContent;

namespace {

QString environment(const char* name) { return qEnvironmentVariable(name); }

std::function<bool(const QString& name)>& refusedWrites() {
  static std::function<bool(const QString&)> refused;
  return refused;
}

// Writes the bytes under a temporary name of the store's own and renames
// them into place, so a reader sees the old file or the new one. `errnoValue`
// gets why a write failed (ENOSPC for a full disk).
bool writeAtomically(const QString& folder, const QString& name, const QByteArray& bytes, QString* error,
                     int* errnoValue = nullptr) {
  const QString temporary = folder + QLatin1Char('/') + pinTemporaryFileName(name, QRandomGenerator::global()->generate());
  QFile file(temporary);
  // Pictures of the user's screen: for the user alone, as the history is.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (errnoValue) *errnoValue = errno;
    if (error) *error = file.errorString();
    return false;
  }
  const bool refused = refusedWrites() && refusedWrites()(name);
  bool written = !refused && file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
  int failure = refused ? ENOSPC : errno;
  file.close();
  if (written && std::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(folder + QLatin1Char('/') + name).constData()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    if (errnoValue) *errnoValue = failure;
    if (error) *error = QStringLiteral("could not write %1").arg(name);
    QFile::remove(temporary);
  }
  return written;
}

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return bytes;
}

double number(const QVariantMap& map, const char* key) {
  const auto value = platform::plistNumber(map.value(QLatin1String(key)));
  return value ? *value : 0;
}

// A pin's picture is bounded by the pinned-image budget, not by Qt's own limit.
QImage loadPersistedPinImage(const QString& folder, const QString& name) {
  if (folder.isEmpty() || !isBarePinFileName(name)) return {};
  QImageReader reader(folder + QLatin1Char('/') + name);
  reader.setAutoTransform(false);
  return platform::readImageWithinBudget(reader, kPinnedImageBudgetBytes);
}

// Reads a whole small file; never maps it (a file cut short by another
// process would fault on access).
std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > limit) return std::nullopt;
  // Never more than the file holds (one byte more tells a file that grew).
  QByteArray bytes = file.read(file.size() + 1);
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}


// Takes group and other access away from the folder and the files in it
// (made by an earlier version that left them readable to every user).
void makePrivate(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat info {};
  if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0)
    ::chmod(path.constData(), info.st_mode & 0700);
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (::lstat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
      ::chmod(file.constData(), info.st_mode & 07700);
  }
}

// Renames a file that cannot be read aside under a name the clean-up never
// takes, never over another file. False when it stays where it is.
bool keepFileAside(const QString& folder, const QString& name) {
  if (name.isEmpty()) return false;
  const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + name);
  struct stat info {};
  if (::lstat(from.constData(), &info) != 0) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + pinFileKeptAsideName(name, attempt));
    if (::lstat(to.constData(), &info) == 0) continue;
    return ::rename(from.constData(), to.constData()) == 0;
  }
  return false;
}

// The pixel size of a picture file that is whole (read through, never
// decoded); none for a file that is missing, cut short or damaged.
std::optional<QSize> wholePictureSize(const QString& folder, const QString& name) {
  if (!isBarePinFileName(name)) return std::nullopt;
  const QString path = folder + QLatin1Char('/') + name;
  const auto bytes = readWholeFile(path, qint64(1) << 31);
  if (!bytes || !pngFileLooksWhole(*bytes)) return std::nullopt;
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  return size;
}

// The editable source is a whole picture and the state file can be read.
bool editableFilesWhole(const QString& folder, const QString& source, const QString& state) {
  return wholePictureSize(folder, source).has_value() && isBarePinFileName(state) &&
         readWholeFile(folder + QLatin1Char('/') + state, kPinEditableStateMaximumBytes).has_value();
}

double primaryBackingScale() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const double scale = primary ? primary->devicePixelRatio() : 1.0;
  return scale >= 0.5 && std::isfinite(scale) ? scale : 1.0;
}

// An editor viewport beyond any screen is no size the editor was shown at.
constexpr double kLargestEditorSide = 32767;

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

// A picture that cannot be read, made again from the pin's editable source
// and its state; the damaged one goes aside, never deleted. `editorWidth`
// out of range is taken from the source at the primary screen's scale.
bool remakePictureFromSource(const QString& folder, const QString& image, const QString& source,
                             const QString& state, double editorWidth) {
  if (!isBarePinFileName(source) || !wholePictureSize(folder, source)) return false;
  const QImage sourceImage = loadPersistedPinImage(folder, source);
  if (sourceImage.isNull()) return false;
  std::optional<QByteArray> stateBytes;
  if (isBarePinFileName(state))
    stateBytes = readWholeFile(folder + QLatin1Char('/') + state, kPinEditableStateMaximumBytes);
  if (!(editorWidth >= 1 && editorWidth <= kLargestEditorSide))
    editorWidth = std::clamp(sourceImage.width() / primaryBackingScale(), 1.0, kLargestEditorSide);
  const QImage picture = renderPinPictureFromSource(sourceImage, stateBytes, editorWidth);
  if (picture.isNull()) return false;
  const QByteArray bytes = pngBytes(picture);
  if (bytes.isEmpty()) return false;
  if (QFileInfo::exists(folder + QLatin1Char('/') + image) && !keepFileAside(folder, image)) return false;
  return writeAtomically(folder, image, bytes, nullptr);
}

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

// The monitors' visible frames, the primary first.
std::vector<PinRect> monitorVisibleFrames() {
  std::vector<PinRect> frames;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) frames.push_back(visibleFrameOfScreen(primary));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) frames.push_back(visibleFrameOfScreen(screen));
  }
  return frames;
}

}  // namespace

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

namespace {

// A dormant pin of the item, or none. `editableKept` tells whether the
// editable document named came back with it.
PinWindow* restorePin(const QString& folder, const PinRestoreItem& item, bool* editableKept = nullptr) {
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

}  // namespace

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

PinGroupPersistence::~PinGroupPersistence() = default;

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
  auto known = [this, &folder](const QString& name) {
    return knownFiles_.contains(name) || QFileInfo::exists(folder + QLatin1Char('/') + name);
  };
  auto queueWrite = [this, &folder](const QString& name, std::function<QByteArray()> bytes) {
    knownFiles_.insert(name);
    auto shared = shared_;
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
    const QString imageName = image.isNull() ? s.persistedImageName : base + QStringLiteral(".png");
    if (!isBarePinFileName(imageName)) continue;
    // An existing file is never rewritten: names change with the identifier and revision.
    if (!image.isNull() && !known(imageName)) queueWrite(imageName, [image] { return pngBytes(image); });
    if (!known(imageName)) continue;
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

    const auto& state = artifact->editableState();
    if (artifact->hasEditableDocumentState() && state && state->size() <= kPinEditableStateMaximumBytes) {
      const QImage source = artifact->editableSourceImage();
      QString sourceName = source.isNull() ? s.persistedEditableSourceName : base + QStringLiteral(".source.png");
      QString stateName = source.isNull() ? s.persistedEditableStateName : base + QStringLiteral(".edit");
      if (isBarePinFileName(sourceName) && isBarePinFileName(stateName)) {
        bool sourceSaved = known(sourceName);
        if (!sourceSaved && !source.isNull()) {
          queueWrite(sourceName, [source] { return pngBytes(source); });
          sourceSaved = true;
        }
        bool stateSaved = known(stateName);
        if (!source.isNull() && !(s.persistedEditableStateData == *state && s.persistedEditableStateName == stateName)) {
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

  lastManifest_ = manifest;
  auto shared = shared_;
  writer_->async([folder, manifest = std::move(manifest), referenced, claimed = claimedIdentifiers_,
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
    std::vector<PinRecord> kept;
    for (PinRecord& r : manifest.pins) {
      const bool editable = !r.editableSource.isEmpty() || !r.editableState.isEmpty();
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
      for (const PinRecord& r : manifest.pins) shared->onDisk.insert(r.image.section(QLatin1Char('.'), 0, 0));
      if (shared->failed.isEmpty()) {
        shared->failedTries = 0;
        shared->toldWriteFailure = false;
      }
    }
    // Only regular files of the store's own names, never folders or other files.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
      const QString name = entry.fileName();
      if (!entry.isFile() || entry.isSymLink()) continue;
      if (!pinFileMayBeDeleted(name, referenced, claimed)) continue;
      if (QFile::remove(entry.absoluteFilePath())) {
        std::lock_guard lock(shared->mutex);
        shared->removed.insert(name);
      }
    }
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

bool PinGroupPersistence::restorePersistedPinGroups() {
  // One restore a start: nothing of this run has been claimed or written before it.
  toldThisStart_ = false;
  claimedIdentifiers_.clear();
  lastManifest_ = PinManifest();
  {
    // A start writes (and tells of what it cannot write) until its own quit.
    std::lock_guard lock(shared_->mutex);
    shared_->shutDown = false;
    shared_->toldWriteFailure = false;
  }
  const bool restored = restoreGroups();
  tellPinsLostAtLastQuit();
  return restored;
}

void PinGroupPersistence::tellPinsLostAtLastQuit() {
  if (diskUntouched()) return;
  // Told whatever else this start told (damaged files are another matter);
  // the note goes once the notice is on the screen.
  const int noted = readPinsLostAtQuit();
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
  const QStringList groups = store.pinGroupNames();
  const std::vector<PinRect> monitors = monitorVisibleFrames();
  const double scale = primaryBackingScale();
  const QString defaultGroup = QString::fromUtf8(kDefaultPinGroupName);
  int damaged = 0;
  for (const QVariant& entry : parsed->pins) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap d = entry.toMap();
    const QVariant imageValue = d.value(QStringLiteral("image"));
    // Without a name there are no files to bring back, and none is deleted for it.
    if (imageValue.typeId() != QMetaType::QString || !isBarePinFileName(imageValue.toString())) continue;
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
      if (remakePictureFromSource(folder, item.image, item.editableSource, item.editableState, item.editorWidth)) {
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
      continue;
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
    item.frame = restoredPinFrame(stored, {item.pixelSize.width() / scale, item.pixelSize.height() / scale}, monitors);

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
    bool editableKept = false;
    if (restorePin(folder, item, &editableKept)) {
      claimFilesOf(item);
      if (!item.editableSource.isEmpty() && !editableKept) {
        // The document could not be attached: its files stay, aside.
        bool keptAny = keepFileAside(folder, item.editableSource);
        keptAny = keepFileAside(folder, item.editableState) || keptAny;
        if (keptAny) ++damaged;
      }
    }
  }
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
}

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
    // A picture that does not decode is made again from the pin's source
    // and document; without them the pin could never be shown.
    QImage picture = loadPersistedPinImage(folder, set.image);
    if (picture.isNull() && remakePictureFromSource(folder, set.image, set.editableSource, set.editableState, 0))
      picture = loadPersistedPinImage(folder, set.image);
    if (picture.isNull()) {
      // It cannot come back, and it is not deleted either: its files go
      // aside under names the clean-up never takes.
      for (const QString& name : {set.image, set.editableSource, set.editableState}) keepFileAside(folder, name);
      continue;
    }
    PinRestoreItem item;
    item.image = set.image;
    item.group = QString::fromUtf8(kDefaultPinGroupName);
    item.pixelSize = picture.size();
    item.revision = set.revision;
    const PinSize natural{picture.width() / scale, picture.height() / scale};
    item.frame = shelf ? shelf->place(natural) : pinFrameForContentRect({0, 0, natural.width, natural.height});
    if (!set.editableSource.isEmpty()) {
      if (!loadPersistedPinImage(folder, set.editableSource).isNull() &&
          editableFilesWhole(folder, set.editableSource, set.editableState)) {
        item.editableSource = set.editableSource;
        item.editableState = set.editableState;
      } else {
        // The pin comes back as its picture; the editable files stay, aside.
        keepFileAside(folder, set.editableSource);
        keepFileAside(folder, set.editableState);
      }
    }
    bool editableKept = false;
    if (restorePin(folder, item, &editableKept)) {
      ++recovered;
      claimFilesOf(item);
      if (!item.editableSource.isEmpty() && !editableKept) {
        keepFileAside(folder, item.editableSource);
        keepFileAside(folder, item.editableState);
      }
    }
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
  const QString folder = pinGroupDirectory();
  if (folder.isEmpty()) return;
  for (const QString& spool : pinQuitSpoolFolders()) {
    for (const QString& path : parkedPinsPaths(spool)) {
      QFile file(path);
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      file.close();
      const auto parked = decodeParkedPins(bytes);
      if (!parked) {
        // Not ours or cut short: kept where it is under another name, told
        // with what the last quit lost.
        keepFileAside(spool, QFileInfo(path).fileName());
        if (!notePinsLostAtQuit(1)) ++lostAtLastQuit_;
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
  return pin->installImage(image);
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
