#pragma once
// The local capture history: finished captures, pins and clipboard entries
// kept as entry file sets in one folder, newest first, within the retention
// limits. One store per process (sharedHistory). Entries are written by one
// serial queue; every read works directly on the folder from the caller's
// thread. Failures inside the queue are logged, never shown.

#include "capture/output/capture_artifact.h"
#include "history/history_entry_format.h"
#include "history/content/pin_content.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vex::platform {
class SerialQueue;
}

namespace vex::history {

class HistoryFolder;

inline constexpr char kHistoryErrorDomain[] = "com.vexmora.Vexmora.history";
inline constexpr char kEditableSchemaMarkerName[] = ".editable-schema-2";
inline constexpr uint64_t kHistoryListingCap = 10000;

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
  // taken at submission, so a pin may drop its pixels right afterwards.
  bool submitArtifact(const ArtifactPointer& artifact);
  bool submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel);
  bool submitArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                      const std::optional<Content>& content,
                      std::function<void(bool)> completion);
  bool submitClipboardArtifact(const ArtifactPointer& artifact, const QString& typeLabel,
                               const std::optional<Content>& content);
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
  std::optional<Content> loadPinContentWithIdentifier(const QString& identifier) const;

  // Deletion and maintenance.
  bool deleteArtifactWithIdentifier(const QString& identifier);
  bool deleteEntry(const Entry& entry, HistoryError* error);
  bool removeHistoryURLIfPresent(const QUrl& url, HistoryError* error);
  bool clearHistory(HistoryError* error);
  void cleanupHistory();
  QList<Entry> validEntriesAfterCleaningInvalidHistoryFiles();
  // Waits until the history queue has finished everything queued so far.
  void waitUntilIdle();
  // At quit: waits for every queued write and clean-up, then ends the history
  // queue's thread, so nothing runs on it while the process is torn down.
  // Later submissions and search texts are refused.
  void shutdown();

  // Moves on after every change of the folder's entries or search texts
  // (written, deleted, cleared, cleaned up, folder moved), so a reader that
  // keeps a listing in memory knows when to list again. Any thread.
  uint64_t changeStamp() const { return changeStamp_.load(std::memory_order_acquire); }

  // The generation a queued write must still match (tests read it).
  uint64_t currentGeneration() const;
  // Runs at the start of every entry write on the history queue (tests use it
  // to hold the queue or to make a write fail).
  void setWriteProbeForTesting(std::function<void()> probe);

 private:
  struct WriteJob;

  bool submit(const ArtifactPointer& artifact, const QString& typeLabel,
              const std::optional<Content>& content, std::function<void(bool)> completion,
              bool clipboard);
  bool persist(const WriteJob& job);
  static WriteJob snapshot(const ArtifactPointer& artifact, const QString& typeLabel,
                           const std::optional<Content>& content, uint64_t generation);
  bool runMarkerCheckLocked(const HistoryFolder& folder);
  bool writeSearchTextFromQueue(const HistoryFolder& folder, const std::string& stem,
                                const QString& text);
  bool writeSearchTextOnQueue(const QString& text, const QUrl& imageURL);
  void writeParkedSearchText(const QString& identifier);
  void runQueuedWrite(WriteJob& job, bool& written);
  QString takePendingSearchText(const QString& identifier);
  QList<Entry> listEntries(uint64_t limit, const QString& onlyIdentifier) const;
  ArtifactPointer loadArtifactForEntry(const Entry& entry) const;

  std::unique_ptr<vex::platform::SerialQueue> workerQueue_;
  mutable std::mutex lock_;
  uint64_t pendingWrites_ = 0;
  uint64_t generation_ = 1;
  bool editableSchemaReady_ = false;
  QHash<QString, QString> pendingSearchText_;
  bool shutDown_ = false;
  std::function<void()> writeProbe_;
  std::atomic<uint64_t> changeStamp_{1};
  void noteChanged() { changeStamp_.fetch_add(1, std::memory_order_acq_rel); }
};

}  // namespace vex::history
