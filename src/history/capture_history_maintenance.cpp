// Search texts, deletion, clearing and the retention clean-up.

#include "history/capture_history.h"

#include "history/history_entry_format.h"
#include "history/history_entry_repair.h"
#include "history/history_folder_io.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/data/image_decoding.h"

#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

namespace vex::history {

namespace {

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

// A listed entry's picture that may be cut short or emptied, judged by its
// first and last bytes alone (a full decode of every picture would cost too much).
bool listedPictureMayBeDamaged(const HistoryFolder& folder, const std::string& name) {
  const auto whole = folder.pngLooksWhole(name);
  return whole && !*whole;  // unreadable now: nothing to judge by
}

// Moves every file of the set aside under a name no clean-up or clearing
// ever takes, so that what is left of a damaged entry is never deleted.
void setAside(const HistoryFolder& folder, const std::string& stem) {
  for (const char* extension : {".png", ".meta", ".content", ".source.png", ".edit", ".search"}) {
    const std::string name = stem + extension;
    if (!folder.exists(name)) continue;
    QString error;
    if (!folder.rename(name, name + kSetAsideSuffix, &error)) logCleanupFailure("保留损坏的截图历史失败: %1", error);
  }
  logCleanupFailure("截图历史已损坏且无法重建，文件已保留: %1", QString::fromStdString(stem));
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

// Mends the sets whose picture or meta file is damaged or gone: a set whose
// picture still reads gets a new meta file; one whose picture is gone or does
// not read is made again from its editable source (with its edit drawn over
// it); one with neither picture nor source left that reads is set aside; one
// with neither picture nor source at all is left to the clean-up (what an
// interrupted write leaves). Listed entries are looked at only when
// `checkListed` (once as the store starts). Answers how many sets were changed.
int repairDamagedSets(const HistoryFolder& folder, const HistoryFolder::Listing& items,
                      const std::set<std::string>& validStems, bool checkListed, std::mutex& setFilesLock) {
  int changed = 0;
  for (const std::string& stemText : setStemsIn(items)) {
    const auto stem = parseHistoryStem(stemText);
    const std::string pictureName = stemText + ".png";
    const std::string sourceName = stemText + ".source.png";
    HistorySetCondition condition;
    condition.entryListed = validStems.count(stemText) > 0;
    if (condition.entryListed && (!checkListed || !listedPictureMayBeDamaged(folder, pictureName))) continue;
    // A deletion on another thread takes the set's files under this lock: a
    // set found half deleted is never made again or set aside.
    std::lock_guard<std::mutex> removal(setFilesLock);
    condition.pictureExists = folder.isRegularFile(pictureName);
    condition.sourceExists = folder.isRegularFile(sourceName);
    if (!condition.pictureExists && !condition.sourceExists) continue;  // an interrupted write, or deleted
    QImage picture;
    if (condition.pictureExists) {
      picture = decodePicture(folder, pictureName);
      condition.pictureReads = !picture.isNull();
    }
    QImage source;
    if (!condition.pictureReads && condition.sourceExists) {
      source = decodePicture(folder, sourceName);
      condition.sourceReads = !source.isNull();
    }
    const HistorySetRepair repair = decideHistorySetRepair(condition);
    if (repair == HistorySetRepair::Keep || repair == HistorySetRepair::LeaveToCleanup) continue;
    if (repair == HistorySetRepair::SetAside) {
      setAside(folder, stemText);
      ++changed;
      continue;
    }
    QString error;
    const std::string metaName = stemText + ".meta";
    if (repair == HistorySetRepair::RebuildPicture) {
      picture = renderHistoryPictureFromSource(source, folder.readBounded(stemText + ".edit", kHistoryEditLimit));
      source = QImage();
      const auto png = encodePngForHistory(picture, nullptr);
      if (!png || !folder.writeAtomically(pictureName, pictureName + ".tmp", *png, &error)) {
        logCleanupFailure("重建截图历史图片失败: %1", error.isEmpty() ? QString::fromStdString(pictureName) : error);
        continue;
      }
      logCleanupFailure(condition.pictureExists ? "截图历史图片已损坏，已按原图重建: %1" : "截图历史图片已丢失，已按原图重建: %1",
                        QString::fromStdString(pictureName));
      ++changed;
      // A meta file that reads lists the entry again as it is.
      if (condition.entryListed || metaLists(folder, metaName, *stem)) continue;
    }
    const auto damaged = folder.readBounded(metaName, kHistoryMetaLimit);
    const std::string text =
        rebuildHistoryMeta(damaged ? std::string_view(damaged->constData(), size_t(damaged->size())) : std::string_view(),
                           *stem, picture.width(), picture.height());
    if (!folder.writeAtomically(metaName, metaName + ".tmp", QByteArray::fromStdString(text), &error)) {
      logCleanupFailure("重建截图历史元数据失败: %1", error);
      continue;
    }
    logCleanupFailure("截图历史元数据已损坏，已按图片重建: %1", QString::fromUtf8(metaName.c_str()));
    if (repair == HistorySetRepair::RebuildMeta) ++changed;
  }
  return changed;
}

std::set<std::string> stemsOf(const QList<VexmoraCaptureHistoryEntry>& entries) {
  std::set<std::string> stems;
  for (const auto& entry : entries) {
    stems.insert(makeHistoryStem(entry.createdUnixMilliseconds, entry.identifier.toStdString()));
  }
  return stems;
}

}  // namespace

void VexmoraCaptureHistory::rebuildDamagedEntries() {
  const QString path = historyDirectoryPath();
  if (path.isEmpty()) return;
  auto folder = HistoryFolder::open(path);
  if (!folder) return;
  auto items = folder->list(false);
  if (!items || items->items.empty()) return;
  if (repairDamagedSets(*folder, *items, stemsOf(enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max())),
                        true, setFilesLock_) > 0)
    noteChanged();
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
  // A set whose picture or meta file is damaged is mended or set aside, not deleted.
  if (repairDamagedSets(*folder, *items, validStems, false, setFilesLock_) > 0) {
    noteChanged();
    entries = enumerateEntriesWithLimit(std::numeric_limits<uint64_t>::max());
    validStems = stemsOf(entries);
  }
  for (const auto& item : items->items) {
    NameParts parts = splitName(item.name);
    if (!isEntryExtension(parts.extension, true)) continue;
    std::string_view stem = parts.extension == "png" ? withoutSource(parts.stem) : parts.stem;
    if (!parseHistoryStem(stem)) continue;
    if (!parts.temporary && validStems.count(std::string(stem))) continue;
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
