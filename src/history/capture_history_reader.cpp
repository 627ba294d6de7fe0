// Listing, lookups and the readers of an entry's search, content and edit
// files. Readers run on their callers' threads without locks: a set is an
// entry only once its PNG exists, and the writer moves the PNG in last.

#include "history/capture_history.h"

#include "history/history_folder_io.h"
#include "platform/data/image_decoding.h"
#include "platform/data/property_list.h"
#include "platform/base/serial_queue.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vex::history {

namespace {


// Cuts the name at its last dot and gives back what follows it, in ASCII lower case; the rest
// keeps its case. "A.source.PNG" gives "png" and the rest "A.source"; a name without a dot gives
// an empty extension and itself as the rest. The rest is a view into the caller's name and lives
// no longer than that.
std::string lowerExtension(std::string_view name, std::string_view* rest) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    if (rest) *rest = name;
    return {};
  }
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (rest) *rest = name.substr(0, dot);
  return extension;
}

// Folder and file name of a local file URL, refusing what cannot be one of ours.
bool splitImageURL(const QUrl& url, QString* folder, std::string* name) {
  if (!url.isLocalFile()) return false;
  const QString path = url.toLocalFile();
  const qsizetype slash = path.lastIndexOf(u'/');
  // A path that ends in a slash names no file: in "/a/" the last slash is at 2 and the size is 3,
  // so it is refused.
  if (slash < 0 || slash + 1 >= path.size()) return false;
  auto nameBytes = vex::history::losslessUtf8(path.mid(slash + 1), true);
  if (!nameBytes) return false;
  *folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
  *name = nameBytes->toStdString();
  // The outputs are written just before this, after the last check, so a refused URL leaves the
  // caller's strings as they were.
  return true;
}

// Opens the file once and does everything through that descriptor, so the file whose type was
// checked is the one that is decoded, even if the name is moved to another file meanwhile. A null
// image stands for each failure.
QImage decodeImage(const HistoryFolder& folder, const std::string& name) {
  auto pathBytes = folderPathBytes(folder.path());
  if (!pathBytes) return {};
  const std::string path = pathBytes->toStdString() + "/" + name;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, before fstat can tell
  // what the file is. O_NOFOLLOW refuses a symbolic link as the last part of the path.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  // Reads may block again from here on: it is a regular file.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  QFile file;
  // Once this open succeeds the QFile closes the descriptor, so the returns further down must not.
  // When it fails the descriptor is still ours to close.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  // The format is given because a QFile opened from a descriptor has no file name to take a suffix
  // from.
  QImageReader reader(&file, "png");
  QImage image = platform::readImageWithinBudget(reader, kHistoryImageBudgetBytes);
  if (image.isNull()) return {};
  // Callers get one pixel format whatever the PNG held.
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return image;
}

// Reads a whole number from a property list value that may be stored as an integer or as a real. A
// real loses its fraction, so 1.9 reads as 1. NaN and infinity are refused, and the 9.0e18 bound
// stays below 2^63 (about 9.22e18), beyond which the cast would be undefined.
std::optional<int64_t> integerValue(const QVariant& value) {
  if (vex::platform::plistIsInteger(value)) {
    return value.typeId() == QMetaType::ULongLong ? static_cast<int64_t>(value.toULongLong())
                                                  : value.toLongLong();
  }
  auto number = vex::platform::plistNumber(value);
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 9.0e18) return std::nullopt;
  return static_cast<int64_t>(*number);
}

// Rebuilds the stem that the files of one set share from the entry's time and identifier, without
// looking at its URL.
std::string stemOf(const VexmoraCaptureHistoryEntry& entry) {
  return makeHistoryStem(entry.createdUnixMilliseconds, entry.identifier.toStdString());
}

}  // namespace

