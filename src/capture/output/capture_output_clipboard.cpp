#include "capture/output/capture_output_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <future>

#include "capture/output/png_strip_encoder.h"

namespace vex::capture {
namespace {

QString pngType() { return QStringLiteral("image/png"); }
QString qtImageType() { return QStringLiteral("application/x-qt-image"); }

// Serves the bytes of one PNG encoding for every request of an image type;
// a request that arrives before the encoding ends waits for it.
class EncodedImageMimeData : public QMimeData {
 public:
  EncodedImageMimeData(const QImage& image, std::shared_future<QByteArray> png) : png_(std::move(png)) {
    setImageData(image);
  }

  QStringList formats() const override { return {pngType(), qtImageType()}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == pngType() || mimeType == qtImageType(); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    const bool wantsBytes = type.id() == QMetaType::QByteArray || !type.isValid();
    if (mimeType == pngType() || (mimeType == qtImageType() && wantsBytes)) return QVariant(png_.get());
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  std::shared_future<QByteArray> png_;
};

}  // namespace

bool writeImageToClipboard(const QImage& image) {
  if (image.isNull() || QGuiApplication::instance() == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QImage frozen = image.copy();  // the worker must never share pixels the caller may change
  std::shared_future<QByteArray> png =
      std::async(std::launch::async, [frozen] { return encodePngInStrips(frozen, kClipboardPngZlibLevel); }).share();
  clipboard->setMimeData(new EncodedImageMimeData(frozen, std::move(png)), QClipboard::Clipboard);
  // On X11 setting the data only asks for the selection; another client may still own it.
  return clipboard->ownsClipboard();
}

}  // namespace vex::capture
