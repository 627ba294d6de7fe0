// Settings, folder choice and folder preparation of the capture history.

#include "history/capture_history.h"

#include "history/history_folder_io.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"
#include "platform/base/user_folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vex::history {

namespace {

const QString kEnabledKey = QStringLiteral("HistoryEnabled");
const QString kClipboardEnabledKey = QStringLiteral("ClipboardHistoryEnabled");
const QString kPausedKey = QStringLiteral("HistoryPaused");
const QString kRetentionDaysKey = QStringLiteral("HistoryRetentionDays");
const QString kMaximumEntriesKey = QStringLiteral("HistoryMaximumEntries");
const QString kDirectoryKey = QStringLiteral("HistoryDirectoryPath");

constexpr int64_t kDefaultRetentionDays = 7;
constexpr uint64_t kDefaultMaximumEntries = 1024;

vex::platform::UserDefaults& defaults() { return vex::platform::UserDefaults::standard(); }

void log(const char* format, const QString& detail) {
  vex::platform::logLine(QString::fromUtf8(format).arg(detail).toStdString());
}

HistoryError historyError(int code, const QString& message) {
  return HistoryError{QString::fromLatin1(kHistoryErrorDomain), code, message};
}

// A standardised absolute path, or empty when the path cannot name a folder
// of ours (relative, or not convertible to UTF-8 without loss).
QString standardisedFolderPath(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
  QString clean = QDir::cleanPath(path);
  if (!folderPathBytes(clean)) return {};
  return clean;
}

// Creates the folder and its missing parents with mode 0700; an existing
// folder is accepted as it is (a user's own folder is never chmod-ed).
bool createFolder(const QString& path, QString* error) {
  if (vex::platform::ensureFolder(path)) return true;
  const int e = errno;
  if (error) {
    *error = e ? QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)))
               : path;
  }
  return false;
}

}  // namespace

VexmoraCaptureHistory& VexmoraCaptureHistory::sharedHistory() {
  // Lives until exit; the application calls shutdown() during termination.
  static VexmoraCaptureHistory* store = new VexmoraCaptureHistory();
  return *store;
}

VexmoraCaptureHistory::VexmoraCaptureHistory() {
  defaults().registerDefaults(QVariantMap{
      {kEnabledKey, true},
      {kClipboardEnabledKey, false},
      {kPausedKey, false},
      {kRetentionDaysKey, qint64(kDefaultRetentionDays)},
      {kMaximumEntriesKey, qint64(kDefaultMaximumEntries)},
  });
  workerQueue_ = std::make_unique<vex::platform::SerialQueue>(
      std::string(vex::platform::kBundleIdentifier).append(".capture-history"));
  if (!qEnvironmentVariableIsSet("VEXMORA_SELF_TEST")) {
    historyDirectoryCreatingIfNeeded(true);
    // Entries whose meta file was damaged while we were not running are
    // listed again from the start, not only after the next write.
    workerQueue_->async([this] { rebuildDamagedEntries(); });
  }
}

VexmoraCaptureHistory::~VexmoraCaptureHistory() {
  // The queue's destructor runs what is still queued; writes hold only their
  // own snapshots and this store, which is still whole here.
  stopReadThrough();
  workerQueue_.reset();
}

bool VexmoraCaptureHistory::isEnabled() const { return defaults().boolForKey(kEnabledKey); }
void VexmoraCaptureHistory::setEnabled(bool enabled) { defaults().setBool(kEnabledKey, enabled); }
bool VexmoraCaptureHistory::isClipboardHistoryEnabled() const {
  return defaults().boolForKey(kClipboardEnabledKey);
}
void VexmoraCaptureHistory::setClipboardHistoryEnabled(bool enabled) {
  defaults().setBool(kClipboardEnabledKey, enabled);
}
bool VexmoraCaptureHistory::isPaused() const { return defaults().boolForKey(kPausedKey); }
void VexmoraCaptureHistory::setPaused(bool paused) { defaults().setBool(kPausedKey, paused); }

int64_t VexmoraCaptureHistory::retentionDays() const {
  const qint64 days = defaults().integerForKey(kRetentionDaysKey);
  return days >= 1 && days <= 365 ? days : kDefaultRetentionDays;
}

uint64_t VexmoraCaptureHistory::maximumEntries() const {
  const qint64 count = defaults().integerForKey(kMaximumEntriesKey);
  return count >= 1 && count <= 10000 ? uint64_t(count) : kDefaultMaximumEntries;
}

bool VexmoraCaptureHistory::updateRetentionDays(int64_t days, uint64_t count) {
  if (days < 1 || days > 365 || count < 1 || count > 10000) return false;
  defaults().setInteger(kRetentionDaysKey, days);
  defaults().setInteger(kMaximumEntriesKey, qint64(count));
  workerQueue_->async([this] { cleanupHistory(); });
  return true;
}

QString VexmoraCaptureHistory::defaultHistoryDirectoryPath() const {
  const QString data = vex::platform::userDataFolder();
  if (data.isEmpty()) return {};
  return standardisedFolderPath(data + QStringLiteral("/History"));
}