// Judges the name before it touches the disk, then asks for a regular PNG and a meta that parses
// against the stem. The picture is not decoded, so a damaged PNG can still yield an entry;
// loadArtifactForEntry is where that shows.
std::optional<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::entryIfValidImageURL(const QUrl& url) const {
  QString folderPath;
  std::string name;
  if (!splitImageURL(url, &folderPath, &name)) return std::nullopt;
  std::string_view rest;
  // The extension of the picture may be in either case, but the meta is looked for under a
  // lower-case ".meta".
  if (lowerExtension(name, &rest) != "png") return std::nullopt;
  auto stem = parseHistoryStem(rest);
  if (!stem) return std::nullopt;
  auto folder = HistoryFolder::open(folderPath);
  if (!folder || !folder->isRegularFile(name)) return std::nullopt;
  auto meta = folder->readBounded(std::string(rest) + ".meta", kHistoryMetaLimit);
  if (!meta) return std::nullopt;
  auto summary = parseHistoryMeta(std::string_view(meta->constData(), size_t(meta->size())), *stem);
  if (!summary) return std::nullopt;
  Entry entry;
  entry.identifier = QString::fromStdString(stem->identifier);
  entry.createdUnixMilliseconds = stem->createdUnixMilliseconds;
  entry.imageURL = QUrl::fromLocalFile(folder->pathOf(name));
  entry.typeLabel = QString::fromStdString(summary->typeLabelUtf8);
  return entry;
}

// Gives the newest entries first, at most the limit. A folder that cannot be opened or listed
// gives the same empty list as one without entries, so callers cannot tell these apart.
QList<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::listEntries(uint64_t limit,
                                                                     const QString& onlyIdentifier) const {
  QList<Entry> entries;
  if (limit == 0) return entries;
  const QString path = historyDirectoryPath();
  if (path.isEmpty()) return entries;
  auto folder = HistoryFolder::open(path);
  if (!folder) return entries;
  auto items = folder->list(false);
  if (!items) return entries;

  // Names first, metas only for the newest candidates: a listing with a small
  // limit, or a lookup by identifier, reads only the files it needs.
  struct Candidate {
    int64_t created;
    // Points into the listing's own strings, so items must stay alive and unchanged until the
    // function returns. The same holds for regularMetas.
    std::string_view name;
    size_t stemLength;
  };
  // The underscore and the dot around the identifier make the match cover all of it, not a part of
  // a longer one. The dot fits each extension, so the meta of the wanted set passes the filter
  // along with its PNG.
  const std::string wanted = onlyIdentifier.isEmpty() ? std::string() : "_" + onlyIdentifier.toStdString() + ".";
  std::vector<Candidate> candidates;
  // Metas the listing saw as regular files are read without a second look
  // at the file type.
  std::vector<std::string_view> regularMetas;
  // A first size for sets of about three files, not a bound: 30 items reserve 11 places, and the
  // vectors grow if there are more.
  candidates.reserve(items->items.size() / 3 + 1);
  regularMetas.reserve(items->items.size() / 3 + 1);
  for (const auto& item : items->items) {
    const std::string_view name = item.name;
    // The shortest name of use is one character and ".png", which makes five.
    if (!item.regular || name.size() < 5) continue;
    if (!wanted.empty() && name.find(wanted) == std::string_view::npos) continue;
    std::string_view rest;
    const std::string extension = lowerExtension(name, &rest);
    if (extension == "meta") {
      regularMetas.push_back(name);
      continue;
    }
    if (extension != "png") continue;
    // The source picture of an editable set ends in ".png" too. Its rest is then "X.source" and
    // not the stem "X", so whether a PNG counts as an entry rests on this parse.
    auto stem = parseHistoryStem(rest);
    if (!stem) continue;
    candidates.push_back({stem->createdUnixMilliseconds, name, rest.size()});
  }
  // Entries of the same millisecond come in no fixed order, since std::sort is not stable.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.created > b.created; });
  // The binary search below needs this order.
  std::sort(regularMetas.begin(), regularMetas.end());

  entries.reserve(qsizetype(std::min<uint64_t>(limit, candidates.size())));
  const QString folderPrefix = folder->pathOf(std::string());
  std::string metaName;
  for (const Candidate& c : candidates) {
    std::string_view rest = c.name.substr(0, c.stemLength);
    metaName.assign(rest);
    metaName += ".meta";
    // False for a meta that came after the listing or whose extension is not in lower case; the
    // read then checks the file type itself.
    const bool knownRegular = std::binary_search(regularMetas.begin(), regularMetas.end(),
                                                 std::string_view(metaName));
    auto meta = folder->readBounded(metaName, kHistoryMetaLimit, nullptr, knownRegular);
    // The set may have been removed since the listing, as readers take no lock. A skipped
    // candidate does not count towards the limit, so the next older one takes its place.
    if (!meta) continue;
    // The identifier is the last 32 characters of the stem. This relies on parseHistoryStem having
    // accepted the name above; a shorter stem would make substr throw.
    HistoryStem stem{c.created, std::string(rest.substr(rest.size() - 32))};
    auto summary = parseHistoryMeta(std::string_view(meta->constData(), size_t(meta->size())), stem);
    if (!summary) continue;
    Entry entry;
    entry.identifier = QString::fromLatin1(stem.identifier.data(), 32);
    entry.createdUnixMilliseconds = c.created;
    entry.imageURL = QUrl::fromLocalFile(folderPrefix + QLatin1String(c.name.data(), qsizetype(c.name.size())));
    entry.typeLabel = QString::fromUtf8(summary->typeLabelUtf8.data(), qsizetype(summary->typeLabelUtf8.size()));
    entries.append(std::move(entry));
    // Stops before the next meta is read, so a limit of 1 ends at the first candidate that has a
    // good one.
    if (uint64_t(entries.size()) >= limit) break;
  }
  return entries;
}

