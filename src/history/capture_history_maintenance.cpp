// Search texts, deletion, clearing and the retention clean-up.

#include "history/capture_history.h"

#include "history/history_entry_format.h"
#include "history/history_entry_repair.h"
#include "history/history_folder_io.h"
#include "platform/base/png_wholeness.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/base/thread_priority.h"
#include "platform/data/image_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

namespace vex::history {

namespace {

std::mutex gRepairWriteFaultLock;
std::function<bool(const std::string&)> gRepairWriteFault;

void logCleanupFailure(const char* format, const QString& detail) {
  vex::platform::logLine(QString::fromUtf8(format).arg(detail).toStdString());
}

// Name parts the clean-up and clearing look at: the trailing ".tmp" dropped,
// the lower-cased extension, and the stem before it.
struct NameParts {
  bool temporary = false;
  std::string extension;
  std::string_view stem;  // without the extension
};

NameParts splitName(std::string_view name) {
  NameParts parts;
  if (name.size() >= 4 && name.substr(name.size() - 4) == ".tmp") {
    parts.temporary = true;
    name.remove_suffix(4);
  }
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.stem = name;
    return parts;
  }
  parts.extension.assign(name.substr(dot + 1));
  for (char& c : parts.extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  parts.stem = name.substr(0, dot);
  return parts;
}

bool isEntryExtension(const std::string& extension, bool withSearch) {
  return extension == "png" || extension == "meta" || extension == "content" ||
         extension == "edit" || (withSearch && extension == "search");
}

std::string_view withoutSource(std::string_view stem) {
  constexpr std::string_view kSource = ".source";
  if (stem.size() > kSource.size() && stem.substr(stem.size() - kSource.size()) == kSource) {
    stem.remove_suffix(kSource.size());
  }
  return stem;
}

bool splitEntryURL(const QUrl& url, QString* folder, std::string* name) {
  if (!url.isLocalFile()) return false;
  const QFileInfo info(url.toLocalFile());
  auto bytes = vex::history::losslessUtf8(info.fileName(), true);
  if (!bytes || bytes->isEmpty()) return false;
  *folder = info.path();
  *name = bytes->toStdString();
  return true;
}

void keepFirstError(HistoryError* error, const QString& message, int code) {
  if (error && error->message.isEmpty()) {
    *error = HistoryError{QString::fromLatin1(kHistoryErrorDomain), code, message};
  }
}

bool writeSearchFile(const HistoryFolder& folder, const std::string& stem, const QString& text,
                     const std::string& temporaryName) {
  auto utf8 = vex::history::losslessUtf8(text, false);
  if (!utf8 || utf8->isEmpty()) return false;
  std::string_view bytes = truncateUtf8Prefix(std::string_view(utf8->constData(), size_t(utf8->size())),
                                              kHistorySearchLimit);
  return folder.writeAtomically(stem + ".search", temporaryName,
                                QByteArray(bytes.data(), qsizetype(bytes.size())), nullptr);
}

QImage decodePicture(const HistoryFolder& folder, const std::string& name) {
  if (!folder.isRegularFile(name)) return {};
  QImageReader reader(folder.pathOf(name), "png");
  return platform::readImageWithinBudget(reader, kHistoryImageBudgetBytes);
}

// One file a mend writes, in place at once or not at all.
bool writeRepairFile(const HistoryFolder& folder, const std::string& name, const QByteArray& bytes, QString* error) {
  {
    std::lock_guard<std::mutex> guard(gRepairWriteFaultLock);
    if (gRepairWriteFault && gRepairWriteFault(name)) {
      *error = QStringLiteral("%1: %2").arg(folder.pathOf(name), QString::fromLocal8Bit(std::strerror(ENOSPC)));
      return false;
    }
  }
  return folder.writeAtomically(name, name + ".tmp", bytes, error);
}

// A listed entry's picture that may be cut short or emptied, judged by its
// first and last bytes alone (a full decode of every picture would cost too much).
bool listedPictureMayBeDamaged(const HistoryFolder& folder, const std::string& name) {
  const auto whole = folder.pngLooksWhole(name);
  return whole && !*whole;  // unreadable now: nothing to judge by
}

// Moves every file of the set aside under a name no clean-up or clearing
// ever takes, so that what is left of a damaged entry is never deleted.
// False when a file could not be moved: the set then stays as it is.
bool setAside(const HistoryFolder& folder, const std::string& stem) {
  bool all = true;
  for (const char* extension : {".png", ".meta", ".content", ".source.png", ".edit", ".search"}) {
    const std::string name = stem + extension;
    if (!folder.exists(name)) continue;
    QString error;
    if (!folder.rename(name, name + kSetAsideSuffix, &error)) {
      logCleanupFailure("保留损坏的截图历史失败: %1", error);
      all = false;
    }
  }
  logCleanupFailure("截图历史已损坏且无法重建，文件已保留: %1", QString::fromStdString(stem));
  return all;
}

// The sets the folder holds, by the stem of any of their files but the
// temporary ones: a set counts also when its picture is gone.
std::set<std::string> setStemsIn(const HistoryFolder::Listing& items) {
  std::set<std::string> stems;
  for (const auto& item : items.items) {
    if (!item.regular) continue;
    const NameParts parts = splitName(item.name);
    if (parts.temporary || !isEntryExtension(parts.extension, true)) continue;
    const std::string_view stem = parts.extension == "png" ? withoutSource(parts.stem) : parts.stem;
    if (parseHistoryStem(stem)) stems.emplace(stem);
  }
  return stems;
}

bool metaLists(const HistoryFolder& folder, const std::string& metaName, const HistoryStem& stem) {
  const auto meta = folder.readBounded(metaName, kHistoryMetaLimit);
  return meta && parseHistoryMeta(std::string_view(meta->constData(), size_t(meta->size())), stem).has_value();
}

// What became of one set the repair looked at.
enum class SetMend { Untouched, Changed, Failed };

// Mends one set whose picture or meta file is damaged or gone: a set whose
// picture still reads gets a new meta file; one whose picture is gone or does
// not read is made again from its editable source (with its edit drawn over
// it); one with neither picture nor source left that reads is set aside; one
// with neither picture nor source at all is left to the clean-up (what an
// interrupted write leaves). `readThrough`: the picture counts as read only
// when every byte of it checks (a picture damaged inside its pixel data may
// decode into wrong pixels, or not at all). Failed: a write the mend needed
// did not happen (a full disk); nothing of the set was removed.
SetMend repairSet(const HistoryFolder& folder, const std::string& stemText, bool entryListed, bool readThrough,
                  std::mutex& setFilesLock) {
  const auto stem = parseHistoryStem(stemText);
  if (!stem) return SetMend::Untouched;
  const std::string pictureName = stemText + ".png";
  const std::string sourceName = stemText + ".source.png";
  HistorySetCondition condition;
  condition.entryListed = entryListed;
  // A deletion on another thread takes the set's files under this lock: a
  // set found half deleted is never made again or set aside.
  std::lock_guard<std::mutex> removal(setFilesLock);
  condition.pictureExists = folder.isRegularFile(pictureName);
  condition.sourceExists = folder.isRegularFile(sourceName);
  if (!condition.pictureExists && !condition.sourceExists) return SetMend::Untouched;  // interrupted, or deleted
  QImage picture;
  if (condition.pictureExists) {
    if (!readThrough || platform::pngFileReadsWhole(QFile::encodeName(folder.pathOf(pictureName)).toStdString())) {
      picture = decodePicture(folder, pictureName);
    }
    condition.pictureReads = !picture.isNull();
  }
  QImage source;
  if (!condition.pictureReads && condition.sourceExists) {
    source = decodePicture(folder, sourceName);
    condition.sourceReads = !source.isNull();
  }
  const HistorySetRepair repair = decideHistorySetRepair(condition);
  if (repair == HistorySetRepair::Keep || repair == HistorySetRepair::LeaveToCleanup) return SetMend::Untouched;
  if (repair == HistorySetRepair::SetAside) {
    return setAside(folder, stemText) ? SetMend::Changed : SetMend::Failed;
  }
  QString error;
  const std::string metaName = stemText + ".meta";
  if (repair == HistorySetRepair::RebuildPicture) {
    picture = renderHistoryPictureFromSource(source, folder.readBounded(stemText + ".edit", kHistoryEditLimit));
    source = QImage();
    const auto png = encodePngForHistory(picture, nullptr);
    if (!png || !writeRepairFile(folder, pictureName, *png, &error)) {
      logCleanupFailure("重建截图历史图片失败: %1", error.isEmpty() ? QString::fromStdString(pictureName) : error);
      return SetMend::Failed;
    }
    logCleanupFailure(condition.pictureExists ? "截图历史图片已损坏，已按原图重建: %1" : "截图历史图片已丢失，已按原图重建: %1",
                      QString::fromStdString(pictureName));
    // A meta file that reads lists the entry again as it is.
    if (condition.entryListed || metaLists(folder, metaName, *stem)) return SetMend::Changed;
  }
  const auto damaged = folder.readBounded(metaName, kHistoryMetaLimit);
  const std::string text =
      rebuildHistoryMeta(damaged ? std::string_view(damaged->constData(), size_t(damaged->size())) : std::string_view(),
                         *stem, picture.width(), picture.height());
  if (!writeRepairFile(folder, metaName, QByteArray::fromStdString(text), &error)) {
    logCleanupFailure("重建截图历史元数据失败: %1", error);
    return SetMend::Failed;
  }
  logCleanupFailure("截图历史元数据已损坏，已按图片重建: %1", QString::fromUtf8(metaName.c_str()));
  return SetMend::Changed;
}

struct RepairOutcome {
  int changed = 0;
  // Sets a mend was needed for and could not be written: kept as they are
  // until a start (or clean-up) that can mend them.
  std::set<std::string> unmended;
};

// Mends every set of the folder whose picture or meta file is damaged or
// gone. Listed entries are looked at only when `checkListed` (once as the
// store starts), by their pictures' first and last bytes.
RepairOutcome repairDamagedSets(const HistoryFolder& folder, const HistoryFolder::Listing& items,
                                const std::set<std::string>& validStems, bool checkListed, std::mutex& setFilesLock) {
  RepairOutcome outcome;
  for (const std::string& stemText : setStemsIn(items)) {
    const bool listed = validStems.count(stemText) > 0;
    if (listed && (!checkListed || !listedPictureMayBeDamaged(folder, stemText + ".png"))) continue;
    switch (repairSet(folder, stemText, listed, false, setFilesLock)) {
      case SetMend::Changed: ++outcome.changed; break;
      case SetMend::Failed: outcome.unmended.insert(stemText); break;
      case SetMend::Untouched: break;
    }
  }
  return outcome;
}

std::set<std::string> stemsOf(const QList<VexmoraCaptureHistoryEntry>& entries) {
  std::set<std::string> stems;
  for (const auto& entry : entries) {
    stems.insert(makeHistoryStem(entry.createdUnixMilliseconds, entry.identifier.toStdString()));
  }
  return stems;
}

}  // namespace

void failHistoryRepairWritesForTesting(std::function<bool(const std::string& name)> fails) {
  std::lock_guard<std::mutex> guard(gRepairWriteFaultLock);
  gRepairWriteFault = std::move(fails);
}

void VexmoraCaptureHistory::rebuildDamagedEntries() {
  const QString path = historyDirectoryPath();
  if (path.isEmpty()) return;
  auto folder = HistoryFolder::open(path);
  if (!folder) return;
  auto items = folder->list(false);
  if (!items || items->items.empty()) return;
  QList<Entry> entries = enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
  if (repairDamagedSets(*folder, *items, stemsOf(entries), true, setFilesLock_).changed > 0) {
    noteChanged();
    entries = enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
  }
  std::vector<std::string> stems;
  stems.reserve(size_t(entries.size()));
  for (const Entry& entry : entries)
    stems.push_back(makeHistoryStem(entry.createdUnixMilliseconds, entry.identifier.toStdString()));
  startReadThrough(path, std::move(stems));
}

void VexmoraCaptureHistory::startReadThrough(const QString& path, std::vector<std::string> stems) {
  if (stems.empty()) return;
  std::lock_guard<std::mutex> guard(readThroughLock_);
  if (readThroughStopped_.load() || readThrough_.joinable()) return;
  // Every picture read through, newest first, on a thread of its own that
  // gives way to the rest: the history queue stays free for new entries, and
  // a picture found damaged is mended there between them.
  readThrough_ = std::thread([this, path, stems = std::move(stems)] {
    platform::lowerThisThreadPriority();
    auto folder = HistoryFolder::open(path);
    if (!folder) return;
    for (const std::string& stem : stems) {
      if (readThroughStopped_.load()) return;
      const std::string name = stem + ".png";
      if (platform::pngFileReadsWhole(QFile::encodeName(folder->pathOf(name)).toStdString(), &readThroughStopped_) ||
          !folder->isRegularFile(name))
        continue;
      // A read that a quit stopped found nothing wrong.
      if (readThroughStopped_.load()) return;
      workerQueue_->async([this, path, stem] { mendUnreadablePicture(path, stem); });
    }
  });
}

void VexmoraCaptureHistory::waitUntilPicturesReadThrough() {
  waitUntilIdle();  // the start's own pass starts the read-through
  std::thread running;
  {
    std::lock_guard<std::mutex> guard(readThroughLock_);
    running = std::move(readThrough_);
  }
  if (running.joinable()) running.join();
  waitUntilIdle();
}

void VexmoraCaptureHistory::stopReadThrough() {
  std::thread running;
  {
    std::lock_guard<std::mutex> guard(readThroughLock_);
    readThroughStopped_.store(true);
    running = std::move(readThrough_);
  }
  if (running.joinable()) running.join();
}

void VexmoraCaptureHistory::mendUnreadablePicture(const QString& path, const std::string& stem) {
  if (readThroughStopped_.load() || historyDirectoryPath() != path) return;  // quitting, or moved meanwhile
  auto folder = HistoryFolder::open(path);
  if (!folder) return;
  const auto parsed = parseHistoryStem(stem);
  if (!parsed) return;
  const bool listed =
      entryIfValidImageURL(QUrl::fromLocalFile(folder->pathOf(stem + ".png"))).has_value();
  if (repairSet(*folder, stem, listed, true, setFilesLock_) == SetMend::Changed) noteChanged();
}

bool VexmoraCaptureHistory::writeSearchTextFromQueue(const HistoryFolder& folder, const std::string& stem,
                                                     const QString& text) {
  return writeSearchFile(folder, stem, text, stem + ".search.tmp");
}

bool VexmoraCaptureHistory::writeSearchText(const QString& text, const QUrl& imageURL) {
  if (text.isEmpty() || imageURL.isEmpty()) return false;
  // Search files are written on the history queue only, so the clean-up
  // there never removes a temporary search file while it is being written.
  if (workerQueue_->isCurrent()) return writeSearchTextOnQueue(text, imageURL);
  bool written = false;
  workerQueue_->sync([&] { written = writeSearchTextOnQueue(text, imageURL); });
  return written;
}

bool VexmoraCaptureHistory::writeSearchTextOnQueue(const QString& text, const QUrl& imageURL) {
  QString folderPath;
  std::string name;
  if (!splitEntryURL(imageURL, &folderPath, &name)) return false;
  NameParts parts = splitName(name);
  if (parts.temporary || parts.extension != "png") return false;
  auto folder = HistoryFolder::open(folderPath);
  if (!folder) return false;
  const bool written = writeSearchTextFromQueue(*folder, std::string(parts.stem), text);
  noteChanged();
  return written;
}

bool VexmoraCaptureHistory::attachSearchText(const QString& text, const QString& identifier) {
  if (text.isEmpty() || identifier.isEmpty() || qEnvironmentVariableIsSet("VEXMORA_SELF_TEST")) {
    return false;
  }
  // Parked first; the lookup and the file write run on the history queue (a
  // lookup lists the whole folder, too slow for the main thread). A write of
  // the entry queued earlier takes the parked text itself; a write queued
  // later finds it still parked when the lookup finds no entry.
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (shutDown_) return false;
    pendingSearchText_.insert(identifier, text);
  }
  workerQueue_->async([this, identifier] { writeParkedSearchText(identifier); });
  return true;
}

