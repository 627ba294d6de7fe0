#pragma once
// A picture parked on disk while its history entry waits for the writer: the
// raw pixels go to an unnamed file in the cache folder (created and unlinked
// at once, so nothing is left behind by a crash) and come back exactly as they
// were. This keeps a burst of large captures from piling up in memory.

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <optional>

namespace vex::history {

class SpooledImage {
 public:
  // Writes the pixels to a new unnamed file in `folder` (created when
  // missing). Empty on failure, with the reason in *error and *errnoValue.
  static std::optional<SpooledImage> write(const QImage& image, const QString& folder, QString* error,
                                           int* errnoValue);
  SpooledImage(SpooledImage&& other) noexcept;
  SpooledImage& operator=(SpooledImage&& other) noexcept;
  SpooledImage(const SpooledImage&) = delete;
  SpooledImage& operator=(const SpooledImage&) = delete;
  ~SpooledImage();

  // The picture read back; null when the file cannot be read.
  QImage read() const;
  // A second handle on the same file (the quit parks a picture the writer may
  // still be reading); empty when the handle cannot be duplicated.
  std::optional<SpooledImage> duplicate() const;

 private:
  SpooledImage() = default;
  int fd_ = -1;
  QSize size_;
  QImage::Format format_ = QImage::Format_Invalid;
  qsizetype bytesPerLine_ = 0;
  QColorSpace colorSpace_;
  qreal devicePixelRatio_ = 1;
  int dotsPerMeterX_ = 0;
  int dotsPerMeterY_ = 0;
};

// The spool folder: the cache folder's "history-spool".
QString historySpoolFolder();

}  // namespace vex::history
