/*
 * Keeps user settings in memory, backed by one binary property-list file, with registered fallback
 * values beneath the stored ones. The file is read on first use; a change rewrites it whole and
 * then tells the observers. mutex_ guards the values and flags, and methods ending in Locked
 * expect the caller to hold it; observerMutex_ guards the observers, which are called with neither
 * lock held. A file that exists but cannot be read is moved aside before a new one takes its
 * place, and a change that could not be saved stays in memory with unsaved_ set, so that
 * synchronize can retry.
 */
#include "platform/data/user_defaults.h"

#include "platform/data/property_list.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vex::platform {
namespace {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

std::string utf8(const QString& text) { return text.toStdString(); }

// The converters from here on go by the value's type and return nullopt for types they do not
// take, which makes typed move on to the registered value. Here the string "1" is not a boolean,
// while 2 and -0.5 are true.
std::optional<bool> asBool(const QVariant& value) {
  if (auto number = plistNumber(value)) return *number != 0.0;
  return std::nullopt;
}

std::optional<qint64> asInteger(const QVariant& value) {
  if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? 1 : 0;
  if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong) {
    quint64 big = value.toULongLong();
    return big > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(big);
  }
  if (plistIsInteger(value)) return value.toLongLong();
  if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
    double real = value.toDouble();
    // NaN fails both range tests below, and converting it to an integer is undefined, so it is
    // handled first.
    if (std::isnan(real)) return 0;
    // Truncate toward zero, saturating at the ends of the range.
    if (real >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    // The positive literal above rounds up to 2^63 as a double, so what reaches the cast fits in
    // qint64: 2.9 gives 2 and -2.9 gives -2.
    if (real <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(real);
  }
  return std::nullopt;
}

std::optional<double> asDouble(const QVariant& value) { return plistNumber(value); }

std::optional<QString> asString(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QString) return value.toString();
  return std::nullopt;
}

std::optional<QByteArray> asData(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QByteArray) return value.toByteArray();
  return std::nullopt;
}

std::optional<QVariantList> asArray(const QVariant& value) {
  int id = value.metaType().id();
  if (id == QMetaType::QVariantList || id == QMetaType::QStringList) return value.toList();
  return std::nullopt;
}

std::optional<QStringList> asStringArray(const QVariant& value) {
  auto list = asArray(value);
  if (!list) return std::nullopt;
  QStringList strings;
  for (const QVariant& item : *list) {
    // One element of another type rejects the whole list: ["a", 1] gives nullopt, not ["a"].
    if (item.metaType().id() != QMetaType::QString) return std::nullopt;
    strings.append(item.toString());
  }
  return strings;
}

std::optional<QVariantMap> asDictionary(const QVariant& value) {
  int id = value.metaType().id();
  if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) return value.toMap();
  return std::nullopt;
}

// The file as it is on disk: missing, read, or unreadable with a reason.
struct FileRead {
  enum class State { Missing, Read, Unreadable } state = State::Missing;
  QVariantMap values;
  QString reason;
};