void VexmoraCaptureHistory::writeParkedSearchText(const QString& identifier) {
  auto entry = entryForIdentifier(identifier);
  if (!entry) return;  // not written yet: its write takes the text
  QString text;
  {
    std::lock_guard<std::mutex> guard(lock_);
    text = pendingSearchText_.take(identifier);
  }
  if (text.isEmpty()) return;  // the entry's write has taken it
  writeSearchTextOnQueue(text, entry->imageURL);
}

bool VexmoraCaptureHistory::removeHistoryURLIfPresent(const QUrl& url, HistoryError* error) {
  QString folderPath;
  std::string name;
  if (!splitEntryURL(url, &folderPath, &name)) {
    keepFirstError(error, QStringLiteral("%1: invalid file name").arg(url.toString()), EINVAL);
    return false;
  }
  int e = 0;
  auto folder = HistoryFolder::open(folderPath, &e);
  if (!folder) {
    if (e == ENOENT) return true;  // no folder, no file
    keepFirstError(error, QStringLiteral("%1: %2").arg(folderPath, QString::fromLocal8Bit(std::strerror(e))), e);
    return false;
  }
  QString message;
  if (folder->removeIfPresent(name, &message, &e)) return true;
  keepFirstError(error, message, e);
  return false;
}

bool VexmoraCaptureHistory::deleteEntry(const Entry& entry, HistoryError* error) {
  // Even a partial removal changes what a listing finds.
  struct Changed {
    VexmoraCaptureHistory* store;
    ~Changed() { store->noteChanged(); }
  } changed{this};
  const QFileInfo image(entry.imagePath());
  const std::string stem = makeHistoryStem(entry.createdUnixMilliseconds, entry.identifier.toStdString());
  if (stem.empty() || image.fileName().isEmpty()) {
    keepFirstError(error, QStringLiteral("invalid history entry"), EINVAL);
    return false;
  }
  const QString folder = image.path() + u'/';
  const QString stemText = QString::fromStdString(stem);
  auto remove = [&](const char* extension) {
    return removeHistoryURLIfPresent(QUrl::fromLocalFile(folder + stemText + QLatin1String(extension)), error);
  };
  std::lock_guard<std::mutex> removal(setFilesLock_);
  // The editable source first: a set with its source and without its picture
  // is made again from it, so a deletion cut short (a crash, a file that
  // would not go) must leave the picture, never the source alone.
  bool ok = remove(".source.png");
  if (!ok) return false;
  ok = remove(".edit");
  ok = removeHistoryURLIfPresent(entry.imageURL, error) && ok;
  for (const char* extension : {".meta", ".content", ".search"}) ok = remove(extension) && ok;
  return ok;
}

