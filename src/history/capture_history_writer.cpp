// The entry writer: a job's files are encoded first, then committed to the
// folder, each through its fixed temporary name, with the PNG moved into place
// last; its presence is what makes the set an entry. The encoded files are
// what a failed commit keeps for its next try.

#include "history/capture_history.h"

#include "capture/output/png_strip_encoder.h"
#include "history/history_folder_io.h"
#include "platform/data/property_list.h"
#include "platform/base/system_log.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vex::history {

namespace {

// PNG in memory, on this thread alone (the writer works behind the user's
// back). zlib level 1: a 4K capture encodes several times faster than at the
// default level for files only somewhat larger. A quit sets `stop`: the
// encoder ends within a band of rows, with nothing left over.
std::optional<QByteArray> encodePng(const QImage& image, const std::atomic<bool>* stop = nullptr) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes = vex::capture::encodePngInStrips(image, 1, 1, stop, vex::capture::PngMetadata::kColourSpaceAndResolution);
  if (bytes.isEmpty() || (stop && stop->load())) return std::nullopt;
  return bytes;
}

// Why a folder that could not be prepared takes no entry: a read-only file
// system, one with no room left, or no write permission on the nearest
// existing folder of the path.
int unwritableFolderErrno(const QString& path) {
  QString existing = path;
  while (!existing.isEmpty() && !QFileInfo(existing).isDir()) {
    const QString parent = QFileInfo(existing).path();
    if (parent == existing) break;
    existing = parent;
  }
  const QByteArray native = QFile::encodeName(existing);
  struct statvfs vfs {};
  if (::statvfs(native.constData(), &vfs) == 0) {
    if (vfs.f_flag & ST_RDONLY) return EROFS;
    if (vfs.f_bavail == 0) return ENOSPC;
  }
  if (::access(native.constData(), W_OK) != 0) return errno;
  return EIO;
}

HistoryWriteOutcome outcome(HistoryWriteOutcome::Kind kind, int errnoValue = 0, QString error = {}) {
  return HistoryWriteOutcome{kind, errnoValue, std::move(error)};
}

QImage pictureOf(const QImage& inMemory, const std::optional<SpooledImage>& spooled) {
  return spooled ? spooled->read() : inMemory;
}

}  // namespace

std::optional<QByteArray> encodePngForHistory(const QImage& image, const std::atomic<bool>* stop) {
  return encodePng(image, stop);
}

bool VexmoraCaptureHistory::persistArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                                            const std::optional<Content>& content,
                                            uint64_t generation) {
  if (!artifact) return false;
  HistoryWriteJob job = snapshot(artifact, typeLabel, content, generation);
  return persist(job, nullptr).kind == HistoryWriteOutcome::Written;
}

QString VexmoraCaptureHistory::takePendingSearchText(const QString& identifier) {
  std::lock_guard<std::mutex> guard(lock_);
  return pendingSearchText_.take(identifier);
}

bool VexmoraCaptureHistory::describeEntry(const HistoryWriteJob& job, EncodedHistoryEntry* entry) {
  if (!vex::capture::artifactMetadataIsValid(job.metadata)) return false;
  auto label = vex::history::losslessUtf8(job.typeLabel, false);
  if (!label || !isValidTypeLabel(std::string_view(label->constData(), size_t(label->size())))) return false;
  entry->stem = makeHistoryStem(job.metadata.createdUnixMilliseconds, job.metadata.identifier);
  if (entry->stem.empty()) return false;
  entry->identifier = QString::fromStdString(job.metadata.identifier);
  entry->generation = job.generation;
  entry->hasEditableDocument = job.hasEditableDocument;
  entry->prerequisiteMet = job.prerequisiteMet;
  if (job.content) entry->contentSourceText = job.content->sourceText;
  if (job.content && job.content->kind != vex::history::kPinContentImage) {
    entry->content = vex::history::encodePinContent(&*job.content);
    if (!entry->content) return false;
  }
  if (job.hasEditableDocument) {
    if (job.editableState.size() > qsizetype(kHistoryEditLimit)) return false;
    QVariantMap edit{
        {QStringLiteral("schema"), qint64(1)},
        {QStringLiteral("viewportWidth"), job.viewport.width()},
        {QStringLiteral("viewportHeight"), job.viewport.height()},
        {QStringLiteral("captureMode"), qint64(job.editableMode)},
        {QStringLiteral("horizontalLongCapture"), job.horizontal},
        {QStringLiteral("state"), job.editableState},
    };
    entry->edit = vex::platform::writeBinaryPropertyList(edit);
    if (!entry->edit) return false;
  }
  entry->meta = QByteArray::fromStdString(
      formatHistoryMeta(job.metadata, std::string_view(label->constData(), size_t(label->size()))));
  return true;
}

