/*
 * Works on a file list in two passes: the first records a size or a marker for each entry, the
 * second relies on those sizes to pick regular files small enough to decode. Each decoded picture
 * becomes content of its own and uses up part of a shared pixel budget; whatever is not taken
 * stays in the list in its old order.
 */
#include "pins/file_image_previews.h"

#include "platform/data/image_decoding.h"

#include <QFile>
#include <QImageReader>

#include <sys/stat.h>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::kPinContentFileList;
using history::kPinFileSizeFolder;
using history::kPinFileSizeUnknown;

namespace {

std::optional<struct stat> statOf(const QUrl& url) {
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  struct stat info {};
  // lstat looks at a symbolic link itself, so a link to a picture is no regular file below and
  // stays in the list.
  if (path.isEmpty() || ::lstat(path.constData(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

void fillFilePinDetails(VexmoraPinContentData& content) {
  if (content.kind != kPinContentFileList) return;
  QList<qint64> sizes;
  for (const QUrl& url : content.fileURLs) {
    const auto info = statOf(url);
    if (!info) {
      sizes << kPinFileSizeUnknown;
    } else if (S_ISDIR(info->st_mode)) {
      sizes << kPinFileSizeFolder;
    } else {
      sizes << (info->st_size < 0 ? kPinFileSizeUnknown : qint64(info->st_size));
    }
  }
  content.fileSizes = sizes;
  content.fileIcons = QList<QImage>(sizes.size());
}

std::vector<VexmoraFileImagePreview> extractImageFilePreviews(VexmoraPinContentData& content) {
  std::vector<VexmoraFileImagePreview> previews;
  const qsizetype n = content.fileURLs.size();
  // Sizes must match the files one to one, so fillFilePinDetails has to run first.
  if (content.kind != kPinContentFileList || n < 1 || n > 16 || content.fileSizes.size() != n) return previews;
  int64_t budget = 134217728;
  VexmoraPinContentData rest = content;
  rest.fileURLs.clear();
  rest.fileSizes.clear();
  rest.fileIcons.clear();
  for (qsizetype i = 0; i < n; ++i) {
    const QUrl url = content.fileURLs[i];
    const qint64 size = content.fileSizes[i];
    const QImage icon = i < content.fileIcons.size() ? content.fileIcons[i] : QImage();
    bool taken = false;
    const auto info = statOf(url);
    // A size other than the recorded one means the file changed since it was listed; it is then
    // left undecoded.
    if (budget >= 4 && size >= 1 && size <= 67108864 && url.isLocalFile() && info && S_ISREG(info->st_mode) &&
        info->st_size == size) {
      QImageReader reader(url.toLocalFile());
      reader.setAutoTransform(true);
      // Within what is left of the previews' budget, whatever Qt's own limit is.
      const QSize pixels = platform::headerSizeWithinBudget(reader, uint64_t(budget));
      if (pixels.isValid() && pixels.width() >= 1 && pixels.height() >= 1 && pixels.width() <= 32768 &&
          pixels.height() <= 32768 && pixels.width() <= (budget / 4) / pixels.height()) {
        const QImage image = reader.read();
        if (!image.isNull() && image.width() <= (budget / 4) / image.height()) {
          // At 4 bytes a pixel, a 4000 by 3000 picture takes 48000000 of the 134217728 bytes;
          // after two of them 38217728 are left, and a third stays in the list.
          budget -= int64_t(image.width()) * image.height() * 4;
          VexmoraFileImagePreview preview;
          preview.image = image;
          preview.content = content;
          preview.content.fileURLs = {url};
          preview.content.fileSizes = {size};
          preview.content.fileIcons = {icon};
          previews.push_back(preview);
          taken = true;
        }
      }
    }
    if (!taken) {
      rest.fileURLs << url;
      rest.fileSizes << size;
      rest.fileIcons << icon;
    }
  }
  // When each file was taken, the content ends up with an empty list, which the caller must
  // expect.
  if (!previews.empty()) content = rest;
  return previews;
}

}  // namespace vex::pins