bool VexmoraCaptureHistory::deleteArtifactWithIdentifier(const QString& identifier) {
  auto entry = entryForIdentifier(identifier);
  if (!entry) return false;
  HistoryError error;
  if (!deleteEntry(*entry, &error)) {
    logCleanupFailure("删除截图历史失败: %1", error.message);
    return false;
  }
  return true;
}

bool VexmoraCaptureHistory::clearHistory(HistoryError* error) {
  struct Changed {
    VexmoraCaptureHistory* store;
    ~Changed() { store->noteChanged(); }
  } changed{this};
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++generation_;  // writes queued and not yet started now write nothing
  }
  workerQueue_->sync([] {});
  const QString path = historyDirectoryPath();
  if (path.isEmpty()) return true;
  int e = 0;
  auto folder = HistoryFolder::open(path, &e);
  if (!folder) {
    if (e == ENOENT) return true;
    keepFirstError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e))), e);
    return false;
  }
  auto items = folder->list(true, &e);
  if (!items) {
    keepFirstError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e))), e);
    return false;
  }
  bool ok = true;
  auto remove = [&](const std::string& name) {
    QString message;
    int removeErrno = 0;
    if (!folder->removeIfPresent(name, &message, &removeErrno) && removeErrno != ENOENT) {
      ok = false;
      keepFirstError(error, message, removeErrno);
    }
  };
  std::lock_guard<std::mutex> removal(setFilesLock_);
  remove(kEditableSchemaMarkerName);
  // Editable sources before everything else: a clearing cut short leaves
  // whole entries or pictures, never a source that the next start would make
  // an entry of again.
  for (const bool sources : {true, false}) {
    for (const auto& item : items->items) {
      if (item.name == kEditableSchemaMarkerName) continue;
      NameParts parts = splitName(item.name);
      if (!isEntryExtension(parts.extension, true)) continue;
      if (!parseHistoryStem(withoutSource(parts.stem))) continue;
      const bool source = parts.extension == "png" && withoutSource(parts.stem) != parts.stem;
      if (source == sources) remove(std::string(item.name));
    }
  }
  if (!ok) return false;
  std::lock_guard<std::mutex> guard(lock_);
  editableSchemaReady_ = false;
  return true;
}

