#pragma once
// The local capture history: finished captures, pins and clipboard entries
// kept as entry file sets in one folder, newest first, within the retention
// limits. One store per process (sharedHistory). Entries are written by one
// serial queue; every read works directly on the folder from the caller's
// thread. Failures inside the queue are logged; an entry whose folder cannot
// take it (full, read-only) is kept and tried again, and the user is told once.

#include "capture/output/capture_artifact.h"
#include "history/history_entry_format.h"
#include "history/history_quit_spool.h"
#include "history/history_write_budget.h"
#include "history/history_write_jobs.h"
#include "history/content/pin_content.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vex::platform {
class SerialQueue;
}

namespace vex::history {

class HistoryFolder;

inline constexpr char kHistoryErrorDomain[] = "com.vexmora.Vexmora.history";
inline constexpr char kEditableSchemaMarkerName[] = ".editable-schema-2";
inline constexpr uint64_t kHistoryListingCap = 10000;
// Appended to the files of a damaged set that nothing could mend: no
// clean-up, clearing or marker check takes a name that ends so.
inline constexpr char kSetAsideSuffix[] = ".damaged";

struct HistoryError {
  QString domain;
  int code = 0;
  QString message;
};

// One listed entry; made only by the listing, never kept between calls.
struct VexmoraCaptureHistoryEntry {
  QString identifier;  // 32 lower-case hexadecimal characters
  qint64 createdUnixMilliseconds = 0;
  QUrl imageURL;       // the entry's PNG file
  QString typeLabel;   // 1 to 16 UTF-16 units

  QString imagePath() const { return imageURL.toLocalFile(); }
};

class VexmoraCaptureHistory {
 public:
  using ArtifactPointer = vex::capture::VexmoraCaptureArtifact::Pointer;
  using Entry = VexmoraCaptureHistoryEntry;
  using Content = vex::history::VexmoraPinContentData;

  // The one store of the process, created on first use.
  static VexmoraCaptureHistory& sharedHistory();

  // Stores made directly are for tests and tools; the program uses sharedHistory.
  VexmoraCaptureHistory();
  ~VexmoraCaptureHistory();
  VexmoraCaptureHistory(const VexmoraCaptureHistory&) = delete;
  VexmoraCaptureHistory& operator=(const VexmoraCaptureHistory&) = delete;

  // Settings (user defaults).
  bool isEnabled() const;
  void setEnabled(bool enabled);
  bool isClipboardHistoryEnabled() const;
  void setClipboardHistoryEnabled(bool enabled);
  bool isPaused() const;
  void setPaused(bool paused);
  int64_t retentionDays() const;
  uint64_t maximumEntries() const;
  bool updateRetentionDays(int64_t days, uint64_t maximumEntries);

  // Folder. Paths are empty where the design says "none".
  QString defaultHistoryDirectoryPath() const;
  QString historyDirectoryPath() const;
  QUrl defaultHistoryDirectoryURL() const;
  QUrl historyDirectoryURL() const;
  bool usesCustomHistoryDirectory() const;
  // An empty URL selects the default folder.
  bool updateHistoryDirectoryURL(const QUrl& url, HistoryError* error);
  QString historyDirectoryCreatingIfNeeded(bool create);
  bool openHistoryFolder();

