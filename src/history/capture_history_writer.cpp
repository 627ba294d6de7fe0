// Submission and the entry writer: an entry's files are written on the
// history queue, each through its fixed temporary name, and the PNG is moved
// into place last; its presence is what makes the set an entry.

#include "history/capture_history.h"

#include "history/history_folder_io.h"
#include "platform/main_queue.h"
#include "platform/property_list.h"
#include "platform/serial_queue.h"
#include "platform/system_log.h"

#include <QBuffer>
#include <QImageWriter>
#include <QVariantMap>

namespace vex::history {

struct VexmoraCaptureHistory::WriteJob {
  ArtifactPointer artifact;  // kept alive until the entry is on disk
  vex::capture::ArtifactMetadata metadata;
  QImage image;
  bool hasEditableDocument = false;
  QImage editableSource;
  QByteArray editableState;
  QSizeF viewport;
  int8_t editableMode = 0;
  bool horizontal = false;
  QString typeLabel;
  std::optional<Content> content;
  uint64_t generation = 0;
};

namespace {

bool selfTestRunning() { return qEnvironmentVariableIsSet("VEXMORA_SELF_TEST"); }

// PNG in memory. zlib level 1: a 4K capture encodes several times faster
// than at the default level for files only somewhat larger.
std::optional<QByteArray> encodePng(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "png");
  writer.setQuality(80);  // the PNG writer maps quality 80 to compression level 1
  if (!writer.write(image)) return std::nullopt;
  return bytes;
}

}  // namespace

VexmoraCaptureHistory::WriteJob VexmoraCaptureHistory::snapshot(
    const ArtifactPointer& artifact, const QString& typeLabel,
    const std::optional<Content>& content, uint64_t generation) {
  WriteJob job;
  job.artifact = artifact;
  job.metadata = artifact->captureMetadata();
  job.image = artifact->image();
  job.hasEditableDocument = artifact->hasEditableDocument();
  if (job.hasEditableDocument) {
    job.editableSource = artifact->editableSourceImage();
    job.editableState = artifact->editableState().value_or(QByteArray());
    job.viewport = artifact->editorViewportSize();
    job.editableMode = artifact->editableCaptureMode();
    job.horizontal = artifact->horizontalLongCapture();
  }
  job.typeLabel = typeLabel;
  job.content = content;
  job.generation = generation;
  return job;
}

bool VexmoraCaptureHistory::submitArtifact(const ArtifactPointer& artifact) {
  return submitArtifact(artifact, QStringLiteral("图片"));
}

bool VexmoraCaptureHistory::submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel) {
  return submit(artifact, typeLabel, std::nullopt, nullptr, false);
}

bool VexmoraCaptureHistory::submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                                           const std::optional<Content>& content,
                                           std::function<void(bool)> completion) {
  return submit(artifact, typeLabel, content, std::move(completion), false);
}

bool VexmoraCaptureHistory::submitClipboardArtifact(const ArtifactPointer& artifact,
                                                    const QString& typeLabel,
                                                    const std::optional<Content>& content) {
  return submit(artifact, typeLabel, content, nullptr, true);
}

bool VexmoraCaptureHistory::submit(const ArtifactPointer& artifact, const QString& typeLabel,
                                   const std::optional<Content>& content,
                                   std::function<void(bool)> completion, bool clipboard) {
  if (!artifact || selfTestRunning()) return false;
  const bool recording = clipboard ? isClipboardHistoryEnabled() : isEnabled();
  if (!recording || isPaused()) return false;
  if (artifact->captureMetadata().source == vex::capture::kArtifactSourceReloaded) return false;
  if (typeLabel.isEmpty() || typeLabel.size() > 16) return false;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shutDown_) return false;
    // Each waiting write holds its full images: two at most bound the memory.
    if (pendingWrites_ >= 2) return false;
    ++pendingWrites_;
    generation = generation_;
  }
  auto releaseSlot = [this] {
    std::lock_guard<std::mutex> guard(lock_);
    if (pendingWrites_ > 0) --pendingWrites_;
  };
  std::shared_ptr<WriteJob> job;
  try {
    job = std::make_shared<WriteJob>(snapshot(artifact, typeLabel, content, generation));
  } catch (...) {
    releaseSlot();
    return false;
  }
  const bool queued = workerQueue_->async([this, job, releaseSlot, completion = std::move(completion)]() mutable {
    bool written = false;
    runQueuedWrite(*job, written);
    releaseSlot();
    job.reset();  // the images go now, not when the completion has run
    if (completion) {
      vex::platform::dispatchToMain([completion = std::move(completion), written] { completion(written); });
    }
  });
  if (!queued) releaseSlot();  // the queue has ended: the store is shut down
  return queued;
}

