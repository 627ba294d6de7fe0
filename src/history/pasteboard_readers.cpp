#include "history/pasteboard_readers.h"

#include "history/pasteboard_image_limits.h"
#include "platform/clipboard_change_count.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <atomic>

namespace vex::history {

namespace {

std::atomic<int64_t> ownChangeCount{-1};

// The allocation limit of one decode, in MiB (Qt's own default is lower than our limits).
constexpr int kDecodeAllocationLimitMiB = int(kPasteboardImageMaximumBytes >> 20);

QImage decodeWithLimits(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeAllocationLimitMiB);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || !pasteboardImageHeaderAccepted(size.width(), size.height())) return {};
  QImage image = reader.read();
  if (image.isNull() || !pasteboardDecodedImageAccepted(image.width(), image.height(), image.bytesPerLine())) return {};
  return image;
}

const QMimeData* clipboardData() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

int64_t pasteboardChangeCount() { return platform::clipboardChangeCount(); }

bool pasteboardHoldsFileCopy(const QMimeData* data) {
  if (!data) return false;
  if (data->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) return true;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

bool pasteboardImageChangeCount(int64_t* changeCount) {
  const int64_t before = pasteboardChangeCount();
  const QMimeData* data = clipboardData();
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
  for (const char* preferred : {"image/png", "image/tiff", "image/jpeg", "image/heic", "image/heif"}) {
    if (offered.contains(QLatin1String(preferred))) candidates << QLatin1String(preferred);
  }
  for (const QString& type : offered) {
    if (type.startsWith(QLatin1String("image/")) && !candidates.contains(type)) candidates << type;
  }
  for (const QString& type : candidates) {
    const QByteArray bytes = data->data(type);
    if (!pasteboardDataSizeAccepted(bytes.size())) continue;
    QImage image = decodeWithLimits(bytes);
    if (!image.isNull()) return image;
  }
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() && pasteboardDecodedImageAccepted(image.width(), image.height(), image.bytesPerLine()))
      return image;
  }
  return {};
}

QImage readPasteboardImage() {
  const int64_t before = pasteboardChangeCount();
  const QMimeData* data = clipboardData();
  if (!data || pasteboardHoldsFileCopy(data)) return {};
  QImage image = readPasteboardImageData(data);
  if (!image.isNull() && pasteboardChangeCount() != before) return {};
  return image;
}

void noteOwnPasteboardWrite() {
  // Only a write that made us the clipboard's owner is ours: a failed write
  // leaves another owner's content, which is recorded like any other.
  if (platform::clipboardOwnedByApplication()) ownChangeCount = pasteboardChangeCount();
}

bool noteOwnPasteboardWriteIfSucceeded(bool written) {
  if (written) noteOwnPasteboardWrite();
  return written;
}

int64_t lastOwnPasteboardChangeCount() { return ownChangeCount; }

}  // namespace vex::history
