// Submission and the history queue: what a submission takes from its artifact,
// where its pictures wait (memory within the budget, else the spool), and what
// becomes of a write the folder refused: kept within a bound, tried again
// before every later write and on a timer, and told to the user once.

#include "history/capture_history.h"

#include "history/history_quit_spool.h"
#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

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

VexmoraCaptureHistory::NoticeHandler& noticeHandler() {
  static VexmoraCaptureHistory::NoticeHandler handler;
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
                                                const std::optional<Content>& content,
                                                std::function<bool()> prerequisiteMet) {
  return submit(artifact, typeLabel, content, nullptr, false, std::move(prerequisite), std::move(prerequisiteMet));
}

bool VexmoraCaptureHistory::submit(const ArtifactPointer& artifact, const QString& typeLabel,
                                   const std::optional<Content>& content,
                                   std::function<void(bool)> completion, bool clipboard,
                                   std::shared_future<void> prerequisite, std::function<bool()> prerequisiteMet) {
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
  job->completion = std::move(completion);
  job->prerequisite = std::move(prerequisite);
  job->prerequisiteMet = std::move(prerequisiteMet);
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
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!shutDown_) pending_.push_back(job);
  }
  // The queue runs the oldest pending job, whichever that is by then.
  const bool queued = workerQueue_->async([this] { runNextJob(); });
  if (!queued) {  // the queue has ended: the store is shut down
    std::lock_guard<std::mutex> guard(lock_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), job), pending_.end());
    budget_.releaseHeld(job->heldBytes);
  }
  return queued;
}

void VexmoraCaptureHistory::runNextJob() {
  std::shared_ptr<HistoryWriteJob> job;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (pending_.empty() || quitting_.load()) return;  // taken by the quit
    job = std::move(pending_.front());
    pending_.pop_front();
    current_ = job;
  }
  bool written = false;
  runQueuedJob(*job, written);
  std::function<void(bool)> completion;
  {
    std::lock_guard<std::mutex> guard(lock_);
    current_.reset();
    completion = std::move(job->completion);
  }
  idle_.notify_all();
  job.reset();  // the pictures go now, not when the completion has run
  if (completion && !quitting_.load()) {
    vex::platform::dispatchToMain([completion = std::move(completion), written] { completion(written); });
  }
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
  // A new pin's files go first; its history entry follows them. A quit
  // meanwhile parks the entry instead.
  if (job.prerequisite.valid()) {
    for (;;) {
      const std::future_status status = job.prerequisite.wait_for(std::chrono::milliseconds(50));
      if (status == std::future_status::ready) break;
      if (status == std::future_status::deferred) {  // runs here, on this thread
        job.prerequisite.wait();
        break;
      }
      if (quitting_.load()) return;
    }
  }
  if (quitting_.load()) return;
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
  // The quit parks this entry (and everything after it) as it is.
  if (quitting_.load() && !written) return;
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
  // An entry that only waits for its pin's files says nothing of its own:
  // the pin's failed write is what is logged.
  if (failure.errnoValue != 0 || !kept_.back().prerequisiteMet) {
    tell(historyNoticeForProblem(historyWriteProblemForErrno(failure.errnoValue)));
  }
  scheduleRetry();
}

