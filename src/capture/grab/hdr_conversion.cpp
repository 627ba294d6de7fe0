/*
 * Moves captured images between HDR and SDR: it tone-maps linear half- or full-float images to
 * 16-bit sRGB, dithers deep images to 8 bits for the clipboard, and turns SDR images into linear
 * half-float working copies. Tone mapping makes two passes over the pixels in horizontal stripes:
 * the first reduces the image and derives one HDRToneAnalysis, the second applies that analysis to
 * the rows, in parallel for large stripes. The pixel maths comes from hdr_tone_curve.h, while this
 * side handles formats, colour spaces, memory and threads. Failures are reported as null images,
 * so callers have to test results with isNull().
 */
#include "capture/grab/hdr_image.h"

#include "platform/base/c_locale_number.h"
#include "platform/base/system_log.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>

namespace vex::capture {
namespace {

// Bounds the temporary memory: a float image is copied and converted at most this many rows at a
// time.
constexpr int kStripeRows = 256;

using vex::platform::formatDoubleFixed;
using vex::platform::formatInteger;

bool isHalfFloatFormat(QImage::Format f) {
  return f == QImage::Format_RGBA16FPx4 || f == QImage::Format_RGBA16FPx4_Premultiplied ||
         f == QImage::Format_RGBX16FPx4;
}

bool isFullFloatFormat(QImage::Format f) {
  return f == QImage::Format_RGBA32FPx4 || f == QImage::Format_RGBA32FPx4_Premultiplied ||
         f == QImage::Format_RGBX32FPx4;
}

// An image without a colour space fails this test, so float pixels alone do not make an image HDR.
bool isLinearSRGB(const QColorSpace& cs) {
  return cs.isValid() && cs.transferFunction() == QColorSpace::TransferFunction::Linear &&
         cs.primaries() == QColorSpace::Primaries::SRgb;
}

// Formats with more than 8 bits in a colour component.
bool isDeeperThan8Bit(QImage::Format f) {
  switch (f) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
      return true;
    default:
      return isHalfFloatFormat(f) || isFullFloatFormat(f);
  }
}

// Drawing sizes must keep 8 bytes per pixel within 64 bits.
bool sizeFitsEightBytesPerPixel(long long w, long long h) {
  // Dividing the limit instead of multiplying the sizes keeps the check itself from overflowing; h
  // is tested first, so the division by h cannot be by zero.
  return w >= 1 && h >= 1 && w <= std::numeric_limits<long long>::max() / 8 / h;
}

// Converts the image's colours to sRGB when it names another colour space.
QImage inSRGB(const QImage& image) {
  const QColorSpace cs = image.colorSpace();
  // An image without a valid colour space is passed through and thereby treated as sRGB.
  if (!cs.isValid() || cs == createSRGBColorSpace()) return image;
  QImage converted = image.convertedToColorSpace(createSRGBColorSpace());
  // A failed conversion falls back to the unconverted pixels, so the result is null only if the
  // input was.
  return converted.isNull() ? image : converted;
}

// Runs body(row) for rows [0, count), on the global pool when asked to. The
// caller takes rows too, so the work finishes even when the pool is busy.
template <typename Body>
void forEachRow(int count, bool parallel, Body body) {
  if (!parallel) {
    for (int i = 0; i < count; ++i) body(i);
    return;
  }
  // Shared by the caller and the helpers. These live on the caller's stack, so the function must
  // not return while a helper may still touch them.
  std::atomic<int> next{0};
  std::mutex m;
  std::condition_variable cv;
  int helpersRunning = 0;
  auto drain = [&] {
    // fetch_add hands a row index to exactly one thread. Indexes at or past count end the loop, so
    // next may finish above count.
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  // The caller is a worker too, hence count - 1: two rows need one helper at most. A count of 0
  // gives -1 and starts none.
  const int helpers = std::min(count - 1, std::max(0, pool->maxThreadCount()));
  for (int h = 0; h < helpers; ++h) {
    {
      // Counted before the start, not inside the task: otherwise the caller could see zero and
      // return while a queued helper had yet to run on its dead locals.
      std::lock_guard lock(m);
      ++helpersRunning;
    }
    pool->start([&] {
      drain();
      std::lock_guard lock(m);
      // Notifying with the mutex held keeps the caller from waking and destroying cv during the
      // call.
      if (--helpersRunning == 0) cv.notify_all();
    });
  }
  drain();
  std::unique_lock lock(m);
  // Having no rows left to take is not enough, since a helper may still be working on its last
  // one.
  cv.wait(lock, [&] { return helpersRunning == 0; });
}

// Rows [top, top + rows) of a float image as premultiplied half floats.
QImage halfFloatStripe(const QImage& image, int top, int rows) {
  // Cutting the stripe out before converting keeps the conversion buffer at stripe size rather
  // than image size.
  QImage stripe = image.copy(0, top, image.width(), rows);
  if (stripe.format() != QImage::Format_RGBA16FPx4_Premultiplied)
    stripe = stripe.convertToFormat(QImage::Format_RGBA16FPx4_Premultiplied);
  return stripe;
}

}  // namespace

QColorSpace createSRGBColorSpace() { return QColorSpace(QColorSpace::SRgb); }

bool imageIsHDR(const QImage& image) {
  if (image.isNull()) return false;
  const QImage::Format f = image.format();
  // Both conditions matter: the tone curve takes the components as linear light, and a float image
  // in another colour space holds other values.
  return (isHalfFloatFormat(f) || isFullFloatFormat(f)) && isLinearSRGB(image.colorSpace());
}

QImage redrawAs8BitSRGB(const QImage& image) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return {};
  QImage out = inSRGB(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  // Sets the tag without touching the pixels, which inSRGB has already converted.
  out.setColorSpace(createSRGBColorSpace());
  return out;
}

// Feeds the whole image through the downscaler stripe by stripe, then takes statistics from the
// small result. On failure it logs and returns the default parameters, whose hdr of 0 selects the
// SDR branch of toneMapRow.
HDRToneAnalysis analyzeHDRImage(const QImage& image, double contentHeadroom) {
  HDRToneAnalysis analysis;
  if (image.isNull()) return analysis;
  // Matters for the early and failed returns; on success the assignment from
  // analyzeHalfFloatPixels replaces the whole record and applies the same headroom rule again.
  if (std::isfinite(contentHeadroom) && contentHeadroom >= 1) analysis.headroom = float(contentHeadroom);
  try {
    AnalysisDownscaler reducer(image.width(), image.height());
    if (!reducer.valid()) return analysis;
    for (int top = 0; top < image.height(); top += kStripeRows) {
      const int rows = std::min(kStripeRows, image.height() - top);
      QImage stripe = halfFloatStripe(image, top, rows);
      if (stripe.isNull()) throw std::bad_alloc();
      for (int r = 0; r < rows; ++r)
        reducer.addRow(top + r, reinterpret_cast<const uint16_t*>(stripe.constScanLine(r)));
    }
    std::vector<uint16_t> reduced = reducer.result();
    // Four half floats make one pixel, hence the division.
    analysis = analyzeHalfFloatPixels(reduced.data(), reduced.size() / 4, contentHeadroom);
  } catch (const std::exception& e) {
    vex::platform::logLine(std::string("HDR analysis render failed: ") + e.what());
    return analysis;
  }
  auto f3 = [](double v) { return formatDoubleFixed(v, 3); };
  vex::platform::logLine("HDR analysis hdr=" + formatInteger(analysis.hdr) + " median=" + f3(analysis.median) +
                         " high=" + f3(analysis.high) + " maxLum=" + f3(analysis.maxLum) + " max=" +
                         f3(analysis.max) + " headroom=" + f3(analysis.headroom) + " lift=" + f3(analysis.lift) +
                         " knee=" + f3(analysis.knee) + " anchor=" + f3(analysis.anchor) + " target=" +
                         f3(analysis.target));
  return analysis;
}

// Does not check for linear sRGB itself; toneMapWithSharedCurve does that before calling.
QImage applySharedHDRToneMap(const QImage& image, double contentHeadroom) {
  if (image.isNull() || !sizeFitsEightBytesPerPixel(image.width(), image.height())) return {};
  QElapsedTimer timer;
  timer.start();
  try {
    // Has to finish before the first row is mapped: one set of parameters serves the whole image,
    // or stripes would differ visibly in brightness.
    const HDRToneAnalysis analysis = analyzeHDRImage(image, contentHeadroom);
    QImage out(image.width(), image.height(), QImage::Format_RGBA64_Premultiplied);
    if (out.isNull()) throw std::bad_alloc();
    out.setColorSpace(createSRGBColorSpace());
    const int width = image.width(), height = image.height();
    // Stripes run from the bottom of the image upwards; only one half-float
    // stripe is held at a time besides the output.
    for (int done = 0; done < height; done += kStripeRows) {
      const int rows = std::min(kStripeRows, height - done);
      // With a height of 600 the stripes start at rows 344, 88 and 0, and the last one holds the
      // remaining 88 rows.
      const int top = height - done - rows;
      QImage stripe = halfFloatStripe(image, top, rows);
      if (stripe.isNull()) throw std::bad_alloc();
      // Rows write to separate output lines and share only read-only data, so they need no lock.
      // The call returns after the last row, which is why stripe can be captured by reference.
      forEachRow(rows, stripeRowsRunInParallel(width, rows), [&](int a) {
        toneMapRow(reinterpret_cast<const uint16_t*>(stripe.constScanLine(a)),
                   reinterpret_cast<uint16_t*>(out.scanLine(top + a)), width, analysis);
      });
    }
    vex::platform::logLine("Shared Windows-style HDR tone map " + formatInteger(width) + "x" +
                           formatInteger(height) + " completed in " +
                           formatDoubleFixed(timer.nsecsElapsed() / 1.0e6, 1) + " ms");
    return out;
  } catch (const std::exception& e) {
    vex::platform::logLine(std::string("Shared HDR color conversion failed: ") + e.what());
    return {};
  }
}

QImage toneMapWithSharedCurve(const ImageWithHeadroom& image) {
  if (!imageIsHDR(image.image)) return {};
  return applySharedHDRToneMap(image.image, imageContentHeadroom(image));
}

QImage toneMapReferenceWhite(const ImageWithHeadroom&) { return {}; }

// Returns non-HDR input unchanged, whatever its depth. If the curve fails, the reference-white
// fallback returns null, which the caller then receives.
QImage createSDRImage(const ImageWithHeadroom& image) {
  if (!imageIsHDR(image.image)) return image.image;
  QImage mapped = toneMapWithSharedCurve(image);
  if (!mapped.isNull()) return mapped;
  vex::platform::logLine("ITU tone map failed; using reference-white fallback");
  return toneMapReferenceWhite(image);
}

QImage createClipboardImage(const ImageWithHeadroom& input) {
  if (input.isNull()) return {};
  // HDR input becomes 16-bit here, so it continues into the dither path below just like other deep
  // images.
  QImage image = imageIsHDR(input.image) ? createSDRImage(input) : input.image;
  if (image.isNull()) return {};
  // With 8 bits or fewer per component there is no extra precision for dithering to preserve, so a
  // plain conversion is enough.
  if (!isDeeperThan8Bit(image.format())) return redrawAs8BitSRGB(image);
  if (!sizeFitsEightBytesPerPixel(image.width(), image.height())) return {};
  // Brings the deep formats to one layout, four 16-bit values in R, G, B, A order, which the loop
  // below relies on.
  QImage deep = inSRGB(image).convertToFormat(QImage::Format_RGBA64_Premultiplied);
  QImage out(image.width(), image.height(), QImage::Format_ARGB32_Premultiplied);
  if (deep.isNull() || out.isNull()) return {};
  out.setColorSpace(createSRGBColorSpace());
  for (int y = 0; y < deep.height(); ++y) {
    const uint16_t* in = reinterpret_cast<const uint16_t*>(deep.constScanLine(y));
    uint32_t* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < deep.width(); ++x) {
      const uint16_t* p = in + x * 4;
      // The noise depends on the pixel's position alone, so converting the same image twice gives
      // identical pixels.
      o[x] = ditherPixelTo8Bit(p[0], p[1], p[2], p[3], uint32_t(x), uint32_t(y));
    }
  }
  return out;
}

