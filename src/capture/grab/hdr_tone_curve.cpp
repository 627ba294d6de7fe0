/*
 * Holds the pixel maths of the HDR-to-SDR tone curve. Source rows go into AnalysisDownscaler, its
 * reduced pixels go to analyzeHalfFloatPixels, and the parameters found there steer toneMapRow,
 * which calls toneMapPixel for HDR content and a milder curve otherwise. Colours have their alpha
 * divided out before these non-linear steps and are multiplied by it again after sRGB encoding.
 * Apart from the downscaler's sums and an encode table that is filled once, the functions keep no
 * state, so rows can be mapped on several threads.
 */
#include "capture/grab/hdr_tone_curve.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace vex::capture {
namespace {

constexpr int kEncodeTableSteps = 4096;
constexpr double kAnalysisSide = 190.0;
constexpr int kAnalysisMaxSide = 192;
constexpr long long kParallelStripePixels = 1048576;

const std::array<float, kEncodeTableSteps + 1>& encodeTable() {
  // A function-local static is filled once, thread-safely, then only read.
  static const std::array<float, kEncodeTableSteps + 1> table = [] {
    std::array<float, kEncodeTableSteps + 1> t{};
    for (int i = 0; i <= kEncodeTableSteps; ++i) t[i] = float(srgbEncodeExact(double(i) / kEncodeTableSteps));
    return t;
  }();
  return table;
}

template <typename T>
T clampValue(T v, T lo, T hi) {
  // NaN fails both comparisons and comes back unchanged, so callers that may hold one have to test
  // for it.
  return v < lo ? lo : (v > hi ? hi : v);
}

uint16_t to16Bit(double value) {
  if (!(value >= 0)) return 0;  // NaN and negatives
  if (value >= 1) return 65535;
  return uint16_t(std::llround(value * 65535.0));
}

// One common factor changes the brightness but keeps the ratios between the components, and so the
// hue.
void scale3(float& r, float& g, float& b, float factor) {
  r *= factor;
  g *= factor;
  b *= factor;
}

}  // namespace

float halfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t(h & 0x8000u) << 16;
  const uint32_t exponent = (h >> 10) & 0x1fu;
  const uint32_t mantissa = h & 0x3ffu;
  if (exponent == 0) {
    // Zero and subnormals have no implicit leading bit: the value is mantissa times 2^-24.
    float v = std::ldexp(float(mantissa), -24);
    return sign ? -v : v;
  }
  if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
  // 112 is the difference between the exponent biases, 127 - 15. For 0x3c00 the exponent 15
  // becomes 127, which gives 1.0.
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