// Never gives more than kHistoryListingCap entries, however many are asked for;
// enumerateEntriesWithLimit takes the limit as it is.
QList<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::entriesWithLimit(uint64_t limit) const {
  return listEntries(std::min(limit, kHistoryListingCap), QString());
}

QList<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::enumerateEntriesWithLimit(uint64_t limit) const {
  return listEntries(limit, QString());
}

// A folder whose sets all lack a readable meta counts as empty here.
bool VexmoraCaptureHistory::hasAnyEntry() const { return !listEntries(1, QString()).isEmpty(); }

std::optional<VexmoraCaptureHistoryEntry> VexmoraCaptureHistory::entryForIdentifier(
    const QString& identifier) const {
  // This check has to come before the listing: an empty identifier would switch off the filter in
  // listEntries and return the newest entry, whichever that is.
  if (!vex::capture::isArtifactIdentifier(identifier.toStdString())) return std::nullopt;
  auto entries = listEntries(1, identifier);
  if (entries.isEmpty()) return std::nullopt;
  return entries.first();
}

// Finds the text beside the picture by swapping the extension in the URL's file name. A file that
// is missing, empty or not valid UTF-8 gives no value, so a returned text is never empty.
std::optional<QString> VexmoraCaptureHistory::searchTextForEntry(const Entry& entry) const {
  QString folderPath;
  std::string name;
  if (!splitImageURL(entry.imageURL, &folderPath, &name)) return std::nullopt;
  auto folder = HistoryFolder::open(folderPath);
  if (!folder) return std::nullopt;
  std::string_view rest;
  lowerExtension(name, &rest);
  auto bytes = folder->readBounded(std::string(rest) + ".search", kHistorySearchLimit);
  if (!bytes || bytes->isEmpty() ||
      !isValidUtf8(std::string_view(bytes->constData(), size_t(bytes->size())))) {
    return std::nullopt;
  }
  return QString::fromUtf8(*bytes);
}

