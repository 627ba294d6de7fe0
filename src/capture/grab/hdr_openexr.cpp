/*
 * Saves an HDR image as a ZIP-compressed OpenEXR file with its headroom as a header attribute. The
 * input is checked first, then the pixels are copied into one buffer, written to a temporary file
 * and renamed to the requested path. Failures go through fail, which fills the caller's optional
 * error record.
 */
#include "app/text/localized_text.h"
#include "capture/grab/hdr_image.h"

#include <ImfFloatAttribute.h>
#include <ImfHeader.h>
#include <ImfRgbaFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vex::capture {
namespace {

void fail(HDRError* error, int code, const QString& message) {
  if (!error) return;
  error->domain = QString::fromLatin1(kHDRErrorDomain);
  error->code = code;
  error->message = message;
}

}  // namespace

bool writeHDROpenEXR(const ImageWithHeadroom& image, const QString& path, HDRError* error) {
  if (image.isNull() || path.isEmpty() || !imageIsHDR(image.image)) {
    fail(error, 1, vex::app::localizedText(QStringLiteral("图像不是 HDR 半浮点截图。")));
    return false;
  }
  if (QFileInfo(path).suffix().toLower() != QLatin1String("exr")) {
    fail(error, 2, vex::app::localizedText(QStringLiteral("HDR 原画必须保存为 .exr 半浮点文件。")));
    return false;
  }
  double headroom = imageContentHeadroom(image);
  // Written as a negation so that NaN is caught too. An image whose brightest component is 0.4 is
  // stored with a headroom of 1.
  if (!(headroom >= 1)) headroom = 1;

  // OpenEXR keeps linear, premultiplied colour; half floats hold the HDR range.
  const QImage pixels = image.image.convertToFormat(QImage::Format_RGBA16FPx4_Premultiplied);
  if (pixels.isNull()) {
    fail(error, 3, QStringLiteral("out of memory"));
    return false;
  }
  const int width = pixels.width(), height = pixels.height();
  // Widening to size_t before multiplying avoids int overflow on large images.
  std::vector<Imf::Rgba> rows(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint16_t* in = reinterpret_cast<const uint16_t*>(pixels.constScanLine(y));
    Imf::Rgba* out = rows.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      // Copies the bit patterns of the halves, so values are neither rounded nor clamped.
      out[x].r.setBits(in[x * 4 + 0]);
      out[x].g.setBits(in[x * 4 + 1]);
      out[x].b.setBits(in[x * 4 + 2]);
      out[x].a.setBits(in[x * 4 + 3]);
    }
  }

  // Written beside the target and renamed over it, so a failed write never
  // leaves a truncated file under the requested name.
  const QFileInfo target(path);
  // Uses the target's own directory because rename cannot move a file across file systems.
  QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.exr").arg(target.completeBaseName())));
  if (!temporary.open()) {
    fail(error, 3, temporary.errorString());
    return false;
  }
  // The unique part of the name is chosen by open(), so it can be read only afterwards.
  const QByteArray temporaryPath = QFile::encodeName(temporary.fileName());
  temporary.close();
  // OpenEXR reopens the file by path, and the rename takes it over. From here on QTemporaryFile no
  // longer deletes it, so the failure paths below must remove it themselves.
  temporary.setAutoRemove(false);
  try {
    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    header.insert("contentHeadroom", Imf::FloatAttribute(float(headroom)));
    // Being scoped to the try block, the writer is destroyed, and the file closed, before the
    // rename.
    Imf::RgbaOutputFile file(temporaryPath.constData(), header, Imf::WRITE_RGBA);
    // The strides count pixels, not bytes: 1 between columns and width between rows.
    file.setFrameBuffer(rows.data(), 1, size_t(width));
    file.writePixels(height);
  } catch (const std::exception& e) {
    std::remove(temporaryPath.constData());
    fail(error, 3, QString::fromLocal8Bit(e.what()));
    return false;
  }
  if (std::rename(temporaryPath.constData(), QFile::encodeName(path).constData()) != 0) {
    // Saved first because std::remove may overwrite errno.
    const int code = errno;
    std::remove(temporaryPath.constData());
    fail(error, 3, QString::fromLocal8Bit(std::strerror(code)));
    return false;
  }
  return true;
}

}  // namespace vex::capture
