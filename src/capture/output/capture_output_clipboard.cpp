#include "capture/output/capture_output_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <exception>
#include <memory>
#include <new>

#include "capture/output/png_strip_encoder.h"
#include "platform/base/system_log.h"

namespace vex::capture {
namespace {

QString pngType() { return QStringLiteral("image/png"); }
QString qtImageType() { return QStringLiteral("application/x-qt-image"); }

ClipboardPngEncoder& encoderSlot() {
  static ClipboardPngEncoder encoder;
  return encoder;
}

// Serves the bytes of one finished PNG encoding for every request of an image
// type: a paste request is answered at once, never by encoding on the main thread.
// Only PNG is offered to other clients: offering Qt's image type would make Qt
// advertise every writable image type (JPEG, TIFF, BMP...) and encode a
// request for one of them on the main thread, where a failed allocation would
// reach the event loop. This process still reads the image itself through
// imageData(), which never asks hasFormat().
class EncodedImageMimeData : public QMimeData {
 public:
  EncodedImageMimeData(const QImage& image, QByteArray png) : png_(std::move(png)) { setImageData(image); }

  QStringList formats() const override { return {pngType()}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == pngType(); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    const bool wantsBytes = type.id() == QMetaType::QByteArray || !type.isValid();
    if (mimeType == pngType() || (mimeType == qtImageType() && wantsBytes)) return QVariant(png_);
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  QByteArray png_;
};

}  // namespace

void setClipboardPngEncoder(ClipboardPngEncoder encoder) { encoderSlot() = std::move(encoder); }

QByteArray encodeClipboardPng(const QImage& image) {
  try {
    if (encoderSlot()) return encoderSlot()(image);
    return encodePngInStrips(image, kClipboardPngZlibLevel);
  } catch (const std::bad_alloc&) {
    platform::logLine("剪贴板图片编码失败: out of memory");
  } catch (const std::exception& error) {
    platform::logLine(std::string("剪贴板图片编码失败: ") + error.what());
  } catch (...) {
    platform::logLine("剪贴板图片编码失败");
  }
  return {};
}

bool writeImageToClipboard(const QImage& image) {
  if (image.isNull() || QGuiApplication::instance() == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // The PNG is complete before the clipboard changes: a failed encoding is a
  // failed copy and the clipboard keeps what the user had.
  const QByteArray png = encodeClipboardPng(image);
  if (png.isEmpty()) return false;
  std::unique_ptr<EncodedImageMimeData> data;
  try {
    data = std::make_unique<EncodedImageMimeData>(image, png);
  } catch (...) {
    platform::logLine("剪贴板图片编码失败: out of memory");
    return false;
  }
  clipboard->setMimeData(data.release(), QClipboard::Clipboard);
  // On X11 setting the data only asks for the selection; another client may still own it.
  return clipboard->ownsClipboard();
}

}  // namespace vex::capture