// Gives one result for each entry in the same order, with an empty optional where there is no
// text, so callers can match the two lists by index.
QList<std::optional<QString>> VexmoraCaptureHistory::searchTextsForEntries(
    const QList<Entry>& entries) const {
  QList<std::optional<QString>> texts;
  texts.reserve(entries.size());
  std::optional<HistoryFolder> folder;
  QString openFolderPath;
  std::string name;
  for (const Entry& entry : entries) {
    QString folderPath;
    if (!splitImageURL(entry.imageURL, &folderPath, &name)) {
      texts.append(std::nullopt);
      continue;
    }
    // Entries of one folder share a single open; a change of path opens the next. A folder that
    // failed to open is tried again for the next entry.
    if (!folder || folderPath != openFolderPath) {
      folder = HistoryFolder::open(folderPath);
      openFolderPath = folderPath;
    }
    std::optional<QByteArray> bytes;
    // The stem comes from the entry's fields here, while searchTextForEntry takes it from the URL,
    // so an entry has to agree in both.
    if (folder) bytes = folder->readBounded(stemOf(entry) + ".search", kHistorySearchLimit);
    if (!bytes || bytes->isEmpty() ||
        !isValidUtf8(std::string_view(bytes->constData(), size_t(bytes->size())))) {
      texts.append(std::nullopt);
    } else {
      texts.append(QString::fromUtf8(*bytes));
    }
  }
  return texts;
}

// Each call lists the history folder to find the entry. For many entries at hand,
// searchTextsForEntries avoids that.
std::optional<QString> VexmoraCaptureHistory::searchTextForIdentifier(const QString& identifier) {
  if (identifier.isEmpty()) return std::nullopt;
  auto entry = entryForIdentifier(identifier);
  if (!entry) return std::nullopt;
  return searchTextForEntry(*entry);
}

// No value means an unknown identifier, a content file that could not be read, or content that did
// not decode; the caller is not told which.
std::optional<vex::history::VexmoraPinContentData> VexmoraCaptureHistory::loadPinContentWithIdentifier(
    const QString& identifier) const {
  auto entry = entryForIdentifier(identifier);
  if (!entry) return std::nullopt;
  auto folder = HistoryFolder::open(QFileInfo(entry->imagePath()).path());
  if (!folder) return std::nullopt;
  auto bytes = folder->readBounded(stemOf(*entry) + ".content", kHistoryContentLimit);
  if (!bytes) return std::nullopt;
  return vex::history::decodePinContent(*bytes);
}

VexmoraCaptureHistory::ArtifactPointer VexmoraCaptureHistory::loadArtifactWithIdentifier(
    const QString& identifier) const {
  return loadArtifactWithIdentifier(identifier, nullptr);
}

VexmoraCaptureHistory::ArtifactPointer VexmoraCaptureHistory::loadArtifactWithIdentifier(const QString& identifier,
                                                                                         QString* whyNot) const {
  auto entry = entryForIdentifier(identifier);
  // An unknown identifier sets no reason: whyNot keeps what the caller had in it.
  if (!entry) return nullptr;
  return loadArtifactForEntry(*entry, whyNot);
}

