#pragma once
// The outline of a shaped pin: a polygon or free-form capture is a picture
// with transparent pixels outside its selection. Without a compositor those
// pixels would show black (or the focus glow), so the pin's window keeps only
// the part its picture covers.

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <optional>

namespace vex::pins {

// How the pin draws its picture in its window (logical pixels).
struct PinPictureLayout {
  QSize window;
  QRectF picture;  // the rectangle the turned picture fills
  double rotation = 0;
  bool mirrored = false;
  int band = 0;  // the opaque band kept around the outline
  friend bool operator==(const PinPictureLayout&, const PinPictureLayout&) = default;
};

// The window pixels that hold a covered pixel of `image`, grown by the band;
// none when every pixel of the picture is covered (a plain rectangle).
std::optional<QRegion> pictureOutlineRegion(const QImage& image, const PinPictureLayout& layout);

// The outline of the picture the pin shows now, worked out again only when
// the picture or its layout changed (zooms and moves ask for it often).
class PinOutline {
 public:
  std::optional<QRegion> regionFor(const QImage& image, const PinPictureLayout& layout);

 private:
  qint64 imageKey_ = 0;
  std::optional<bool> shaped_;
  PinPictureLayout layout_;
  std::optional<QRegion> region_;
};

}  // namespace vex::pins
