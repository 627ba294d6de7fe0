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

bool HistoryDockIndex::refreshIfStale() {
  const uint64_t stamp = store_.changeStamp();
  if (stamp == stamp_ && stamp_ != 0) return false;
  entries_ = store_.entriesWithLimit(kMaximumEntries);
  stamp_ = stamp;
  loadSearchTexts();
  return true;
}

void HistoryDockIndex::clear() {
  entries_.clear();
  searchTexts_.clear();
  stamp_ = 0;
  ++generation_;
  searchTextsLoaded_ = false;
}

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