// A write or clean-up that throws (an allocation that fails, say) is reported
// like any failed write; the slot it held is freed by the caller either way,
// so later submissions are still accepted.
void VexmoraCaptureHistory::runQueuedWrite(WriteJob& job, bool& written) {
  try {
    written = persist(job);
  } catch (const std::exception& error) {
    written = false;
    vex::platform::logLine(QStringLiteral("写入截图历史失败: %1").arg(QString::fromUtf8(error.what())).toStdString());
  } catch (...) {
    written = false;
    vex::platform::logLine(QStringLiteral("写入截图历史失败: unknown error").toStdString());
  }
  try {
    // Also removes what an interrupted write left behind.
    cleanupHistory();
  } catch (const std::exception& error) {
    vex::platform::logLine(
        QStringLiteral("清理无效历史文件失败: %1").arg(QString::fromUtf8(error.what())).toStdString());
  } catch (...) {
    vex::platform::logLine(QStringLiteral("清理无效历史文件失败: unknown error").toStdString());
  }  noteChanged();
}

bool VexmoraCaptureHistory::persistArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                                            const std::optional<Content>& content,
                                            uint64_t generation) {
  if (!artifact) return false;
  return persist(snapshot(artifact, typeLabel, content, generation));
}

QString VexmoraCaptureHistory::takePendingSearchText(const QString& identifier) {
  std::lock_guard<std::mutex> guard(lock_);
  return pendingSearchText_.take(identifier);
}

bool VexmoraCaptureHistory::persist(const WriteJob& job) {
  if (writeProbe_) writeProbe_();
  if (job.generation != currentGeneration()) return false;
  const QString folderPath = historyDirectoryCreatingIfNeeded(true);
  if (folderPath.isEmpty()) return false;
  auto folder = HistoryFolder::open(folderPath);
  if (!folder) return false;
  if (!vex::capture::artifactMetadataIsValid(job.metadata)) return false;
  auto label = vex::history::losslessUtf8(job.typeLabel, false);
  if (!label || !isValidTypeLabel(std::string_view(label->constData(), size_t(label->size())))) {
    return false;
  }
  const std::string stem = makeHistoryStem(job.metadata.createdUnixMilliseconds, job.metadata.identifier);
  if (stem.empty()) return false;
  const QString identifier = QString::fromStdString(job.metadata.identifier);

  auto writeSearch = [&] {
    QString text = takePendingSearchText(identifier);
    if (text.isEmpty() && job.content) text = job.content->sourceText;
    if (!text.isEmpty()) writeSearchTextFromQueue(*folder, stem, text);
  };

  const std::string png = stem + ".png";
  if (folder->exists(png)) {
    writeSearch();
    return true;
  }

  std::optional<QByteArray> contentBytes;
  if (job.content && job.content->kind != vex::history::kPinContentImage) {
    contentBytes = vex::history::encodePinContent(&*job.content);
    if (!contentBytes) return false;
  }

  std::optional<QByteArray> editBytes;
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
    editBytes = vex::platform::writeBinaryPropertyList(edit);
    if (!editBytes) return false;
  }

  const std::string pngTemp = stem + ".png.tmp";
  const std::string sourceTemp = stem + ".source.png.tmp";
  QString lastError;
  folder->removeIfPresent(pngTemp, nullptr);
  auto pngBytes = encodePng(job.image);
  if (!pngBytes) return false;  // nothing could be encoded: nothing was written
  if (!folder->writeNew(pngTemp, *pngBytes, &lastError)) {
    folder->removeIfPresent(pngTemp, nullptr);
    return false;
  }
  pngBytes.reset();

  bool sourceWritten = false;
  if (job.hasEditableDocument) {
    folder->removeIfPresent(sourceTemp, nullptr);
    auto sourceBytes = encodePng(job.editableSource);
    sourceWritten = sourceBytes && folder->writeNew(sourceTemp, *sourceBytes, &lastError);
  }

  const QByteArray meta = QByteArray::fromStdString(
      formatHistoryMeta(job.metadata, std::string_view(label->constData(), size_t(label->size()))));
  bool complete = folder->writeAtomically(stem + ".meta", stem + ".meta.tmp", meta, &lastError);
  if (contentBytes) {
    complete = folder->writeAtomically(stem + ".content", stem + ".content.tmp", *contentBytes,
                                       &lastError) && complete;
  }
  if (editBytes) {
    complete = folder->writeAtomically(stem + ".edit", stem + ".edit.tmp", *editBytes, &lastError) &&
               complete;
  }
  if (job.hasEditableDocument) {
    complete = sourceWritten && folder->rename(sourceTemp, stem + ".source.png", &lastError) && complete;
  }
  // The commit: only now does the set become an entry.
  if (complete) complete = folder->rename(pngTemp, png, &lastError);

  if (!complete) {
    for (const char* extension : {".png.tmp", ".png", ".meta", ".content", ".source.png.tmp",
                                  ".source.png", ".edit"}) {
      folder->removeIfPresent(stem + extension, nullptr);
    }
    vex::platform::logLine(QStringLiteral("写入截图历史失败: %1").arg(lastError).toStdString());
    return false;
  }
  writeSearch();
  return true;
}

}  // namespace vex::history
