#pragma once
// The program's own HDR-to-SDR tone curve and the pixel maths around it:
// half-float conversion, the sRGB encode table, the low-resolution analysis
// that picks the curve's lift, knee and anchor, the per-row mapping and the
// hashed-noise dither from 16 to 8 bits. Plain C++, no Qt.
//
// Pixels are RGBA with premultiplied alpha; luminance is BT.709 of linear
// components.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vex::capture {

struct HDRToneAnalysis {
  uint8_t hdr = 0;         // the image holds light above SDR white
  float median = 0.5f;     // median luminance of the analysed pixels
  float high = 1.0f;       // 99.5th-percentile luminance
  float maxLum = 1.0f;     // largest luminance
  float max = 1.0f;        // largest single colour component
  float headroom = 1.0f;   // the image's content headroom
  float lift = 0.035f;     // strength of the dark-tone lift
  float knee = 0.5f;       // luminance below which the curve is the identity
  float anchor = 4.0f;     // input luminance that maps to target
  float target = 0.92f;    // output luminance of anchor
};

struct RGBComponents {
  float r = 0;
  float g = 0;
  float b = 0;
};

// IEEE 754 half <-> single, subnormals, infinities and NaN included; the
// narrowing rounds to nearest, ties to even.
float halfToFloat(uint16_t half);
uint16_t floatToHalf(float value);

double luminance(double r, double g, double b);

// The sRGB encoding (IEC 61966-2-1) of a linear value through the shared
// 4097-entry table with linear interpolation; input clamped to [0, 1], NaN as 0.
float srgbEncode(float linear);
// The exact formula the table is filled from.
double srgbEncodeExact(double linear);

// Maps linear R, G, B through the shared curve and returns sRGB-encoded values.
RGBComponents toneMapPixel(float r, float g, float b, float lift, float knee, float anchor, float target);

// The analysis works on at most 192 x 192 pixels: the image is first reduced
// by 190 / longer side (box average) when its longer side exceeds 190.
class AnalysisDownscaler {
 public:
  AnalysisDownscaler(int width, int height);
  bool valid() const { return valid_; }
  int targetWidth() const { return targetWidth_; }
  int targetHeight() const { return targetHeight_; }
  // One source row of premultiplied half-float RGBA, rows in any order.
  void addRow(int y, const uint16_t* halfRGBARow);
  // The reduced image as premultiplied half-float RGBA.
  std::vector<uint16_t> result() const;

 private:
  int width_, height_;
  int targetWidth_ = 0, targetHeight_ = 0;
  bool valid_ = false;
  std::vector<double> sums_;        // 4 per target pixel
  std::vector<uint32_t> counts_;
  std::vector<int> columnToTarget_;
};

// Statistics and curve parameters from premultiplied half-float RGBA pixels.
// headroom is the image's content headroom (used when finite and >= 1).
HDRToneAnalysis analyzeHalfFloatPixels(const uint16_t* pixels, size_t pixelCount, double headroom);

// One output row: premultiplied half-float RGBA in, premultiplied 16-bit
// sRGB RGBA out.
void toneMapRow(const uint16_t* halfRGBA, uint16_t* rgba16, int width, const HDRToneAnalysis& analysis);

// Rows of a stripe are spread over worker threads only for large stripes.
bool stripeRowsRunInParallel(long long width, long long rows);

// The hashed noise of the 16-to-8-bit dither for a pixel, in [-1, 1].
double ditherNoise(uint32_t x, uint32_t y);

// One premultiplied 16-bit pixel to 8 bits with the dither of its position.
// The colour never exceeds the alpha, so the result stays a valid
// premultiplied pixel. Output as 0xAARRGGBB.
uint32_t ditherPixelTo8Bit(uint16_t r, uint16_t g, uint16_t b, uint16_t a, uint32_t x, uint32_t y);

}  // namespace vex::capture
