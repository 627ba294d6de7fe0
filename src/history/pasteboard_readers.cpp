/*
 * Turns clipboard contents into an image while guarding against changes and oversized data.
 * readPasteboardImage() notes the change count, sends a file copy to the file path and other
 * contents to the offered image types, and drops the result if the count has moved by the end.
 * Both ways meet in decodeWithLimits(). Separately, the change count of the program's own last
 * write is remembered so that it can be told from other owners' writes.
 */
#include "history/pasteboard_readers.h"

#include "history/pasteboard_image_limits.h"
#include "platform/backend/display_backend.h"
#include "platform/data/image_decoding.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <atomic>

namespace vex::history {

namespace {

// Holds -1 until a write of our own has been noted.
std::atomic<int64_t> ownChangeCount{-1};

// The header's size is checked before read(), so an image that declares too many pixels is turned
// down before its pixels are decoded. The decoded image is checked again, because its real stride
// is known only then.
QImage decodeWithLimits(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QSize size = platform::headerSizeWithinBudget(reader, uint64_t(kPasteboardImageMaximumBytes));
  if (!size.isValid() || !pasteboardImageHeaderAccepted(size.width(), size.height())) return {};
  QImage image = reader.read();
  if (image.isNull() || !pasteboardDecodedImageAccepted(image.width(), image.height(), image.bytesPerLine())) return {};
  return image;
}

// A picture file named by a file copy: a regular file of 1 byte to 128 MiB
// whose contents decode within the same limits as clipboard data.
QImage decodeCopiedImageFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !pasteboardDataSizeAccepted(info.size())) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Read no more than the limit even when the file grew since it was measured.
  const QByteArray bytes = file.read(kPasteboardDataMaximumBytes + 1);
  // The extra byte asked for above makes a file over the limit show: it yields one byte too many
  // and fails here, as does a file that has become empty.
  if (!pasteboardDataSizeAccepted(bytes.size())) return {};
  return decodeWithLimits(bytes);
}

const QMimeData* clipboardData() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

int64_t pasteboardChangeCount() { return platform::displayBackend().clipboardChangeCount(); }

bool pasteboardHoldsFileCopy(const QMimeData* data) {
  if (!data) return false;
  // This format counts by itself, even when the data lists no URLs.
  if (data->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) return true;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

bool pasteboardImageChangeCount(int64_t* changeCount) {
  const int64_t before = pasteboardChangeCount();
  const QMimeData* data = clipboardData();
  // The count is taken before the data is fetched and compared afterwards, so the data and the
  // reported count belong to the same clipboard contents.
  if (!data || pasteboardChangeCount() != before) return false;
  if (pasteboardHoldsFileCopy(data)) return false;
  for (const QString& type : data->formats()) {
    if (!type.startsWith(QLatin1String("image/"))) continue;
    if (pasteboardChangeCount() != before) return false;
    if (changeCount) *changeCount = before;
    return true;
  }
  return false;
}

QImage readPasteboardImageData(const QMimeData* data) {
  if (!data) return {};
  const QStringList offered = data->formats();
  QStringList candidates;
  // Preferred types are collected in this order whatever order the owner offers them in; the loop
  // after it appends the remaining image types without repeating any.
  for (const char* preferred : {"image/png", "image/tiff", "image/jpeg", "image/heic", "image/heif"}) {
    if (offered.contains(QLatin1String(preferred))) candidates << QLatin1String(preferred);
  }
  for (const QString& type : offered) {
    if (type.startsWith(QLatin1String("image/")) && !candidates.contains(type)) candidates << type;
  }
  for (const QString& type : candidates) {
    const QByteArray bytes = data->data(type);
    // An empty, oversized or undecodable type does not end the search; the next candidate gets its
    // turn.
    if (!pasteboardDataSizeAccepted(bytes.size())) continue;
    QImage image = decodeWithLimits(bytes);
    if (!image.isNull()) return image;
  }
  // Last resort when no offered type decoded: the image Qt itself supplies. It arrives decoded, so
  // only the check on decoded images applies.
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() && pasteboardDecodedImageAccepted(image.width(), image.height(), image.bytesPerLine()))
      return image;
  }
  return {};
}

QString singleCopiedFilePath(const QMimeData* data) {
  if (!data) return {};
  QList<QUrl> urls = data->urls();
  if (urls.isEmpty() && data->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) {
    // "copy" or "cut", then one URL a line.
    const QList<QByteArray> lines = data->data(QStringLiteral("x-special/gnome-copied-files")).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines.at(i).trimmed();
      if (!line.isEmpty()) urls << QUrl::fromEncoded(line);
    }
  }
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  return urls.first().toLocalFile();
}

QImage readPasteboardImage(bool allowSingleImageFile) {
  const int64_t before = pasteboardChangeCount();
  const QMimeData* data = clipboardData();
  if (!data) return {};
  QImage image;
  // Tested before any image type is looked at, because a file copy may offer image data as well,
  // and that must not be read as a clipboard image.
  if (pasteboardHoldsFileCopy(data)) {
    if (!allowSingleImageFile) return {};
    const QString path = singleCopiedFilePath(data);
    if (path.isEmpty()) return {};
    image = decodeCopiedImageFile(path);
  } else {
    image = readPasteboardImageData(data);
  }
  if (!image.isNull() && pasteboardChangeCount() != before) return {};
  return image;
}

void noteOwnPasteboardWrite() {
  // Only a write that made us the clipboard's owner is ours: a failed write
  // leaves another owner's content, which is recorded like any other.
  if (platform::displayBackend().clipboardOwnedByApplication()) ownChangeCount = pasteboardChangeCount();
}

// Hands `written` back unchanged, so a caller can wrap its write call and still return the result.
bool noteOwnPasteboardWriteIfSucceeded(bool written) {
  if (written) noteOwnPasteboardWrite();
  return written;
}

int64_t lastOwnPasteboardChangeCount() { return ownChangeCount; }

}  // namespace vex::history