// Scans the image at full resolution and reads the components as stored, without dividing by
// alpha.
double maxHalfFloatComponent(const QImage& image) {
  if (image.isNull()) return 0;
  const bool half = isHalfFloatFormat(image.format());
  if (!half && !isFullFloatFormat(image.format())) return 0;
  double best = 0;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      // Stops at 3 to leave out alpha, which says nothing about brightness.
      for (int k = 0; k < 3; ++k) {
        double v;
        // The format decides the element size: 2 bytes for a half, 4 for a float.
        if (half) {
          v = halfToFloat(reinterpret_cast<const uint16_t*>(line)[x * 4 + k]);
        } else {
          v = reinterpret_cast<const float*>(line)[x * 4 + k];
        }
        // Skipping non-finite values keeps one infinite pixel from becoming the headroom.
        if (std::isfinite(v) && v > best) best = v;
      }
    }
  }
  return best;
}

double imageContentHeadroom(const ImageWithHeadroom& image) {
  if (image.isNull()) return 0;
  const double stored = std::isfinite(image.contentHeadroom) ? image.contentHeadroom : 0;
  if (stored > 1) return stored;
  return std::max(stored, maxHalfFloatComponent(image.image));
}

ImageWithHeadroom copyImageWithContentHeadroom(const ImageWithHeadroom& image, double headroom) {
  if (image.isNull()) return {};
  // An unusable headroom leaves the existing tag in place rather than clearing it.
  if (std::isfinite(headroom) && headroom > 1) return ImageWithHeadroom(image.image, headroom);
  return image;
}