// Rebuilds the artifact from the PNG and, for an editable set, from its source picture and edit
// record. The result is all or nothing: editing data that cannot be read fails the load instead of
// giving the flat picture. On failure whyNot gets a text for the user, except when the URL itself
// is refused, which leaves it untouched.
VexmoraCaptureHistory::ArtifactPointer VexmoraCaptureHistory::loadArtifactForEntry(const Entry& entry,
                                                                                   QString* whyNot) const {
  constexpr const char* kPictureUnreadable = "历史图片已损坏，无法读取。";
  constexpr const char* kEditUnreadable = "历史图片的编辑数据已损坏，无法读取。";
  const auto fail = [whyNot](const char* reason) -> ArtifactPointer {
    if (whyNot) *whyNot = QString::fromUtf8(reason);
    return nullptr;
  };
  QString folderPath;
  std::string name;
  if (!splitImageURL(entry.imageURL, &folderPath, &name)) return nullptr;
  auto folder = HistoryFolder::open(folderPath);
  if (!folder) return fail("历史目录无法打开。");
  const std::string stem = stemOf(entry);
  const QImage image = decodeImage(*folder, name);
  if (image.isNull()) return fail(kPictureUnreadable);

  vex::capture::ArtifactMetadata m;
  m.schemaVersion = 1;
  m.identifier = entry.identifier.toStdString();
  m.createdUnixMilliseconds = entry.createdUnixMilliseconds;
  // This source is what keeps a reopened entry from being recorded again: submit refuses artifacts
  // that carry it.
  m.source = vex::capture::kArtifactSourceReloaded;
  m.captureMode = -1;
  m.pixelWidth = image.width();
  m.pixelHeight = image.height();
  // The rectangle covers the whole picture in its own pixels, so an 800 by 600 image gets {0, 0,
  // 800, 600}.
  m.sourceRect = {0, 0, double(image.width()), double(image.height()),
                  vex::capture::kSourceRectImagePixels};
  m.flags = 0;
  m.persistenceState = vex::capture::kArtifactPersistenceStored;
  m.persistedPathUtf8 = entry.imagePath().toStdString();
  auto artifact = vex::capture::VexmoraCaptureArtifact::initWithImage(image, m);
  if (!artifact) return fail(kPictureUnreadable);

  const bool hasSource = folder->exists(stem + ".source.png");
  const bool hasEdit = folder->exists(stem + ".edit");
  // Neither file means a plain picture, which is complete as it is.
  if (!hasSource && !hasEdit) return artifact;
  if (hasSource != hasEdit) return fail("历史图片的编辑数据不完整，无法读取。");  // half of an editable pair

  // The edit record is read and checked before the source picture is decoded, so a bad record is
  // refused without the cost of a second image.
  auto editBytes = folder->readBounded(stem + ".edit", kHistoryEditLimit);
  if (!editBytes || editBytes->isEmpty()) return fail(kEditUnreadable);
  auto parsed = vex::platform::readPropertyList(*editBytes);
  // The raw bytes go before the source picture is decoded; from here on the parsed values are
  // used.
  editBytes.reset();
  if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return fail(kEditUnreadable);
  const QVariantMap edit = parsed->toMap();
  auto schema = integerValue(edit.value(QStringLiteral("schema")));
  auto mode = integerValue(edit.value(QStringLiteral("captureMode")));
  auto width = vex::platform::plistNumber(edit.value(QStringLiteral("viewportWidth")));
  auto height = vex::platform::plistNumber(edit.value(QStringLiteral("viewportHeight")));
  auto horizontal = vex::platform::plistNumber(edit.value(QStringLiteral("horizontalLongCapture")));
  const QVariant state = edit.value(QStringLiteral("state"));
  if (!schema || *schema != 1) return fail(kEditUnreadable);
  // A mode of 3 is refused like other unlisted values. The short list also means the cast to
  // int8_t below cannot change the number.
  if (!mode || (*mode != 0 && *mode != 1 && *mode != 2 && *mode != 4)) return fail(kEditUnreadable);
  // Written as a negated comparison so that NaN is refused too: NaN >= 1 is false, while a plain
  // "< 1" test would let it through.
  if (!width || !height || !(*width >= 1) || !(*height >= 1)) return fail(kEditUnreadable);
  if (state.typeId() != QMetaType::QByteArray) return fail(kEditUnreadable);

  const QImage source = decodeImage(*folder, stem + ".source.png");
  if (source.isNull()) return fail("历史图片的可编辑原图已损坏，无法读取。");
  // Adds the editing data to the artifact already made from the flat picture. A missing
  // horizontalLongCapture counts as false and does not fail the load.
  if (!artifact->configureEditableSourceImage(source, state.toByteArray(), QSizeF(*width, *height),
                                              static_cast<int8_t>(*mode),
                                              horizontal.value_or(0) != 0)) {
    return fail(kEditUnreadable);
  }
  return artifact;
}

}  // namespace vex::history