FileRead readDefaultsFile(const QString& path) {
  FileRead result;
  QByteArray native = QFile::encodeName(path);
  struct stat info {};
  // lstat does not follow links, so a link whose target is missing is not taken for a missing
  // file: it fails at open and ends as Unreadable.
  if (lstat(native.constData(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return result;
    result.state = FileRead::State::Unreadable;
    result.reason = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  // Assumed from here on, so the early returns below need only add a reason.
  result.state = FileRead::State::Unreadable;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    result.reason = QStringLiteral("not a regular file");
    return result;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.reason = file.errorString();
    return result;
  }
  // Checked before readAll, so that an oversized file is not pulled into memory.
  if (file.size() > kMaxFileSize) {
    result.reason = QStringLiteral("file too large");
    return result;
  }
  QByteArray bytes = file.readAll();
  // An empty file counts as damage rather than as an empty dictionary, so it is kept aside instead
  // of being overwritten.
  if (bytes.isEmpty()) {
    result.reason = QStringLiteral("empty file");
    return result;
  }
  QString error;
  auto value = readPropertyList(bytes, &error);
  if (!value) {
    result.reason = error;
    return result;
  }
  if (value->metaType().id() != QMetaType::QVariantMap) {
    result.reason = QStringLiteral("top level is not a dictionary");
    return result;
  }
  result.state = FileRead::State::Read;
  result.values = value->toMap();
  return result;
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // write may take fewer bytes than asked: with 10000 left and 4096 written, the loop goes on
    // with 5904. After EINTR nothing was written, so the same range is tried again.
    ssize_t written = ::write(fd, data, size_t(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// Writes the bytes to a fresh temporary file beside the target and renames it
// over the target, so a reader sees either the old or the new file, whole.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  // mkostemp replaces the X characters in this buffer with the name it picked. Using the target's
  // own folder keeps both names on one file system, which rename requires.
  QByteArray pattern = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // The data must be on disk before the rename, or a crash could leave the final name pointing at
  // incomplete content.
  bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
  // close and unlink may change errno, so the reason for the failure is saved for the message.
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(pattern.constData());
    *error = QString::fromLocal8Bit(std::strerror(savedErrno));
    return false;
  }
  QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    // Syncing the folder makes the rename itself last through a crash. The new file is already in
    // place, so a failure here is not reported.
    fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// Renames an unreadable file to "<name>.unreadable-<UTC time>" (with a number
// added when that name is taken). Answers the new path, an empty path when the
// file has gone meanwhile, nullopt when it could not be moved.
std::optional<QString> moveAside(const QString& path) {
  QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  QString base = path + QStringLiteral(".unreadable-") + stamp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    QString candidate = attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
    QByteArray target = QFile::encodeName(candidate);
    struct stat info {};
    // A taken name moves on to the suffix -1, then -2, up to -99; after that the answer is
    // nullopt.
    if (lstat(target.constData(), &info) == 0) continue;
    if (::rename(QFile::encodeName(path).constData(), target.constData()) == 0) return candidate;
    if (errno == ENOENT) return QString();  // gone already: nothing to keep
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults instance(standardFilePath());
  return instance;
}

// Resets the shared object in place, so references obtained from standard stay valid. Unsaved
// changes are dropped, while observers stay registered.
void UserDefaults::resetStandard() {
  UserDefaults& defaults = standard();
  std::lock_guard<std::mutex> lock(defaults.mutex_);
  defaults.filePath_ = standardFilePath();
  defaults.registered_.clear();
  defaults.stored_.clear();
  defaults.loaded_ = false;
  defaults.unreadableOnDisk_ = false;
  defaults.unreadableReportPending_ = false;
  defaults.unreadableKeptAs_.clear();
  defaults.unsaved_ = false;
}

QString UserDefaults::standardFilePath() { return userConfigFolder() + QStringLiteral("/defaults.plist"); }

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {}

QString UserDefaults::filePath() const { return filePath_; }

void UserDefaults::loadLocked() {
  if (loaded_) return;
  // Set before reading, so a failed read is not repeated on each access; synchronize clears it to
  // force a new read. A missing file gives empty values and no report.
  loaded_ = true;
  FileRead read = readDefaultsFile(filePath_);
  stored_ = read.values;
  unreadableOnDisk_ = read.state == FileRead::State::Unreadable;
  if (unreadableOnDisk_) {
    unreadableReportPending_ = true;
    unreadableKeptAs_.clear();
    logLine("user defaults file " + utf8(filePath_) + " cannot be read (" + utf8(read.reason) +
            "); using registered defaults, the file will be kept beside the next save");
  }
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unsaved changes win: they are written, and the disk is not read again, which would discard
  // them. Otherwise the file is reloaded, picking up changes made by other processes.
  if (loaded_ && unsaved_) {
    unsaved_ = !writeLocked(stored_);
    return !unsaved_;
  }
  loaded_ = false;
  loadLocked();
  return !unreadableOnDisk_;
}

bool UserDefaults::writeLocked(const QVariantMap& values) {
  QString error;
  // Encoding comes first, so that values that cannot be encoded leave the disk untouched.
  auto bytes = writeBinaryPropertyList(values, &error);
  if (!bytes) {
    logLine("user defaults not saved: " + utf8(error));
    return false;
  }
  if (!ensureFolder(QFileInfo(filePath_).absolutePath())) {
    logLine("user defaults not saved: cannot create folder " + utf8(QFileInfo(filePath_).absolutePath()));
    return false;
  }
  if (unreadableOnDisk_) {
    std::optional<QString> kept = moveAside(filePath_);
    if (!kept) {
      // Never replace what we could not read without keeping a copy.
      logLine("user defaults not saved: the unreadable file " + utf8(filePath_) + " could not be moved aside (" +
              std::strerror(errno) + ")");
      return false;
    }
    if (!kept->isEmpty()) logLine("unreadable user defaults file kept as " + utf8(*kept));
    unreadableKeptAs_ = *kept;
    // Cleared before the new file is written: if that write fails, a retry would otherwise call
    // moveAside again, find no file and wipe unreadableKeptAs_.
    unreadableOnDisk_ = false;
  }
  if (!replaceFileAtomically(filePath_, *bytes, &error)) {
    logLine("user defaults not saved to " + utf8(filePath_) + ": " + utf8(error));
    return false;
  }
  return true;
}

std::optional<QString> UserDefaults::takeUnreadableFileReport() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  // The flag is cleared as it is read, so one failed load is reported once.
  if (!std::exchange(unreadableReportPending_, false)) return std::nullopt;
  if (unreadableOnDisk_) {
    // Kept aside now, so that the report can say where, and so that the next
    // start does not find the same damage and report it again.
    std::optional<QString> kept = moveAside(filePath_);
    if (!kept) {
      logLine("the unreadable user defaults file " + utf8(filePath_) + " could not be moved aside (" +
              std::strerror(errno) + ")");
      // unreadableOnDisk_ stays set, so the next save tries the move again; meanwhile the report
      // names the file where it is.
      return filePath_;
    }
    unreadableOnDisk_ = false;
    if (!kept->isEmpty()) logLine("unreadable user defaults file kept as " + utf8(*kept));
    unreadableKeptAs_ = *kept;
  }
  // Empty when the file vanished before it could be moved, which leaves nothing to report.
  if (unreadableKeptAs_.isEmpty()) return std::nullopt;
  return unreadableKeptAs_;
}

// Merges into earlier registrations, a later value replacing an earlier one for the same key.
// These values live in memory: nothing is written and no observer is told.
void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) registered_.insert(it.key(), it.value());
}

// A stored value is returned whatever its type, unlike in typed; an unknown key gives an invalid
// QVariant.
QVariant UserDefaults::lookupLocked(const QString& key) {
  loadLocked();
  auto it = stored_.constFind(key);
  if (it != stored_.constEnd()) return it.value();
  return registered_.value(key);
}

QVariant UserDefaults::objectForKey(const QString& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return lookupLocked(key);
}

bool UserDefaults::hasStoredObject(const QString& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  return stored_.contains(key);
}

// Returns the first value that converts: stored, then registered, then T{}. With the string "8"
// stored and 5 registered, integerForKey gives 5; with nothing registered, 0.
template <typename T>
T UserDefaults::typed(const QString& key, std::optional<T> (*convert)(const QVariant&)) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (auto it = stored_.constFind(key); it != stored_.constEnd()) {
    if (auto value = convert(it.value())) return *value;
  }
  if (auto it = registered_.constFind(key); it != registered_.constEnd()) {
    if (auto value = convert(it.value())) return *value;
  }
  return T{};
}

