// Submission and the history queue: what a submission takes from its artifact,
// where its pictures wait (memory within the budget, else the spool), and what
// becomes of a write the folder refused: kept within a bound, tried again
// before every later write and on a timer, and told to the user once.

#include "history/capture_history.h"

#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"

#include <algorithm>

namespace vex::history {

namespace {

bool selfTestRunning() { return qEnvironmentVariableIsSet("VEXMORA_SELF_TEST"); }

uint64_t pictureBytes(const HistoryWriteJob& job) {
  return uint64_t(std::max<qsizetype>(job.image.sizeInBytes(), 0)) +
         uint64_t(std::max<qsizetype>(job.editableSource.sizeInBytes(), 0)) + uint64_t(job.editableState.size());
}

void logHistoryLine(const QString& line) { vex::platform::logLine(line.toStdString()); }

std::mutex& noticeHandlerLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(HistoryNotice)>& noticeHandler() {
  static std::function<void(HistoryNotice)> handler;
  return handler;
}

}  // namespace

HistoryWriteJob VexmoraCaptureHistory::snapshot(const ArtifactPointer& artifact, const QString& typeLabel,
                                                const std::optional<Content>& content, uint64_t generation) {
  HistoryWriteJob job;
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

bool VexmoraCaptureHistory::submitArtifactAfter(std::shared_future<void> prerequisite,
                                                const ArtifactPointer& artifact, const QString& typeLabel,
                                                const std::optional<Content>& content) {
  return submit(artifact, typeLabel, content, nullptr, false, std::move(prerequisite));
}

bool VexmoraCaptureHistory::submit(const ArtifactPointer& artifact, const QString& typeLabel,
                                   const std::optional<Content>& content,
                                   std::function<void(bool)> completion, bool clipboard,
                                   std::shared_future<void> prerequisite) {
  if (!artifact || selfTestRunning()) return false;
  const bool recording = clipboard ? isClipboardHistoryEnabled() : isEnabled();
  if (!recording || isPaused()) return false;
  if (artifact->captureMetadata().source == vex::capture::kArtifactSourceReloaded) return false;
  if (typeLabel.isEmpty() || typeLabel.size() > 16) return false;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shutDown_) return false;
    generation = generation_;
  }
  std::shared_ptr<HistoryWriteJob> job;
  try {
    job = std::make_shared<HistoryWriteJob>(snapshot(artifact, typeLabel, content, generation));
  } catch (...) {
    return false;
  }
  job->reportsResult = bool(completion);
  job->prerequisite = std::move(prerequisite);
  // Every submission is taken: within the budget its pictures wait in
  // memory, beyond it in the spool, so the caller never waits for a slot.
  const uint64_t bytes = pictureBytes(*job);
  HeldPlacement placement;
  {
    std::lock_guard<std::mutex> guard(lock_);
    placement = budget_.placeQueued(bytes);
  }
  if (placement == HeldPlacement::Memory) {
    job->heldBytes = bytes;
  } else if (!spool(*job)) {
    if (!job->reportsResult) tell(HistoryNotice::EntryLost);
    return false;
  }
  const bool queued = workerQueue_->async([this, job, completion = std::move(completion)]() mutable {
    bool written = false;
    runQueuedJob(*job, written);
    job.reset();  // the pictures go now, not when the completion has run
    if (completion) {
      vex::platform::dispatchToMain([completion = std::move(completion), written] { completion(written); });
    }
  });
  if (!queued) {  // the queue has ended: the store is shut down
    std::lock_guard<std::mutex> guard(lock_);
    budget_.releaseHeld(job->heldBytes);
  }
  return queued;
}

bool VexmoraCaptureHistory::spool(HistoryWriteJob& job) {
  const QString folder = historySpoolFolder();
  QString error;
  int errnoValue = 0;
  auto image = SpooledImage::write(job.image, folder, &error, &errnoValue);
  std::optional<SpooledImage> source;
  if (image && job.hasEditableDocument && !job.editableSource.isNull()) {
    source = SpooledImage::write(job.editableSource, folder, &error, &errnoValue);
  }
  if (!image || (job.hasEditableDocument && !job.editableSource.isNull() && !source)) {
    logHistoryLine(QStringLiteral("截图历史未能记录: %1").arg(error));
    return false;
  }
  job.spooledImage = std::move(image);
  job.image = QImage();
  if (source) {
    job.spooledSource = std::move(source);
    job.editableSource = QImage();
  }
  return true;
}