// Resets the settings even though it answers false, so a reused record keeps no earlier
// extended-range values.
bool configureHDRLayer(HDRLayerSettings* layer, const ImageWithHeadroom&) {
  if (!layer) return false;
  *layer = HDRLayerSettings{};
  return false;
}

QImage hdrWorkingCopyOfSDRImage(const QImage& source) {
  if (source.isNull()) return {};
  QImage srgb = inSRGB(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(srgb.width(), srgb.height(), QImage::Format_RGBA16FPx4_Premultiplied);
  // A failed conversion gives srgb a size of 0 x 0, which makes out null as well; testing both
  // here covers either failure.
  if (srgb.isNull() || out.isNull()) return {};
  out.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
  // Opaque pixels (all of a screen grab) go through a 256-entry table.
  static const auto decode = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      // The inverse of the sRGB encoding, with its linear segment near black: 10 / 255 is about
      // 0.039 and is divided by 12.92, while 11 / 255 is about 0.043 and takes the power.
      t[i] = floatToHalf(float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)));
    }
    return t;
  }();
  for (int y = 0; y < srgb.height(); ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(srgb.constScanLine(y));
    uint16_t* o = reinterpret_cast<uint16_t*>(out.scanLine(y));
    for (int x = 0; x < srgb.width(); ++x) {
      const uint32_t p = in[x];
      const uint32_t a = p >> 24;
      uint16_t* q = o + x * 4;
      if (a == 255) {
        // At full alpha the premultiplied value equals the colour itself, so the byte can index
        // the table directly.
        q[0] = decode[(p >> 16) & 0xff];
        q[1] = decode[(p >> 8) & 0xff];
        q[2] = decode[p & 0xff];
        q[3] = floatToHalf(1.0f);
        continue;
      }
      const double alpha = a / 255.0;
      for (int k = 0; k < 3; ++k) {
        // Alpha has to be divided out before decoding because the curve is not linear. The shift
        // picks red, green and blue in turn, min guards against a colour above its alpha, and zero
        // alpha gives black instead of a division by zero.
        const double c = a ? std::min(1.0, double((p >> (16 - 8 * k)) & 0xff) / a) : 0.0;
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        // Premultiplied again, now in linear light: a byte of 64 at alpha 128 is 0.5, decodes to
        // about 0.214 and is stored as about 0.107.
        q[k] = floatToHalf(float(linear * alpha));
      }
      q[3] = floatToHalf(float(alpha));
    }
  }
  return out;
}

}  // namespace vex::capture