QList<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::validEntriesAfterCleaningInvalidHistoryFiles() {
  const QString path = historyDirectoryPath();
  if (path.isEmpty()) return {};
  auto folder = HistoryFolder::open(path);
  if (!folder) return {};
  auto items = folder->list(false);
  if (!items || items->items.empty()) return {};
  QList<Entry> entries = enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
  std::set<std::string> validStems = stemsOf(entries);
  // A set whose picture or meta file is damaged is mended or set aside, not
  // deleted; one whose mend could not be written stays as it is.
  const RepairOutcome repaired = repairDamagedSets(*folder, *items, validStems, false, setFilesLock_);
  if (repaired.changed > 0) {
    noteChanged();
    entries = enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
    validStems = stemsOf(entries);
  }
  for (const auto& item : items->items) {
    NameParts parts = splitName(item.name);
    if (!isEntryExtension(parts.extension, true)) continue;
    std::string_view stem = parts.extension == "png" ? withoutSource(parts.stem) : parts.stem;
    if (!parseHistoryStem(stem)) continue;
    if (!parts.temporary && (validStems.count(std::string(stem)) || repaired.unmended.count(std::string(stem)))) continue;
    QString message;
    int e = 0;
    if (!folder->removeIfPresent(std::string(item.name), &message, &e) && e != ENOENT) {
      logCleanupFailure("清理无效历史文件失败: %1", message);
    }
  }
  return entries;
}

void VexmoraCaptureHistory::cleanupHistory() {
  const QList<Entry> entries = validEntriesAfterCleaningInvalidHistoryFiles();
  if (entries.isEmpty()) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count() *
                      1000;
  const int64_t retention = retentionDays() * 86400000LL;
  const uint64_t maximum = maximumEntries();
  uint64_t surviving = 0;
  for (const Entry& entry : entries) {
    const int64_t created = entry.createdUnixMilliseconds;
    const bool expired = now >= 1 && created >= 1 && created <= now && now - created >= retention;
    HistoryError error;
    if (expired) {
      if (!deleteEntry(entry, &error)) logCleanupFailure("清理过期历史失败: %1", error.message);
      continue;
    }
    if (++surviving > maximum && !deleteEntry(entry, &error)) {
      logCleanupFailure("清理超限历史失败: %1", error.message);
    }
  }
}

}  // namespace vex::history
