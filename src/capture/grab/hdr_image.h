#pragma once
// HDR and SDR images of a capture.
//
// An HDR image here is a half- or full-float RGBA QImage in linear sRGB
// (values above 1 are light brighter than SDR white). Its content headroom -
// how far above SDR white its brightest content goes - travels beside it in
// ImageWithHeadroom; 0 or 1 means "not tagged". SDR results are 8-bit
// premultiplied sRGB (Format_ARGB32_Premultiplied) or, from the tone curve,
// 16-bit premultiplied sRGB (Format_RGBA64_Premultiplied).
//
// X11 offers no extended-range presentation and no system tone mappers: those
// entry points answer "not available" and callers show SDR images.

#include "capture/grab/hdr_tone_curve.h"

#include <QColorSpace>
#include <QImage>
#include <QString>

namespace vex::capture {

struct ImageWithHeadroom {
  ImageWithHeadroom() = default;
  // Implicit, so that an untagged QImage can be passed wherever one is taken.
  ImageWithHeadroom(QImage i, double headroom = 0) : image(std::move(i)), contentHeadroom(headroom) {}
  bool isNull() const { return image.isNull(); }

  QImage image;
  double contentHeadroom = 0;
};

// An error record of the HDR functions (domain "com.vexmora.Vexmora.hdr").
struct HDRError {
  QString domain;
  int code = 0;
  QString message;
};

inline constexpr const char* kHDRErrorDomain = "com.vexmora.Vexmora.hdr";

QColorSpace createSRGBColorSpace();

// A half- or full-float RGBA image in linear sRGB.
bool imageIsHDR(const QImage& image);

// The image itself when it is not HDR; else the shared tone curve's 16-bit
// sRGB result (the system fallbacks do not exist here). Null when nothing works.
QImage createSDRImage(const ImageWithHeadroom& image);

// The 8-bit sRGB image that goes on the clipboard: HDR input is tone-mapped
// first; deeper than 8-bit input is dithered down; null for no image.
QImage createClipboardImage(const ImageWithHeadroom& image);

// An 8-bit premultiplied sRGB copy of the same pixel size; null for an empty image.
QImage redrawAs8BitSRGB(const QImage& image);

// The shared tone curve on an HDR image: 16-bit premultiplied sRGB, or null
// when the image is not HDR or too large.
QImage toneMapWithSharedCurve(const ImageWithHeadroom& image);
// The same on a linear float image whose headroom is known.
QImage applySharedHDRToneMap(const QImage& linearImage, double contentHeadroom);
// The curve's parameters for an image (analysed at low resolution).
HDRToneAnalysis analyzeHDRImage(const QImage& linearImage, double contentHeadroom);

// The system's reference-white tone mapping: not available on X11 (null).
QImage toneMapReferenceWhite(const ImageWithHeadroom& image);

// The stored headroom when above 1; otherwise the larger of the stored value
// and the brightest float component. 0 for no image.
double imageContentHeadroom(const ImageWithHeadroom& image);

// The largest finite colour component (R, G, B) of a float image, at least 0;
// 0 for any other format.
double maxHalfFloatComponent(const QImage& image);

// The image tagged with the headroom when it is finite and above 1; the image
// as given otherwise; null for no image.
ImageWithHeadroom copyImageWithContentHeadroom(const ImageWithHeadroom& image, double headroom);

// How a drawing surface should hold an image's range. configureHDRLayer fills
// it and answers whether extended range is available: never on X11, so every
// surface is set up for standard range and HDR images are drawn through
// createSDRImage.
struct HDRLayerSettings {
  bool floatContents = false;
  bool extendedDynamicRange = false;
  double contentsHeadroom = 1;
};
bool configureHDRLayer(HDRLayerSettings* layer, const ImageWithHeadroom& image);

// An SDR image as an HDR working image: premultiplied half-float RGBA in
// linear sRGB, untagged.
QImage hdrWorkingCopyOfSDRImage(const QImage& image);

// Writes an HDR image as an OpenEXR half-float RGBA file (extension "exr" in
// any case). On failure answers false and fills the error: code 1 for an image
// that is not HDR, 2 for another extension, 3 when the file cannot be written.
bool writeHDROpenEXR(const ImageWithHeadroom& image, const QString& path, HDRError* error = nullptr);

}  // namespace vex::capture