HistoryWriteOutcome VexmoraCaptureHistory::persist(HistoryWriteJob& job,
                                                   std::optional<EncodedHistoryEntry>* encoded) {
  if (writeProbe_) writeProbe_();
  if (job.generation != currentGeneration()) return outcome(HistoryWriteOutcome::Refused);
  EncodedHistoryEntry entry;
  if (!describeEntry(job, &entry)) return outcome(HistoryWriteOutcome::Refused);

  // Written before (the same artifact twice): nothing is encoded again.
  const QString folderPath = historyDirectoryCreatingIfNeeded(true);
  if (!folderPath.isEmpty()) {
    if (auto folder = HistoryFolder::open(folderPath); folder && folder->exists(entry.stem + ".png")) {
      return commit(entry);
    }
  }

  // The pixels go as soon as they are encoded; the quit may take a copy of
  // the job meanwhile, so the job changes under the store's lock only.
  auto png = job.png.isEmpty() ? encodePng(pictureOf(job.image, job.spooledImage), &quitting_)
                               : std::optional<QByteArray>(job.png);
  if (!png) {
    if (quitting_.load()) return outcome(HistoryWriteOutcome::Abandoned);
    return outcome(HistoryWriteOutcome::Lost, 0, QStringLiteral("the picture could not be encoded"));
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    job.png = *png;
    job.image = QImage();
    job.spooledImage.reset();
  }
  entry.png = std::move(*png);
  if (job.hasEditableDocument) {
    auto source = job.sourcePng.isEmpty() ? encodePng(pictureOf(job.editableSource, job.spooledSource), &quitting_)
                                          : std::optional<QByteArray>(job.sourcePng);
    if (!source) {
      if (quitting_.load()) return outcome(HistoryWriteOutcome::Abandoned);
      vex::platform::logLine(QStringLiteral("写入截图历史失败: %1.source.png").arg(entry.identifier).toStdString());
      return outcome(HistoryWriteOutcome::Lost, 0, QStringLiteral("the editable picture could not be encoded"));
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      job.sourcePng = *source;
      job.editableSource = QImage();
      job.spooledSource.reset();
    }
    entry.sourcePng = std::move(*source);
  }
  if (encoded) *encoded = entry;
  // What the entry stands for (a new pin's files) is not on disk: the entry
  // waits with the kept ones rather than stand for a pin that is not there.
  if (entry.prerequisiteMet && !entry.prerequisiteMet()) {
    return outcome(HistoryWriteOutcome::Failed, 0, QStringLiteral("%1: the pin's files are not written yet").arg(entry.identifier));
  }
  return commit(entry);
}

HistoryWriteOutcome VexmoraCaptureHistory::commit(const EncodedHistoryEntry& entry) {
  if (entry.generation != currentGeneration()) return outcome(HistoryWriteOutcome::Refused);
  const QString folderPath = historyDirectoryCreatingIfNeeded(true);
  int folderErrno = 0;
  std::optional<HistoryFolder> folder;
  if (!folderPath.isEmpty()) folder = HistoryFolder::open(folderPath, &folderErrno);
  if (!folder) {
    const QString path = folderPath.isEmpty() ? historyDirectoryPath() : folderPath;
    if (folderPath.isEmpty()) folderErrno = unwritableFolderErrno(path);
    const QString error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(folderErrno)));
    vex::platform::logLine(QStringLiteral("写入截图历史失败: %1").arg(error).toStdString());
    return outcome(HistoryWriteOutcome::Failed, folderErrno, error);
  }
  const std::string& stem = entry.stem;

  auto writeSearch = [&] {
    QString text = takePendingSearchText(entry.identifier);
    if (text.isEmpty()) text = entry.contentSourceText;
    if (!text.isEmpty()) writeSearchTextFromQueue(*folder, stem, text);
  };

  const std::string png = stem + ".png";
  if (folder->exists(png)) {
    writeSearch();
    return outcome(HistoryWriteOutcome::Written);
  }

  const std::string pngTemp = stem + ".png.tmp";
  const std::string sourceTemp = stem + ".source.png.tmp";
  QString lastError;
  int lastErrno = 0;
  auto noteErrno = [&] {
    if (folder->lastErrno() != 0) lastErrno = folder->lastErrno();
  };
  folder->removeIfPresent(pngTemp, nullptr);
  bool complete = folder->writeNew(pngTemp, entry.png, &lastError);
  noteErrno();
  bool sourceWritten = false;
  if (complete && entry.hasEditableDocument) {
    folder->removeIfPresent(sourceTemp, nullptr);
    sourceWritten = folder->writeNew(sourceTemp, entry.sourcePng, &lastError);
    noteErrno();
  }
  if (complete) {
    complete = folder->writeAtomically(stem + ".meta", stem + ".meta.tmp", entry.meta, &lastError);
    if (entry.content) {
      complete = folder->writeAtomically(stem + ".content", stem + ".content.tmp", *entry.content, &lastError) &&
                 complete;
    }
    if (entry.edit) {
      complete = folder->writeAtomically(stem + ".edit", stem + ".edit.tmp", *entry.edit, &lastError) && complete;
    }
    if (entry.hasEditableDocument) {
      complete = sourceWritten && folder->rename(sourceTemp, stem + ".source.png", &lastError) && complete;
    }
    noteErrno();
    // The commit: only now does the set become an entry.
    if (complete) {
      complete = folder->rename(pngTemp, png, &lastError);
      noteErrno();
    }
  }

  if (!complete) {
    for (const char* extension : {".png.tmp", ".png", ".meta", ".content", ".source.png.tmp",
                                  ".source.png", ".edit"}) {
      folder->removeIfPresent(stem + extension, nullptr);
    }
    vex::platform::logLine(QStringLiteral("写入截图历史失败: %1").arg(lastError).toStdString());
    return outcome(HistoryWriteOutcome::Failed, lastErrno, lastError);
  }
  writeSearch();
  return outcome(HistoryWriteOutcome::Written);
}

}  // namespace vex::history
