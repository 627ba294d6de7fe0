/*
 * Holds the capture listing in memory, marked with the store's change stamp, beside a hash of
 * search texts by identifier. A listing comes either from refreshIfStale on the calling thread or
 * from refreshInBackground on a pool thread; both hand it to takeListing, which starts loading the
 * texts. Workers use the store through a bare pointer, so it must outlive them, and post their
 * results to the application object's thread, where the members are changed.
 */
#include "history/dock/history_dock_index.h"

#include "history/dock/history_dock_layout.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace vex::history::dock {

HistoryDockIndex::HistoryDockIndex(VexmoraCaptureHistory& store, QObject* parent)
    : QObject(parent), store_(store) {}

HistoryDockIndex::~HistoryDockIndex() = default;

// Stamp 0 stands for no listing, so a new or cleared index is stale whatever the store reports.
bool HistoryDockIndex::isStale() const { return stamp_ == 0 || store_.changeStamp() != stamp_; }

bool HistoryDockIndex::refreshIfStale() {
  const uint64_t stamp = store_.changeStamp();
  if (stamp == stamp_ && stamp_ != 0) return false;
  takeListing(store_.entriesWithLimit(kMaximumEntries), stamp);
  return true;
}

void HistoryDockIndex::takeListing(const QList<VexmoraCaptureHistoryEntry>& entries, uint64_t stamp) {
  entries_ = entries;
  stamp_ = stamp;
  loadSearchTexts();
}

void HistoryDockIndex::refreshInBackground(std::function<void()> listed) {
  // Replaced even while a listing is running, so the newest callback is the one called when it
  // lands.
  listed_ = std::move(listed);
  if (listing_) {
    listAgain_ = true;
    return;
  }
  listing_ = true;
  listAgain_ = false;
  QPointer<HistoryDockIndex> self(this);
  VexmoraCaptureHistory* store = &store_;
  QThreadPool::globalInstance()->start([self, store] {
    // The stamp first: a change during the listing makes it stale again.
    const uint64_t stamp = store->changeStamp();
    auto entries = std::make_shared<QList<VexmoraCaptureHistoryEntry>>(store->entriesWithLimit(kMaximumEntries));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, entries, stamp] {
          if (!self) return;
          self->listing_ = false;
          // An equal stamp means refreshIfStale took the same state meanwhile; keeping it avoids
          // reading the search texts again.
          if (stamp != self->stamp_) self->takeListing(*entries, stamp);
          if (self->listed_) self->listed_();
          // If the store goes from stamp 5 to 6 while the worker lists, the result carries 5,
          // isStale() holds and another listing starts.
          if (self->listAgain_ || self->isStale()) self->refreshInBackground(self->listed_);
        },
        Qt::QueuedConnection);
  });
}

void HistoryDockIndex::clear() {
  listAgain_ = false;
  entries_.clear();
  searchTexts_.clear();
  stamp_ = 0;
  // Search texts still being read carry the older number and are dropped when they arrive.
  ++generation_;
  searchTextsLoaded_ = false;
}

// The previous listing's texts stay in searchTexts_ until the new ones replace them; the
// generation lets only the latest load do so.
void HistoryDockIndex::loadSearchTexts() {
  const uint64_t generation = ++generation_;
  searchTextsLoaded_ = false;
  QPointer<HistoryDockIndex> self(this);
  VexmoraCaptureHistory* store = &store_;
  const QList<VexmoraCaptureHistoryEntry> entries = entries_;
  QThreadPool::globalInstance()->start([self, store, entries, generation] {
    const QList<std::optional<QString>> texts = store->searchTextsForEntries(entries);
    auto byIdentifier = std::make_shared<QHash<QString, std::string>>();
    for (qsizetype i = 0; i < entries.size() && i < texts.size(); ++i) {
      if (texts[i] && !texts[i]->isEmpty()) byIdentifier->insert(entries[i].identifier, texts[i]->toStdString());
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, byIdentifier, generation] {
          if (!self || self->generation_ != generation) return;
          self->searchTexts_ = std::move(*byIdentifier);
          self->searchTextsLoaded_ = true;
          if (self->arrived_) self->arrived_();
        },
        Qt::QueuedConnection);
  });
}

QList<VexmoraCaptureHistoryEntry> HistoryDockIndex::filtered(const QString& query) const {
  if (query.isEmpty()) return entries_;
  const std::string needle = query.toStdString();
  QList<VexmoraCaptureHistoryEntry> result;
  for (const VexmoraCaptureHistoryEntry& entry : entries_) {
    const auto text = searchTexts_.constFind(entry.identifier);
    if (text != searchTexts_.constEnd() && containsIgnoringAsciiCase(*text, needle)) result.append(entry);
  }
  return result;
}

}  // namespace vex::history::dock
