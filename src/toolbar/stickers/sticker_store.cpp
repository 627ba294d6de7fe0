/*
 * Keeps the user's stickers as plain files, with the folder itself as the only state. An import
 * reads and shrinks the picked picture, centres it on a square transparent canvas, and writes it
 * under a name that begins with the time, so that sorting by name gives import order. Deletion
 * accepts only a path that the listing would return at that moment. Both announce the change after
 * the disk has been altered, so a listener that lists again at once sees the new state.
 */
#include "toolbar/stickers/sticker_store.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/base/user_folders.h"
#include "toolbar/stickers/sticker_image_reading.h"

namespace vex::toolbar {

namespace {

// The thumbnail an import draws from: plenty for a 256-pt sticker, and small
// enough that a huge picture is never held whole when its format can decode
// scaled.
constexpr int kImportDecodeSide = 1024;

// Returns false in every case, so a bool function can return the call directly; functions
// returning an optional call it and then return nullopt. A null error pointer just drops the
// details.
bool fail(StickerStoreError* error, int code, const char* message) {
  if (error) *error = {QString::fromLatin1(kStickerStoreErrorDomain), code, QString::fromUtf8(message)};
  return false;
}

bool failPosix(StickerStoreError* error, int err) {
  if (error) *error = {QStringLiteral("posix"), err, QString::fromLocal8Bit(std::strerror(err))};
  return false;
}

// The leading number is milliseconds since 1970, rounded from microseconds, padded to at least 13
// digits. The random UUID keeps two imports within the same millisecond apart; their order then
// follows the UUID, not the time.
QString stickerFileName() {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const long long millis = std::llround(double(micros) / 1000.0);
  QString stamp = QString::number(millis);
  if (stamp.size() < 13) stamp = QString(13 - stamp.size(), QLatin1Char('0')) + stamp;
  return stamp + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() +
         QStringLiteral(".png");
}

// Fits the whole picture inside the square and centres it: 1024 x 512 gets the factor 0.25,
// becomes 256 x 128 and starts at y = 64. Smaller pictures are enlarged, 64 x 64 by 4. The picture
// must not be null, as its sides are divisors.
QImage stickerCanvas(const QImage& picture) {
  QImage canvas(kStickerSide, kStickerSide, QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull()) return canvas;
  canvas.fill(Qt::transparent);
  const double w = picture.width(), h = picture.height();
  const double s = std::min(kStickerSide / w, kStickerSide / h);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(QRectF((kStickerSide - s * w) / 2, (kStickerSide - s * h) / 2, s * w, s * h), picture);
  return canvas;
}

// Numeric runs are ASCII digits only. Every other character, other scripts'
// digits included, compares by its case-folded UTF-16 value: were "٥" a digit
// too, a run would compare by value with ASCII runs but by code unit with
// letters, and the order would have cycles.
bool isRunDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Created on first use and never deleted, so the reference stays valid until the process ends,
// even while static objects are being destroyed.
StickerStoreNotifier& stickerStoreNotifier() {
  static auto* notifier = new StickerStoreNotifier;
  return *notifier;
}

// Walks both names together, taking a whole digit run at a time when both sides stand on a digit.
// "a2.png" sorts before "a10.png" because 2 is less than 10. Names such as "7.png" and "007.png"
// compare equal, so a zero result does not mean identical strings.
int compareFileNamesNumerically(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isRunDigit(a[i]) && isRunDigit(b[j])) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && isRunDigit(a[ei])) ++ei;
      while (ej < b.size() && isRunDigit(b[ej])) ++ej;
      QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
      while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
      while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
      // With leading zeros gone, the longer run is the larger number, and runs of equal length
      // order correctly as text. No conversion to an integer takes place, so a run of any length
      // cannot overflow.
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // One name has run out: the one with characters left sorts after its own prefix.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The override counts only while the self-test variable is also non-empty; a relative override is
// resolved against the current directory. Without `create` the returned path may name a folder
// that does not exist.
std::optional<QString> VexmoraStickerStore::stickerStoreDirectory(bool create, StickerStoreError* error) {
  QString folder;
  const QString override = qEnvironmentVariable("VEXMORA_STICKER_STORE_DIRECTORY");
  if (!qEnvironmentVariableIsEmpty("VEXMORA_SELF_TEST") && !override.isEmpty()) {
    folder = QDir::cleanPath(QDir(override).absolutePath());
  } else {
    const QString data = platform::userDataFolder();
    if (data.isEmpty()) {
      fail(error, 1, "无法定位应用数据目录");
      return std::nullopt;
    }
    folder = data + QStringLiteral("/Stickers");
  }
  if (create) {
    // Cleared so that an old errno from an unrelated call is not reported as the cause; if it is
    // still 0 after a failure, EIO stands in.
    errno = 0;
    if (!platform::ensureFolder(folder)) {
      failPosix(error, errno ? errno : EIO);
      return std::nullopt;
    }
  }
  return folder;
}

// A missing folder simply yields an empty list. Deletion uses this list as its permission check,
// so loosening a filter here also widens what can be deleted.
QStringList VexmoraStickerStore::userStickerPaths() {
  const auto found = stickerStoreDirectory(false);
  if (!found) return {};
  const QString folder = QDir::cleanPath(*found);
  QStringList names;
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    // Regular files only: a link is not one, even when it points at one.
    if (entry.isSymLink() || !entry.isFile() || entry.fileName().startsWith(QLatin1Char('.'))) continue;
    if (entry.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0) continue;
    names << entry.fileName();
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return compareFileNamesNumerically(a, b) < 0; });
  QStringList paths;
  for (const QString& name : names) paths << folder + QLatin1Char('/') + name;
  return paths;
}