  // Submission (any thread). The artifact's pixels and editable document are
  // taken at submission, so a pin may drop its pixels right afterwards. The
  // caller never waits for earlier writes: pictures beyond the memory budget
  // wait in the spool. A write the folder refuses (full, read-only) is kept
  // and tried again, unless a completion takes its result.
  bool submitArtifact(const ArtifactPointer& artifact);
  bool submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel);
  bool submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                      const std::optional<Content>& content,
                      std::function<void(bool)> completion);
  bool submitClipboardArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                               const std::optional<Content>& content);
  // A submission whose entry is written only once `prerequisite` is ready
  // (a new pin: its own files are on disk before its history entry).
  // `prerequisiteMet`, when given, is asked on the history queue after that:
  // while it answers false (the pin's files did not reach the disk) the entry
  // waits with the kept ones and is written only once it answers true.
  bool submitArtifactAfter(std::shared_future<void> prerequisite, const ArtifactPointer& artifact,
                           const QString& typeLabel, const std::optional<Content>& content,
                           std::function<bool()> prerequisiteMet = nullptr);
  // The write itself; on the history queue only.
  bool persistArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                       const std::optional<Content>& content, uint64_t generation);

  // Search text.
  bool attachSearchText(const QString& text, const QString& identifier);
  std::optional<QString> searchTextForIdentifier(const QString& identifier);
  // Reads an already listed entry's search file through its known name, with
  // no second listing (the dock's search runs this once per entry).
  std::optional<QString> searchTextForEntry(const Entry& entry) const;
  // The same for many entries of one listing, opening their folder once.
  QList<std::optional<QString>> searchTextsForEntries(const QList<Entry>& entries) const;
  bool writeSearchText(const QString& text, const QUrl& imageURL);

  // Listing and lookups (calling thread).
  QList<Entry> entriesWithLimit(uint64_t limit) const;
  QList<Entry> enumerateEntriesWithLimit(uint64_t limit) const;
  bool hasAnyEntry() const;
  std::optional<Entry> entryIfValidImageURL(const QUrl& url) const;
  std::optional<Entry> entryForIdentifier(const QString& identifier) const;
  ArtifactPointer loadArtifactWithIdentifier(const QString& identifier) const;
  // The same; for an entry that is listed and does not load, `whyNot` says
  // why (a text to show, not yet localized). Left empty for no entry.
  ArtifactPointer loadArtifactWithIdentifier(const QString& identifier, QString* whyNot) const;
  std::optional<Content> loadPinContentWithIdentifier(const QString& identifier) const;

  // Deletion and maintenance.
  bool deleteArtifactWithIdentifier(const QString& identifier);
  bool deleteEntry(const Entry& entry, HistoryError* error);
  bool removeHistoryURLIfPresent(const QUrl& url, HistoryError* error);
  bool clearHistory(HistoryError* error);
  void cleanupHistory();
  QList<Entry> validEntriesAfterCleaningInvalidHistoryFiles();
  // Mends the sets whose picture or meta file is damaged or gone, listed
  // entries included (their pictures are judged by their first and last
  // bytes): a new meta file from a picture that reads, a new picture from the
  // editable source, or the files set aside where neither reads (history
  // queue; queued once as the store starts). Then reads every listed picture
  // through on a background thread and mends, on the history queue, each
  // that is damaged inside its data. A set whose mend cannot be written (a
  // full disk) stays as it is.
  void rebuildDamagedEntries();
  // Waits until the history queue has finished everything queued so far.
  void waitUntilIdle();
  // Waits until the pictures have been read through after the start and
  // every mend that found has been made (tests).
  void waitUntilPicturesReadThrough();
  // At quit: gives the queue a short while to finish, then parks what is
  // still unwritten (queued, being encoded, or kept for a refusing folder) in
  // the quit spool as it is and ends the history queue's thread, so a quit
  // never waits for the encoder. Later submissions and search texts are
  // refused. What cannot even be parked is noted for the next start. Any
  // thread; a second call returns once the first has finished.
  void shutdown();
  // At a termination signal, from any thread, while the main thread may
  // still be busy: parks what is unwritten now, as shutdown() does, but keeps
  // taking submissions (a copy the user made just before), which the quit's
  // own shutdown() then parks.
  void parkForQuit();
  // At launch: writes the entries the last quit parked (in the background),
  // and tells the user when the last quit lost any.
  void finishSpooledEntries();
  // How long shutdown lets the queue finish before parking what is left.
  void setQuitGraceForTesting(int milliseconds);
  // How the quit parks raw pictures (packed unless a benchmark compares).
  void setQuitPackingForTesting(QuitSpoolPacking packing);

  // Moves on after every change of the folder's entries or search texts
  // (written, deleted, cleared, cleaned up, folder moved), so a reader that
  // keeps a listing in memory knows when to list again. Any thread.
  uint64_t changeStamp() const { return changeStamp_.load(std::memory_order_acquire); }

  // Entries whose write failed and that wait for another try.
  size_t keptEntryCount() const;
  // Tries the kept entries again now (the retry timer does it by itself).
  void retryKeptEntries();
  // Told on the main thread, once until the history is written again, when
  // entries wait for a writable folder or one could not be recorded at all,
  // with how many entries it concerns (1 but for LostAtLastQuit, which counts
  // what the last quit lost and the parked records that no longer read).
  // The handler calls `shown` once the notice is on the screen: only then is
  // the count of the last quit forgotten. One handler for every store;
  // setting it does not create the shared store.
  using NoticeHandler = std::function<void(HistoryNotice, int count, std::function<void()> shown)>;
  static void setNoticeHandler(NoticeHandler handler);

  // The generation a queued write must still match (tests read it).
  uint64_t currentGeneration() const;
  // Runs at the start of every entry write on the history queue (tests use it
  // to hold the queue or to make a write fail).
  void setWriteProbeForTesting(std::function<void()> probe);
  // Replaces the memory and retry bounds (before anything is submitted).
  void setWriteBudgetForTesting(const HistoryWriteBudget& budget);
  uint64_t heldBytesForTesting() const;

 private:
  bool submit(const ArtifactPointer& artifact, const QString& typeLabel,
              const std::optional<Content>& content, std::function<void(bool)> completion,
              bool clipboard, std::shared_future<void> prerequisite = {},
              std::function<bool()> prerequisiteMet = nullptr);
  void runNextJob();
  // A copy of a queued job that the quit may park while the writer still
  // holds the original; under lock_.
  static HistoryWriteJob copyForQuit(const HistoryWriteJob& job);
  // The entry's files other than its pictures; false when the job is
  // refused as designed.
  static bool describeEntry(const HistoryWriteJob& job, EncodedHistoryEntry* entry);
  void parkAtQuit(std::vector<HistoryWriteJob>& jobs, bool withKept);
  void windDown(bool final);
  void finishSpoolOnQueue();
  void settleKept(const EncodedHistoryEntry& entry);
  static HistoryWriteJob snapshot(const ArtifactPointer& artifact, const QString& typeLabel,
                                  const std::optional<Content>& content, uint64_t generation);
  bool spool(HistoryWriteJob& job);
  // The writer: checks and encodes the job (into *encoded, for a kept retry),
  // then commits the encoded files to the folder.
  HistoryWriteOutcome persist(HistoryWriteJob& job, std::optional<EncodedHistoryEntry>* encoded);
  HistoryWriteOutcome commit(const EncodedHistoryEntry& entry);
  void runQueuedJob(HistoryWriteJob& job, bool& written);
  void keepFailedEntry(EncodedHistoryEntry entry, const HistoryWriteOutcome& outcome);
  void retryKeptOnQueue();
  void scheduleRetry();
  void tell(HistoryNotice notice, int count = 1, std::function<void()> shown = {});
  void noteWrittenWithNothingKept();
  bool runMarkerCheckLocked(const HistoryFolder& folder);
  bool writeSearchTextFromQueue(const HistoryFolder& folder, const std::string& stem,
                                const QString& text);
  bool writeSearchTextOnQueue(const QString& text, const QUrl& imageURL);
  void writeParkedSearchText(const QString& identifier);
  QString takePendingSearchText(const QString& identifier);
  QList<Entry> listEntries(uint64_t limit, const QString& onlyIdentifier) const;
  ArtifactPointer loadArtifactForEntry(const Entry& entry, QString* whyNot = nullptr) const;
  void startReadThrough(const QString& path, std::vector<std::string> stems);
  void stopReadThrough();
  void mendUnreadablePicture(const QString& path, const std::string& stem);

  std::unique_ptr<vex::platform::SerialQueue> workerQueue_;
  mutable std::mutex lock_;
  HistoryWriteBudget budget_;
  bool toldKept_ = false;  // told that entries wait for the folder
  bool toldLost_ = false;  // told that an entry could not be recorded
  bool retryScheduled_ = false;
  // History queue only: entries waiting for another try, oldest first.
  std::deque<EncodedHistoryEntry> kept_;
  int failedTries_ = 0;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  uint64_t generation_ = 1;
  bool editableSchemaReady_ = false;
  QHash<QString, QString> pendingSearchText_;
  bool shutDown_ = false;
  std::function<void()> writeProbe_;
  // Queued jobs not yet taken by the writer, and the one it works on; under lock_.
  std::deque<std::shared_ptr<HistoryWriteJob>> pending_;
  std::shared_ptr<HistoryWriteJob> current_;
  std::condition_variable idle_;  // with lock_: the writer took or finished a job
  // Set at quit: the writer stops encoding and leaves the rest to the spool.
  std::atomic<bool> quitting_{false};
  int quitGraceMilliseconds_ = 600;
  QuitSpoolPacking quitPacking_ = QuitSpoolPacking::Packed;
  std::mutex shutdownLock_;  // held for the whole of shutdown() and parkForQuit()
  // Held while an entry's files are removed (deletion, clearing) and while
  // the clean-up mends a set, so that the clean-up never makes again a set
  // that a deletion on the main thread has half removed. Never with lock_.
  std::mutex setFilesLock_;
  bool shutdownComplete_ = false;
  // The read-through of the pictures after the start; stopped at shutdown.
  std::mutex readThroughLock_;
  std::thread readThrough_;
  std::atomic<bool> readThroughStopped_{false};
  std::atomic<uint64_t> changeStamp_{1};
  void noteChanged() { changeStamp_.fetch_add(1, std::memory_order_acq_rel); }
};

}  // namespace vex::history