QString VexmoraCaptureHistory::historyDirectoryPath() const {
  const QString custom = defaults().stringForKey(kDirectoryKey);
  if (!custom.isEmpty()) return standardisedFolderPath(custom);
  return defaultHistoryDirectoryPath();
}

QUrl VexmoraCaptureHistory::defaultHistoryDirectoryURL() const {
  const QString path = defaultHistoryDirectoryPath();
  return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path + u'/');
}

QUrl VexmoraCaptureHistory::historyDirectoryURL() const {
  const QString path = historyDirectoryPath();
  return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path + u'/');
}

bool VexmoraCaptureHistory::usesCustomHistoryDirectory() const {
  return !defaults().stringForKey(kDirectoryKey).isEmpty();
}

QString VexmoraCaptureHistory::historyDirectoryCreatingIfNeeded(bool create) {
  const QString path = historyDirectoryPath();
  if (path.isEmpty() || !create) return path;
  QString error;
  if (!createFolder(path, &error)) {
    log("创建截图历史目录失败: %1", error);
    return {};
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (!editableSchemaReady_) {
    int e = 0;
    auto folder = HistoryFolder::open(path, &e);
    if (!folder) {
      log("创建截图历史目录失败: %1",
          QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e))));
      return {};
    }
    if (!runMarkerCheckLocked(*folder)) return {};
    editableSchemaReady_ = true;
  }
  return path;
}

bool VexmoraCaptureHistory::runMarkerCheckLocked(const HistoryFolder& folder) {
  if (folder.exists(kEditableSchemaMarkerName)) return true;
  // No older layout of this folder exists on Linux, so a folder without the
  // marker is only marked: deleting its entry files could only destroy
  // current entries (for example a copied folder that lost its dot-files).
  QString error;
  if (!folder.writeAtomically(kEditableSchemaMarkerName,
                              std::string(kEditableSchemaMarkerName) + ".tmp", QByteArray("1\n"),
                              &error)) {
    log("写入历史格式标记失败: %1", error);
    return false;
  }
  return true;
}

bool VexmoraCaptureHistory::updateHistoryDirectoryURL(const QUrl& url, HistoryError* error) {
  noteChanged();  // a listing of the old folder is no longer the history
  const QString defaultPath = defaultHistoryDirectoryPath();
  QString candidate;
  if (url.isEmpty()) {
    candidate = defaultPath;
  } else if (url.isLocalFile()) {
    candidate = standardisedFolderPath(url.toLocalFile());
  }
  if (candidate.isEmpty()) {
    if (error) *error = historyError(1, QStringLiteral("历史目录必须是本机文件夹"));
    return false;
  }
  const bool isDefault = candidate == defaultPath;
  auto bytes = folderPathBytes(candidate);
  struct stat st {};
  if (isDefault && ::stat(bytes->constData(), &st) != 0 && errno == ENOENT) {
    QString detail;
    if (!createFolder(candidate, &detail)) {
      if (error) {
        *error = historyError(2, detail.isEmpty() ? QStringLiteral("无法创建默认历史目录") : detail);
      }
      return false;
    }
  }
  if (::stat(bytes->constData(), &st) != 0) {
    if (error) {
      *error = historyError(2, QStringLiteral("%1: %2").arg(candidate,
                                                            QString::fromLocal8Bit(std::strerror(errno))));
    }
    return false;
  }
  if (!S_ISDIR(st.st_mode) || ::access(bytes->constData(), W_OK | X_OK) != 0) {
    if (error) *error = historyError(2, QStringLiteral("所选历史目录不存在或不可写"));
    return false;
  }
  // The settings window saves on every field it leaves: the folder it
  // already has changes nothing, and waiting below for a burst of writes
  // still queued would hold the whole program (its input, its quit).
  const QString stored = defaults().stringForKey(kDirectoryKey);
  if (isDefault ? stored.isEmpty() : (!stored.isEmpty() && standardisedFolderPath(stored) == candidate)) return true;
  // On the queue, so that writes queued earlier finish in the old folder.
  workerQueue_->sync([&] {
    if (isDefault) defaults().removeObject(kDirectoryKey);
    else defaults().setObject(kDirectoryKey, candidate);
    std::lock_guard<std::mutex> guard(lock_);
    editableSchemaReady_ = false;
  });
  workerQueue_->async([this] { cleanupHistory(); });
  return true;
}

bool VexmoraCaptureHistory::openHistoryFolder() {
  const QString path = historyDirectoryCreatingIfNeeded(true);
  if (path.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void VexmoraCaptureHistory::waitUntilIdle() { workerQueue_->waitUntilEmpty(); }

// shutdown(): capture_history_queue.cpp, beside the queue it winds down.

void VexmoraCaptureHistory::setWriteProbeForTesting(std::function<void()> probe) {
  workerQueue_->sync([&] { writeProbe_ = std::move(probe); });
}

uint64_t VexmoraCaptureHistory::currentGeneration() const {
  std::lock_guard<std::mutex> guard(lock_);
  return generation_;
}

}  // namespace vex::history