QList<QUrl> VexmoraStickerStore::userStickerURLs() {
  QList<QUrl> urls;
  for (const QString& path : userStickerPaths()) urls << QUrl::fromLocalFile(path);
  return urls;
}

// The picture is read and drawn before the folder is made, so a rejected file leaves no empty
// folder behind.
std::optional<QUrl> VexmoraStickerStore::importImageAtURL(const QUrl& url, StickerStoreError* error) {
  if (!url.isLocalFile()) {
    fail(error, 2, "请选择本地图片");
    return std::nullopt;
  }
  const StickerRead read = readStickerPicture(url.toLocalFile(), kImportDecodeSide);
  switch (read.failure) {
    case StickerReadFailure::Unreadable: fail(error, 3, "无法读取所选图片"); return std::nullopt;
    case StickerReadFailure::BadSize: fail(error, 4, "图片尺寸无效或过大"); return std::nullopt;
    case StickerReadFailure::DecodeFailed: fail(error, 5, "图片解码失败"); return std::nullopt;
    case StickerReadFailure::None: break;
  }
  const QImage canvas = stickerCanvas(read.image);
  if (canvas.isNull()) {
    fail(error, 6, "无法创建贴纸画布");
    return std::nullopt;
  }
  const auto folder = stickerStoreDirectory(true, error);
  if (!folder) return std::nullopt;
  const QString path = *folder + QLatin1Char('/') + stickerFileName();
  // A save file leaves nothing behind when the write fails.
  QSaveFile file(path);
  bool written = file.open(QIODevice::WriteOnly);
  if (written) {
    QImageWriter writer(&file, "png");
    written = writer.write(canvas);
  }
  // A failed write skips commit(), so a partial PNG is never renamed to its final name.
  if (!written || !file.commit()) {
    file.cancelWriting();
    QFile::remove(path);
    fail(error, 8, "贴纸保存失败");
    return std::nullopt;
  }
  emit stickerStoreNotifier().didChange();
  return QUrl::fromLocalFile(path);
}

// No error pointer is passed to the folder lookup, so a folder that cannot be located is also
// reported as code 9.
bool VexmoraStickerStore::deleteStickerAtURL(const QUrl& url, StickerStoreError* error) {
  const auto folder = stickerStoreDirectory(false);
  if (!folder || !url.isLocalFile()) return fail(error, 9, "不能删除非用户贴纸");
  // Resolving ".." before taking the parent matters: "Stickers/../a.png" ends up with the parent
  // of Stickers as its folder and is refused below.
  const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
  const QString parent = QFileInfo(path).path();
  if (parent != QDir::cleanPath(*folder)) return fail(error, 9, "不能删除非用户贴纸");
  // Only what the store lists is ever removed: no links, hidden or foreign files.
  if (!userStickerPaths().contains(QDir::cleanPath(*folder) + QLatin1Char('/') + QFileInfo(path).fileName()))
    return fail(error, 9, "不能删除非用户贴纸");
  errno = 0;
  QFile file(path);
  if (!file.remove()) return failPosix(error, errno ? errno : EIO);
  emit stickerStoreNotifier().didChange();
  return true;
}

}  // namespace vex::toolbar

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_sticker_store.cpp"
