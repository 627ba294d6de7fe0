/*
 * Moves a picture's pixels into a nameless file and back. write() copies the whole pixel buffer
 * and records the size, format, stride and colour data that the file itself lacks; read() builds
 * an image from those fields and fills it from the file. The descriptor is the only hold on the
 * data, so a move hands it over, duplicate() adds a second one, and the last close gives the disk
 * space back. An fd_ of -1 marks an object that holds nothing.
 */
#include "history/history_spool.h"

#include "platform/base/user_folders.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vex::history {

namespace {

// write() may take fewer bytes than offered, so the loop resumes after what went out: if 4 of 10
// bytes were taken, the next call offers the remaining 6.
bool writeAll(int fd, const uchar* data, qsizetype size, int* errnoValue) {
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size_t(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *errnoValue = errno;
      return false;
    }
    // A return of 0 sets no errno, so EIO stands in for it; going on would retry the same bytes
    // forever.
    if (n == 0) {
      *errnoValue = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

// pread leaves the file offset alone, which matters because descriptors made by duplicate() share
// one offset. A file that ends before `size` bytes counts as a failure.
bool readAllAt(int fd, uchar* data, qsizetype size, off_t offset) {
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size_t(size - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

QString historySpoolFolder() {
  const QString cache = platform::userCacheFolder();
  return cache.isEmpty() ? QString() : cache + QStringLiteral("/history-spool");
}

std::optional<SpooledImage> SpooledImage::write(const QImage& image, const QString& folder, QString* error,
                                                int* errnoValue) {
  int failure = 0;
  auto fail = [&](const QString& what) -> std::optional<SpooledImage> {
    if (errnoValue) *errnoValue = failure;
    if (error) *error = failure ? QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(failure))) : what;
    return std::nullopt;
  };
  if (image.isNull()) return fail(QStringLiteral("empty picture"));
  if (folder.isEmpty() || !platform::ensureFolder(folder)) {
    failure = errno ? errno : ENOENT;
    return fail(folder);
  }
  QByteArray path = QFile::encodeName(folder + QStringLiteral("/spool-XXXXXX"));
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    failure = errno;
    return fail(folder);
  }
  ::unlink(path.constData());
  SpooledImage spooled;
  // From here the object owns the descriptor, so a failed write below closes it on return and the
  // partial file goes with it.
  spooled.fd_ = fd;
  if (!writeAll(fd, image.constBits(), image.sizeInBytes(), &failure)) return fail(folder);
  spooled.size_ = image.size();
  spooled.format_ = image.format();
  spooled.bytesPerLine_ = image.bytesPerLine();
  spooled.colorSpace_ = image.colorSpace();
  spooled.devicePixelRatio_ = image.devicePixelRatio();
  spooled.dotsPerMeterX_ = image.dotsPerMeterX();
  spooled.dotsPerMeterY_ = image.dotsPerMeterY();
  return spooled;
}

SpooledImage::SpooledImage(SpooledImage&& other) noexcept { *this = std::move(other); }

SpooledImage& SpooledImage::operator=(SpooledImage&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  // The source is left with -1, so its destructor does not close the descriptor that now belongs
  // here.
  fd_ = std::exchange(other.fd_, -1);
  size_ = other.size_;
  format_ = other.format_;
  bytesPerLine_ = other.bytesPerLine_;
  colorSpace_ = other.colorSpace_;
  devicePixelRatio_ = other.devicePixelRatio_;
  dotsPerMeterX_ = other.dotsPerMeterX_;
  dotsPerMeterY_ = other.dotsPerMeterY_;
  return *this;
}

SpooledImage::~SpooledImage() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<SpooledImage> SpooledImage::duplicate() const {
  if (fd_ < 0) return std::nullopt;
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  SpooledImage copy;
  copy.fd_ = fd;
  copy.size_ = size_;
  copy.format_ = format_;
  copy.bytesPerLine_ = bytesPerLine_;
  copy.colorSpace_ = colorSpace_;
  copy.devicePixelRatio_ = devicePixelRatio_;
  copy.dotsPerMeterX_ = dotsPerMeterX_;
  copy.dotsPerMeterY_ = dotsPerMeterY_;
  return copy;
}

QImage SpooledImage::read() const {
  if (fd_ < 0) return {};
  QImage image(size_, format_);
  if (image.isNull()) return {};
  const qsizetype row = std::min(bytesPerLine_, image.bytesPerLine());
  // With equal strides one read fills the image. Otherwise rows are placed singly, each starting
  // at a multiple of the stored stride: row 3 of a 4096-byte stride begins at byte 12288.
  if (image.bytesPerLine() == bytesPerLine_) {
    if (!readAllAt(fd_, image.bits(), image.sizeInBytes(), 0)) return {};
  } else {
    for (int y = 0; y < size_.height(); ++y) {
      if (!readAllAt(fd_, image.scanLine(y), row, off_t(y) * off_t(bytesPerLine_))) return {};
    }
  }
  image.setColorSpace(colorSpace_);
  image.setDevicePixelRatio(devicePixelRatio_);
  image.setDotsPerMeterX(dotsPerMeterX_);
  image.setDotsPerMeterY(dotsPerMeterY_);
  return image;
}

}  // namespace vex::history