void VexmoraCaptureHistory::runQueuedJob(HistoryWriteJob& job, bool& written) {
  // A new pin's files go first; its history entry follows them.
  if (job.prerequisite.valid()) job.prerequisite.wait();
  // Older entries that wait for the folder go before this one.
  if (!kept_.empty()) retryKeptOnQueue();
  std::optional<EncodedHistoryEntry> encoded;
  HistoryWriteOutcome result;
  // A write that throws (an allocation that fails, say) is reported like any
  // failed write, and later submissions are still taken.
  try {
    result = persist(job, &encoded);
  } catch (const std::exception& error) {
    result = HistoryWriteOutcome{HistoryWriteOutcome::Lost, 0, QString::fromUtf8(error.what())};
    logHistoryLine(QStringLiteral("写入截图历史失败: %1").arg(result.error));
  } catch (...) {
    result = HistoryWriteOutcome{HistoryWriteOutcome::Lost, 0, QStringLiteral("unknown error")};
    logHistoryLine(QStringLiteral("写入截图历史失败: unknown error"));
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    budget_.releaseHeld(job.heldBytes);
    job.heldBytes = 0;
  }
  written = result.kind == HistoryWriteOutcome::Written;
  if (written && kept_.empty()) noteWrittenWithNothingKept();
  if (!job.reportsResult) {
    if (result.kind == HistoryWriteOutcome::Failed && encoded) {
      keepFailedEntry(std::move(*encoded), result);
    } else if (result.kind == HistoryWriteOutcome::Lost) {
      logHistoryLine(QStringLiteral("截图历史未能记录: %1").arg(result.error));
      tell(HistoryNotice::EntryLost);
    }
  }
  try {
    // Also removes what an interrupted write left behind.
    cleanupHistory();
  } catch (const std::exception& error) {
    logHistoryLine(QStringLiteral("清理无效历史文件失败: %1").arg(QString::fromUtf8(error.what())));
  } catch (...) {
    logHistoryLine(QStringLiteral("清理无效历史文件失败: unknown error"));
  }
  noteChanged();
}

void VexmoraCaptureHistory::keepFailedEntry(EncodedHistoryEntry entry, const HistoryWriteOutcome& failure) {
  bool kept;
  {
    std::lock_guard<std::mutex> guard(lock_);
    kept = budget_.keepFailed(entry.bytes());
  }
  if (!kept) {
    logHistoryLine(QStringLiteral("截图历史未能记录: 待写入的历史已达上限 (%1)").arg(entry.identifier));
    tell(HistoryNotice::EntryLost);
    return;
  }
  kept_.push_back(std::move(entry));
  tell(historyNoticeForProblem(historyWriteProblemForErrno(failure.errnoValue)));
  scheduleRetry();
}

void VexmoraCaptureHistory::retryKeptOnQueue() {
  bool wroteAny = false;
  while (!kept_.empty()) {
    HistoryWriteOutcome result;
    try {
      result = commit(kept_.front());
    } catch (...) {
      result.kind = HistoryWriteOutcome::Failed;
    }
    if (result.kind == HistoryWriteOutcome::Failed) break;
    wroteAny = wroteAny || result.kind == HistoryWriteOutcome::Written;
    {
      std::lock_guard<std::mutex> guard(lock_);
      budget_.releaseKept(kept_.front().bytes());
    }
    kept_.pop_front();
  }
  if (kept_.empty()) {
    failedTries_ = 0;
    if (wroteAny) noteWrittenWithNothingKept();
  } else {
    ++failedTries_;
    scheduleRetry();
  }
  if (wroteAny) {
    cleanupHistory();
    noteChanged();
  }
}

void VexmoraCaptureHistory::scheduleRetry() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (retryScheduled_ || shutDown_) return;
    retryScheduled_ = true;
  }
  std::weak_ptr<int> alive = lifetime_;
  vex::platform::dispatchToMainAfter(historyRetryDelayMilliseconds(std::max(failedTries_, 1)), [this, alive] {
    if (!alive.lock()) return;  // the store has gone (only stores of tests ever go)
    {
      std::lock_guard<std::mutex> guard(lock_);
      retryScheduled_ = false;
    }
    retryKeptEntries();
  });
}

void VexmoraCaptureHistory::retryKeptEntries() {
  workerQueue_->async([this] { retryKeptOnQueue(); });
}

size_t VexmoraCaptureHistory::keptEntryCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return budget_.keptEntries();
}

void VexmoraCaptureHistory::setNoticeHandler(std::function<void(HistoryNotice)> handler) {
  std::lock_guard<std::mutex> guard(noticeHandlerLock());
  noticeHandler() = std::move(handler);
}

void VexmoraCaptureHistory::tell(HistoryNotice notice) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    bool& told = notice == HistoryNotice::EntryLost ? toldLost_ : toldKept_;
    if (told) return;
    told = true;
  }
  logHistoryLine(QString::fromUtf8(historyNoticeText(notice)));
  std::function<void(HistoryNotice)> handler;
  {
    std::lock_guard<std::mutex> guard(noticeHandlerLock());
    handler = noticeHandler();
  }
  if (handler) vex::platform::dispatchToMain([handler, notice] { handler(notice); });
}

void VexmoraCaptureHistory::noteWrittenWithNothingKept() {
  std::lock_guard<std::mutex> guard(lock_);
  toldKept_ = false;
  toldLost_ = false;
}

void VexmoraCaptureHistory::setWriteBudgetForTesting(const HistoryWriteBudget& budget) {
  std::lock_guard<std::mutex> guard(lock_);
  budget_ = budget;
}

uint64_t VexmoraCaptureHistory::heldBytesForTesting() const {
  std::lock_guard<std::mutex> guard(lock_);
  return budget_.heldBytes();
}

}  // namespace vex::history