void VexmoraCaptureHistory::retryKeptOnQueue() {
  bool wroteAny = false;
  while (!kept_.empty()) {
    // Never before what the entry stands for (a pin's files) is on disk.
    if (kept_.front().prerequisiteMet && !kept_.front().prerequisiteMet()) break;
    HistoryWriteOutcome result;
    try {
      result = commit(kept_.front());
    } catch (...) {
      result.kind = HistoryWriteOutcome::Failed;
    }
    if (result.kind == HistoryWriteOutcome::Failed) break;
    wroteAny = wroteAny || result.kind == HistoryWriteOutcome::Written;
    settleKept(kept_.front());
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

void VexmoraCaptureHistory::settleKept(const EncodedHistoryEntry& entry) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    budget_.releaseKept(entry.bytes());
  }
  // Written (or refused as designed): its parked record has done its work.
  if (!entry.spoolPath.isEmpty()) QFile::remove(entry.spoolPath);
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

void VexmoraCaptureHistory::setNoticeHandler(NoticeHandler handler) {
  std::lock_guard<std::mutex> guard(noticeHandlerLock());
  noticeHandler() = std::move(handler);
}

void VexmoraCaptureHistory::tell(HistoryNotice notice, int count, std::function<void()> shown) {
  // What the last quit lost is told once a start by its caller; the others
  // once until the history is written again.
  if (notice != HistoryNotice::LostAtLastQuit) {
    std::lock_guard<std::mutex> guard(lock_);
    bool& told = notice == HistoryNotice::EntryLost ? toldLost_ : toldKept_;
    if (told) return;
    told = true;
  }
  logHistoryLine(QString::fromUtf8(historyNoticeText(notice)).replace(QLatin1String("%ld"), QString::number(count)));
  // The handler is looked up when the notice is delivered, not when it is
  // posted: one replaced or cleared meanwhile (its owner gone) is never called.
  vex::platform::dispatchToMain([notice, count, shown = std::move(shown)] {
    NoticeHandler handler;
    {
      std::lock_guard<std::mutex> guard(noticeHandlerLock());
      handler = noticeHandler();
    }
    if (handler) handler(notice, count, shown ? shown : [] {});
  });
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

HistoryWriteJob VexmoraCaptureHistory::copyForQuit(const HistoryWriteJob& job) {
  HistoryWriteJob copy;
  copy.metadata = job.metadata;
  copy.image = job.image;
  if (job.spooledImage) copy.spooledImage = job.spooledImage->duplicate();
  copy.hasEditableDocument = job.hasEditableDocument;
  copy.editableSource = job.editableSource;
  if (job.spooledSource) copy.spooledSource = job.spooledSource->duplicate();
  copy.editableState = job.editableState;
  copy.viewport = job.viewport;
  copy.editableMode = job.editableMode;
  copy.horizontal = job.horizontal;
  copy.typeLabel = job.typeLabel;
  copy.content = job.content;
  copy.generation = job.generation;
  copy.png = job.png;
  copy.sourcePng = job.sourcePng;
  return copy;
}

void VexmoraCaptureHistory::shutdown() { windDown(true); }

void VexmoraCaptureHistory::parkForQuit() { windDown(false); }

void VexmoraCaptureHistory::windDown(bool final) {
  if (final) stopReadThrough();
  // One at a time: the quit's own call waits until a signal's early parking
  // has finished, then parks what came after it.
  std::lock_guard<std::mutex> once(shutdownLock_);
  std::vector<HistoryWriteJob> unwritten;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (shutdownComplete_) return;
    if (final) shutDown_ = true;  // nothing new is accepted from here on
    // A short while for the writer when it has one entry to go (a copy made
    // right before the quit): what it finishes now needs no parking. A longer
    // backlog is parked at once.
    if (!quitting_.load() && pending_.size() + (current_ ? 1 : 0) <= 1) {
      idle_.wait_for(guard, std::chrono::milliseconds(quitGraceMilliseconds_),
                     [&] { return pending_.empty() && !current_; });
    }
    // The rest is parked as it is: the writer stops at its next step (an
    // encode in progress gives up) and the queued jobs are taken from it.
    // The job in progress may be parked twice (early and final): its record
    // simply takes the same name again.
    quitting_.store(true);
    if (current_) unwritten.push_back(copyForQuit(*current_));
    for (auto& job : pending_) {
      budget_.releaseHeld(job->heldBytes);
      unwritten.push_back(std::move(*job));
    }
    pending_.clear();
  }
  if (final) {
    // A last try for entries that wait for their folder (a few small files each).
    workerQueue_->async([this] {
      if (!kept_.empty()) retryKeptOnQueue();
    });
    // Ends the thread: the queue's jobs read the user defaults, which go away
    // when the process ends. The kept entries are this thread's from here on.
    workerQueue_->stop();
  }
  parkAtQuit(unwritten, final);
  if (final) {
    std::lock_guard<std::mutex> guard(lock_);
    shutdownComplete_ = true;
  }
}

void VexmoraCaptureHistory::parkAtQuit(std::vector<HistoryWriteJob>& jobs, bool withKept) {
  // The records' files other than their pictures are made on this thread
  // (cheap); the pictures are read back from the spool, packed and written
  // by a few threads at once: a quit on a busy machine gets more of it that
  // way, and no more pictures are in memory than there are threads.
  struct Parking {
    QuitSpoolRecord record;
    HistoryWriteJob job;  // whose pictures are still to be read (none for a kept entry)
  };
  std::vector<Parking> records;
  const uint64_t generation = currentGeneration();
  for (HistoryWriteJob& job : jobs) {
    if (job.generation != generation) continue;  // the history was cleared meanwhile
    Parking parking;
    if (!describeEntry(job, &parking.record.entry)) continue;
    parking.record.entry.png = job.png;
    parking.record.entry.sourcePng = job.sourcePng;
    parking.job = std::move(job);
    records.push_back(std::move(parking));
  }
  if (withKept) {
    for (const EncodedHistoryEntry& entry : kept_) {
      // Parked at an earlier quit and still there: nothing to write again.
      if (!entry.spoolPath.isEmpty() && QFile::exists(entry.spoolPath)) continue;
      Parking parking;
      parking.record.entry = entry;
      records.push_back(std::move(parking));
    }
    kept_.clear();
  }
  for (Parking& parking : records) parking.record.searchText = takePendingSearchText(parking.record.entry.identifier);

  const QStringList folders = historyQuitSpoolFolders();
  QuitSpoolPacking packing;
  {
    std::lock_guard<std::mutex> guard(lock_);
    packing = quitPacking_;
  }
  std::vector<QString> errors(records.size());
  std::vector<char> parked(records.size(), 0), unreadable(records.size(), 0);
  std::atomic<size_t> next{0};
  auto writeSome = [&] {
    for (size_t i = next++; i < records.size(); i = next++) {
      QuitSpoolRecord& record = records[i].record;
      HistoryWriteJob& job = records[i].job;
      if (record.entry.png.isEmpty()) record.rawImage = job.spooledImage ? job.spooledImage->read() : job.image;
      if (job.hasEditableDocument && record.entry.sourcePng.isEmpty()) {
        record.rawSource = job.spooledSource ? job.spooledSource->read() : job.editableSource;
      }
      job = HistoryWriteJob();
      if (record.entry.png.isEmpty() && record.rawImage.isNull()) {
        unreadable[i] = 1;
        errors[i] = QString::fromStdString(record.entry.stem);
      } else {
        for (const QString& folder : folders) {
          if (!writeQuitSpoolRecord(folder, record, &errors[i], packing).isEmpty()) {
            parked[i] = 1;
            break;
          }
        }
      }
      records[i] = Parking();  // its pixels go as soon as they are on disk
    }
  };
  std::vector<std::thread> writers;
  const size_t helpers = std::min<size_t>(records.size() > 1 ? records.size() - 1 : 0, 3);
  for (size_t i = 0; i < helpers; ++i) {
    try {
      writers.emplace_back(writeSome);
    } catch (...) {
      break;  // this thread writes the rest
    }
  }
  writeSome();
  for (std::thread& writer : writers) writer.join();

  int lost = 0;
  int count = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (parked[i]) {
      ++count;
    } else if (unreadable[i]) {
      ++lost;
      logHistoryLine(QStringLiteral("截图历史未能记录: 退出时无法读取 %1").arg(errors[i]));
    } else {
      ++lost;
      logHistoryLine(QStringLiteral("截图历史未能记录: 退出时无法暂存: %1").arg(errors[i]));
    }
  }
  if (count > 0) logHistoryLine(QStringLiteral("截图历史: 退出时暂存 %1 项，下次启动时写入").arg(count));
  if (lost > 0 && !noteEntriesLostAtQuit(lost)) {
    logHistoryLine(QStringLiteral("截图历史未能记录: 无法记下退出时未能暂存的 %1 项").arg(lost));
  }
}

