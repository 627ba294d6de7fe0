#pragma once
// The dock's memory of the history: the listed entries, newest first, and
// their search texts, so paging and every search keystroke work on memory
// instead of listing and reading the folder again. The listing is taken again
// only when the store reports a change; the search texts are read on a worker
// thread and arrive later (an entry whose text has not arrived yet does not
// match, as an entry without search text never does).

#include "history/capture_history.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace vex::history::dock {

class HistoryDockIndex final : public QObject {
 public:
  explicit HistoryDockIndex(VexmoraCaptureHistory& store, QObject* parent = nullptr);
  ~HistoryDockIndex() override;

  // Lists the folder again when the store changed since the last listing;
  // answers whether it did.
  bool refreshIfStale();
  // Whether a listing was ever taken and whether the store changed since.
  bool hasListing() const { return stamp_ != 0; }
  bool isStale() const;
  // Lists on a worker and takes the result on the main thread (then calls
  // `listed`); one listing at a time, a later request is folded into it.
  void refreshInBackground(std::function<void()> listed);
  // Forgets everything (the dock closed).
  void clear();

  const QList<VexmoraCaptureHistoryEntry>& entries() const { return entries_; }
  // The entries whose search text contains the query (ASCII letters folded);
  // every entry for an empty query.
  QList<VexmoraCaptureHistoryEntry> filtered(const QString& query) const;
  bool searchTextsLoaded() const { return searchTextsLoaded_; }
  // Called on the main thread when the search texts of the current listing arrived.
  void setSearchTextsArrived(std::function<void()> arrived) { arrived_ = std::move(arrived); }

 private:
  void loadSearchTexts();
  void takeListing(const QList<VexmoraCaptureHistoryEntry>& entries, uint64_t stamp);

  VexmoraCaptureHistory& store_;
  QList<VexmoraCaptureHistoryEntry> entries_;
  QHash<QString, std::string> searchTexts_;  // UTF-8, by identifier
  uint64_t stamp_ = 0;
  uint64_t generation_ = 0;
  bool searchTextsLoaded_ = false;
  bool listing_ = false, listAgain_ = false;
  std::function<void()> listed_;
  std::function<void()> arrived_;
};

}  // namespace vex::history::dock