uint16_t floatToHalf(float value) {
  const uint32_t x = std::bit_cast<uint32_t>(value);
  const uint16_t sign = uint16_t((x >> 16) & 0x8000u);
  const uint32_t exponent = (x >> 23) & 0xffu;
  uint32_t mantissa = x & 0x7fffffu;
  // The extra 0x200 keeps a NaN's mantissa non-zero after the shift; without it some NaNs would
  // turn into infinity.
  if (exponent == 0xff) return uint16_t(sign | 0x7c00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
  const int e = int(exponent) - 127 + 15;
  if (e >= 31) return uint16_t(sign | 0x7c00u);
  if (e <= 0) {
    // Below 2^-25, half of the smallest subnormal, the value rounds to a signed zero.
    if (e < -10) return sign;
    // Makes the implicit leading bit explicit, since a subnormal half has to store it. The shift
    // then grows as the value shrinks.
    mantissa |= 0x800000u;
    const int shift = 14 - e;
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
    return uint16_t(sign | half);
  }
  uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // a carry may reach infinity, as it should
  return uint16_t(sign | half);
}

double luminance(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

double srgbEncodeExact(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

float srgbEncode(float linear) {
  const auto& t = encodeTable();
  // NaN is replaced before the conversion to int, which would be undefined for it.
  float v = std::isnan(linear) ? 0.0f : clampValue(linear, 0.0f, 1.0f);
  float x = v * kEncodeTableSteps;
  int i = int(x);
  // An input of 1 lands on the last entry, where reading t[i + 1] would run past the table.
  if (i >= kEncodeTableSteps) return t[kEncodeTableSteps];
  // For 0.3 the position is 1228.8, so the result lies 80% of the way from entry 1228 to entry
  // 1229.
  return t[i] + (t[i + 1] - t[i]) * (x - float(i));
}

// Works in a fixed order: pull negative components in, lift dark tones, compress luminance above
// the knee, fit the result into the gamut, encode. The luminance is recomputed after steps that
// change the colour, because the next one depends on it.
RGBComponents toneMapPixel(float r, float g, float b, float lift, float knee, float anchor, float target) {
  double y = luminance(r, g, b);
  // Out-of-gamut (negative) components are pulled towards the luminance until
  // the smallest one reaches 0.
  double n = std::min({r, g, b});
  if (std::isfinite(y) && y > 0 && std::isfinite(n) && n < 0) {
    // With y = 0.5 and n = -0.5, k is 0.5 and the smallest component moves to exactly 0. Mixing
    // towards grey of the same luminance leaves y itself unchanged.
    double k = y / (y - n);
    k = std::isnan(k) ? 0.0 : clampValue(k, 0.0, 1.0);
    r = float(y + (r - y) * k);
    g = float(y + (g - y) * k);
    b = float(y + (b - y) * k);
    y = luminance(r, g, b);
  }
  // Dark-tone lift.
  if (std::isfinite(y) && y > 0 && y < 1 && std::isfinite(lift) && lift > 0) {
    double l = std::min<double>(lift, 0.08);
    // The added parabola is zero at 0 and 1 and largest in the middle: with l = 0.05 a luminance
    // of 0.5 becomes 0.55.
    double lifted = std::min(y + l * 4 * y * (1 - y), 1.0);
    scale3(r, g, b, float(lifted / y));
  }
  const double K = std::isfinite(knee) ? clampValue<double>(knee, 0.4, 0.65) : 0.5;
  // Keeping A and T at least 0.1 above K ensures that the divisors T - K and w below are positive.
  const double A = std::max(K + 0.1, std::min<double>(std::isfinite(anchor) ? anchor : 4.0, 8.0));
  const double T = std::max(K + 0.1, std::min<double>(std::isfinite(target) ? target : 0.92, 0.98));
  y = luminance(r, g, b);
  if (std::isfinite(y) && y > K) {
    double x = (y - K) / (T - K);
    double w = (A - K) / (T - K);
    // f starts with slope 1, so the curve leaves the identity at K without a kink, and f is 1 at x
    // = w, which sends A to T. For K = 0.5, A = 4 and T = 0.92, a luminance of 4 becomes 0.92;
    // brighter input rises further until the cap at 1.
    double f = x * (1 + x / (w * w)) / (1 + x);
    double mapped = std::min(K + (T - K) * f, 1.0);
    scale3(r, g, b, float(mapped / y));
    y = luminance(r, g, b);
  }
  // Fit into the gamut around the (now SDR) luminance.
  if (std::isfinite(y) && y > 0 && y <= 1) {
    double k = 1;
    double lo = std::min({r, g, b}), hi = std::max({r, g, b});
    if (lo < 0 && lo < y) k = std::min(y / (y - lo), 1.0);
    // With y = 0.8 and hi = 1.2, k is 0.2 / 0.4 = 0.5, which brings the largest component to 1.
    // The smaller of the two limits wins, so both ends fit.
    if (hi > 1 && hi > y) k = std::min(k, (1 - y) / (hi - y));
    k = std::min(k, 1.0);
    if (!(k > 0)) k = 0;
    r = float(y + (r - y) * k);
    g = float(y + (g - y) * k);
    b = float(y + (b - y) * k);
  }
  return {srgbEncode(r), srgbEncode(g), srgbEncode(b)};
}

AnalysisDownscaler::AnalysisDownscaler(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  const int longer = std::max(width, height);
  if (longer > kAnalysisSide) {
    const double s = kAnalysisSide / longer;
    // The enclosing integral size; the small epsilon keeps exact products exact.
    targetWidth_ = int(std::ceil(width * s - 1e-9));
    targetHeight_ = int(std::ceil(height * s - 1e-9));
  } else {
    targetWidth_ = width;
    targetHeight_ = height;
  }
  valid_ = targetWidth_ >= 1 && targetHeight_ >= 1 && targetWidth_ <= kAnalysisMaxSide &&
           targetHeight_ <= kAnalysisMaxSide;
  if (!valid_) return;
  sums_.assign(size_t(targetWidth_) * targetHeight_ * 4, 0.0);
  counts_.assign(size_t(targetWidth_) * targetHeight_, 0);
  columnToTarget_.resize(size_t(width));
  // Precomputed once because the mapping is the same for the rows that follow; long long keeps the
  // product from overflowing.
  for (int x = 0; x < width; ++x) columnToTarget_[x] = int((long long)x * targetWidth_ / width);
}

void AnalysisDownscaler::addRow(int y, const uint16_t* row) {
  if (!valid_ || y < 0 || y >= height_) return;
  const int ty = int((long long)y * targetHeight_ / height_);
  for (int x = 0; x < width_; ++x) {
    float c[4];
    bool finite = true;
    for (int k = 0; k < 4; ++k) {
      c[k] = halfToFloat(row[x * 4 + k]);
      finite = finite && std::isfinite(c[k]);
    }
    // A pixel with a non-finite component is dropped whole, since one infinity or NaN would spoil
    // the average of its cell.
    if (!finite) continue;
    const size_t cell = size_t(ty) * targetWidth_ + columnToTarget_[x];
    for (int k = 0; k < 4; ++k) sums_[cell * 4 + k] += c[k];
    ++counts_[cell];
  }
}

std::vector<uint16_t> AnalysisDownscaler::result() const {
  std::vector<uint16_t> out(sums_.size(), 0);
  for (size_t cell = 0; cell < counts_.size(); ++cell) {
    // A cell without usable pixels stays zero. Its alpha is then 0, so analyzeHalfFloatPixels
    // skips it.
    if (!counts_[cell]) continue;
    for (int k = 0; k < 4; ++k) out[cell * 4 + k] = floatToHalf(float(sums_[cell * 4 + k] / counts_[cell]));
  }
  return out;
}

// With no usable pixel it returns the defaults, with hdr 0 and the given headroom if that was
// valid. The curve parameters are changed only for HDR content.
HDRToneAnalysis analyzeHalfFloatPixels(const uint16_t* pixels, size_t pixelCount, double headroom) {
  HDRToneAnalysis a;
  if (std::isfinite(headroom) && headroom >= 1) a.headroom = float(headroom);
  std::vector<float> lums;
  lums.reserve(pixelCount);
  float largest = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < pixelCount; ++i) {
    const uint16_t* p = pixels + i * 4;
    float alpha = halfToFloat(p[3]);
    if (std::isnan(alpha) || !(alpha > 0)) continue;
    alpha = std::min(alpha, 1.0f);
    float r = halfToFloat(p[0]), g = halfToFloat(p[1]), b = halfToFloat(p[2]);
    // Statistics are taken on the colour without its alpha, as toneMapRow maps it; otherwise
    // translucent highlights would count as darker.
    if (alpha < 1) {
      r /= alpha;
      g /= alpha;
      b /= alpha;
    }
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) continue;
    lums.push_back(float(std::max(luminance(r, g, b), 0.0)));
    largest = std::max({largest, r, g, b});
  }
  if (lums.empty()) return a;
  std::sort(lums.begin(), lums.end());
  const size_t n = lums.size();
  a.median = lums[(n - 1) / 2];
  // Integer arithmetic on the sorted list: for 1000 pixels the index is 994, so a few extreme
  // pixels do not set the value.
  a.high = lums[(n - 1) * 995 / 1000];
  a.maxLum = lums.back();
  a.max = largest;
  // Either a single component clearly above white or a bright top of the distribution is enough;
  // the margins over 1 tolerate small overshoots.
  a.hdr = (a.max > 1.05f || a.high > 1.01f) ? 1 : 0;
  if (a.hdr) {
    // Darker images get more lift: a median of 0.5 gives 0.0325, while 0 and 1 hit the limits 0.05
    // and 0.02.
    a.lift = float(clampValue(0.055 - 0.045 * clampValue<double>(a.median, 0, 1), 0.02, 0.05));
    double kneeBase = std::max({double(a.high), std::min<double>(a.headroom, 4), 1.0});
    // Brighter content starts compressing earlier: a base of 4 gives 0.58 - 0.12 = 0.46, and a
    // base of 1 is limited to 0.55.
    a.knee = float(clampValue(0.58 - 0.06 * std::log2(kneeBase), 0.45, 0.55));
    // Doubling the high percentile, but not beyond the real maximum, limits the pull of isolated
    // bright pixels. With high 1.5, maxLum 5 and headroom 2 the anchor is 3.
    double anchor = std::max(std::min(2.0 * a.high, double(a.maxLum)), std::min<double>(a.headroom, 6));
    a.anchor = float(clampValue(anchor, 1.5, 6.0));
    a.target = 0.92f;
  }
  return a;
}

void toneMapRow(const uint16_t* in, uint16_t* out, int width, const HDRToneAnalysis& a) {
  for (int x = 0; x < width; ++x) {
    const uint16_t* p = in + x * 4;
    float t = halfToFloat(p[3]);
    // Missing or invalid alpha becomes 0, which makes the whole output pixel 0.
    t = (std::isnan(t) || !(t > 0)) ? 0.0f : std::min(t, 1.0f);
    float r = halfToFloat(p[0]), g = halfToFloat(p[1]), b = halfToFloat(p[2]);
    if (t > 0 && t < 1) {
      r /= t;
      g /= t;
      b /= t;
    }
    if (a.hdr) {
      RGBComponents c = toneMapPixel(r, g, b, a.lift, a.knee, a.anchor, a.target);
      r = c.r;
      g = c.g;
      b = c.b;
    } else {
      // SDR-range content: a gentle highlight lift and a soft shoulder just
      // below white, so that it matches what the HDR curve does near 1.
      double y = luminance(r, g, b);
      if (std::isfinite(y) && y > 0.55) {
        double c = clampValue((y - 0.55) / 0.45, 0.0, 1.0);
        // A smoothstep fades the lift in from 0.55, and the factor 1 - y fades it out towards
        // white: 0.775 gives s = 0.5 and becomes about 0.809.
        double s = c * c * (3 - 2 * c);
        double lifted = y + 0.3 * s * (1 - y);
        scale3(r, g, b, float(lifted / y));
      }
      float m = std::max({r, g, b});
      if (std::isfinite(m) && m > 0.94f) {
        // Bends the largest component exponentially towards 1: 0.94 stays put and 1.0 becomes
        // about 0.978. Scaling by that component keeps the other two below it.
        double c = 0.94 + 0.06 * (1 - std::exp(-(m - 0.94) / 0.06));
        scale3(r, g, b, float(c / m));
      }
      r = srgbEncode(r);
      g = srgbEncode(g);
      b = srgbEncode(b);
    }
    uint16_t* o = out + x * 4;
    // Alpha multiplies the encoded colour, not the linear one, matching premultiplied sRGB.
    o[0] = to16Bit(double(t) * r);
    o[1] = to16Bit(double(t) * g);
    o[2] = to16Bit(double(t) * b);
    o[3] = to16Bit(t);
  }
}

bool stripeRowsRunInParallel(long long width, long long rows) {
  // A stripe of 256 rows reaches the limit at a width of 4096; smaller work does not repay the
  // cost of starting threads.
  return rows >= 2 && width * rows >= kParallelStripePixels;
}

double ditherNoise(uint32_t x, uint32_t y) {
  uint32_t h = (y * 2246822507u) ^ (x * 2654435769u);
  h ^= h >> 16;
  h *= 2146121005u;
  h ^= h >> 15;
  // The difference of the two 16-bit halves of the hash centres the noise on zero and makes small
  // values more frequent than large ones.
  return double(h & 0xffffu) / 65535.0 - double(h >> 16) / 65535.0;
}

uint32_t ditherPixelTo8Bit(uint16_t r, uint16_t g, uint16_t b, uint16_t a, uint32_t x, uint32_t y) {
  // Limits the noise to half an 8-bit step in either direction.
  const double d = ditherNoise(x, y) * 0.5 / 255.0;
  // Rounds to nearest, as 65535 = 255 * 257: 128 gives 0, 129 gives 1 and 65535 gives 255. Alpha
  // gets no noise, so opaque pixels stay opaque.
  const uint32_t alpha = (uint32_t(a) + 128) / 257;
  auto channel = [&](uint16_t c) -> uint32_t {
    double v = double(c) / 65535.0 + d;
    v = clampValue(v, 0.0, 1.0);
    auto out = uint32_t(std::llround(255.0 * v));
    // Noise must not push a colour above its alpha: that would no longer be a
    // premultiplied pixel and would brighten edges when composited.
    return std::min(out, alpha);
  };
  return (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

}  // namespace vex::capture