void VexmoraCaptureHistory::finishSpooledEntries() {
  if (selfTestRunning()) return;
  workerQueue_->async([this] { finishSpoolOnQueue(); });
}

void VexmoraCaptureHistory::finishSpoolOnQueue() {
  // What a kill in the middle of a quit's parking left: never a record (a
  // quit already under way parks through such names itself).
  if (!quitting_.load()) removeLeftoverQuitSpoolFiles();
  // A parked record that no longer reads goes, counted in the note with what
  // the last quit lost: the count stays until the user has been told.
  int unnoted = 0;
  auto dropUnreadable = [&unnoted](const QString& path) {
    if (!noteEntriesLostAtQuit(1)) ++unnoted;
    QFile::remove(path);
  };
  bool wroteAny = false;
  for (const QString& folder : historyQuitSpoolFolders()) {
    for (const QString& path : quitSpoolRecordPaths(folder)) {
      if (quitting_.load()) return;  // the next start goes on from here
      std::optional<QuitSpoolRecord> record = readQuitSpoolRecord(path);
      if (!record) {
        logHistoryLine(QStringLiteral("截图历史未能记录: 暂存的记录无法读取 %1").arg(path));
        dropUnreadable(path);
        continue;
      }
      EncodedHistoryEntry entry = std::move(record->entry);
      entry.generation = currentGeneration();
      entry.spoolPath = path;
      if (!record->searchText.isEmpty()) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!pendingSearchText_.contains(entry.identifier)) pendingSearchText_.insert(entry.identifier, record->searchText);
      }
      if (entry.png.isEmpty()) {
        auto png = encodePngForHistory(record->rawImage, &quitting_);
        record->rawImage = QImage();
        if (!png) {
          if (quitting_.load()) return;
          logHistoryLine(QStringLiteral("截图历史未能记录: %1 the picture could not be encoded").arg(entry.identifier));
          dropUnreadable(path);
          continue;
        }
        entry.png = std::move(*png);
      }
      if (entry.hasEditableDocument && entry.sourcePng.isEmpty()) {
        auto source = encodePngForHistory(record->rawSource, &quitting_);
        record->rawSource = QImage();
        if (!source) {
          if (quitting_.load()) return;
          logHistoryLine(QStringLiteral("截图历史未能记录: %1 the editable picture could not be encoded").arg(entry.identifier));
          dropUnreadable(path);
          continue;
        }
        entry.sourcePng = std::move(*source);
      }
      // Behind the entries that already wait for the folder, as on any write.
      if (!kept_.empty()) retryKeptOnQueue();
      HistoryWriteOutcome result;
      if (kept_.empty()) {
        try {
          result = commit(entry);
        } catch (...) {
          result.kind = HistoryWriteOutcome::Failed;
        }
      } else {
        result.kind = HistoryWriteOutcome::Failed;
      }
      if (result.kind == HistoryWriteOutcome::Failed) {
        bool kept;
        {
          std::lock_guard<std::mutex> guard(lock_);
          kept = budget_.keepFailed(entry.bytes());
        }
        // Beyond the bound the record simply stays for the next start.
        if (kept) {
          kept_.push_back(std::move(entry));
          tell(historyNoticeForProblem(historyWriteProblemForErrno(result.errnoValue)));
          scheduleRetry();
        }
        continue;
      }
      wroteAny = wroteAny || result.kind == HistoryWriteOutcome::Written;
      QFile::remove(path);
    }
  }
  // Records the last quit could not keep, and parked records that no longer
  // read, told together with how many there were; the note goes once the
  // notice is on the screen (a quit before that leaves it for the next start).
  const int noted = readEntriesLostAtQuit();
  if (noted + unnoted > 0) tell(HistoryNotice::LostAtLastQuit, noted + unnoted, [noted] { forgetEntriesLostAtQuit(noted); });
  if (wroteAny) {
    if (kept_.empty()) noteWrittenWithNothingKept();
    cleanupHistory();
    noteChanged();
  }
}

void VexmoraCaptureHistory::setQuitPackingForTesting(QuitSpoolPacking packing) {
  std::lock_guard<std::mutex> guard(lock_);
  quitPacking_ = packing;
}

void VexmoraCaptureHistory::setQuitGraceForTesting(int milliseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  quitGraceMilliseconds_ = milliseconds;
}

}  // namespace vex::history