bool UserDefaults::boolForKey(const QString& key) { return typed(key, asBool); }
qint64 UserDefaults::integerForKey(const QString& key) { return typed(key, asInteger); }
double UserDefaults::doubleForKey(const QString& key) { return typed(key, asDouble); }
QString UserDefaults::stringForKey(const QString& key) { return typed(key, asString); }
QByteArray UserDefaults::dataForKey(const QString& key) { return typed(key, asData); }
QVariantList UserDefaults::arrayForKey(const QString& key) { return typed(key, asArray); }
QStringList UserDefaults::stringArrayForKey(const QString& key) { return typed(key, asStringArray); }
QVariantMap UserDefaults::dictionaryForKey(const QString& key) { return typed(key, asDictionary); }

bool UserDefaults::setObject(const QString& key, const QVariant& value) {
  // Must come before the lock, since removeObject locks the same non-recursive mutex.
  if (!value.isValid()) return removeObject(key);
  bool written = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    QVariantMap next = stored_;
    next.insert(key, value);
    // Refuse values a property list cannot hold before anything changes.
    QString error;
    if (!writeBinaryPropertyList(value, &error)) {
      logLine("user default " + utf8(key) + " not stored: " + utf8(error));
      return false;
    }
    stored_ = next;
    // The new value stays in memory even when this write fails. So false from setObject means
    // either refused with nothing changed, or changed and announced but not yet on disk.
    written = writeLocked(stored_);
    unsaved_ = !written;
  }
  // Called after the lock is released, so that an observer can read or set defaults without a
  // deadlock.
  notify(key);
  return written;
}

bool UserDefaults::removeObject(const QString& key) {
  bool written = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // Nothing to remove counts as success, without a write or a notification. After a real
    // removal, a registered value for the key shows through again.
    if (!stored_.contains(key)) return true;
    stored_.remove(key);
    written = writeLocked(stored_);
    unsaved_ = !written;
  }
  notify(key);
  return written;
}

QVariantMap UserDefaults::dictionaryRepresentation() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  QVariantMap merged = registered_;
  for (auto it = stored_.constBegin(); it != stored_.constEnd(); ++it) merged.insert(it.key(), it.value());
  return merged;
}

int UserDefaults::addObserver(std::function<void(const QString& key)> observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  int token = nextObserver_++;
  observers_.insert(token, std::move(observer));
  return token;
}

void UserDefaults::removeObserver(int token) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  observers_.remove(token);
}

void UserDefaults::notify(const QString& key) {
  QList<std::function<void(const QString&)>> observers;
  {
    std::lock_guard<std::mutex> lock(observerMutex_);
    // Working on a copy lets an observer add or remove observers during the round; one removed
    // meanwhile may still be called this once.
    observers = observers_.values();
  }
  for (const auto& observer : observers) {
    if (observer) observer(key);
  }
}

}  // namespace vex::platform
