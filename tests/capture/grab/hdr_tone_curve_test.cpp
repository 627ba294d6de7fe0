#include "capture/grab/hdr_tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace hdr_tone_curve_test {

using namespace vex::capture;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(HalfFloat, ConvertsEveryClassOfValue) {
  struct { uint16_t half; float value; } cases[] = {
      {0x0000, 0.0f},          {0x3c00, 1.0f},          {0xc000, -2.0f},        {0x3555, 0.333251953125f},
      {0x7bff, 65504.0f},      {0x0001, 5.9604645e-8f}, {0x03ff, 6.09755516e-5f}, {0x0400, 6.10351562e-5f},
      {0x7c00, kInf},          {0xfc00, -kInf},
  };
  for (auto c : cases) {
    EXPECT_EQ(halfToFloat(c.half), c.value) << std::hex << c.half;
    EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
  }
  EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
  EXPECT_TRUE(std::isnan(halfToFloat(0x7e00)));
  EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(kNaN))));
}

TEST(HalfFloat, NarrowingRoundsToNearestEvenAndSaturatesToInfinity) {
  struct { float value; uint16_t half; } cases[] = {
      {1.0f + 1.0f / 2048, 0x3c00},      // tie between 0x3c00 and 0x3c01: even
      {1.0f + 3.0f / 2048, 0x3c02},      // tie between 0x3c01 and 0x3c02: even
      {1.0f + 1.1f / 2048, 0x3c01},
      {65520.0f, 0x7c00},                // rounds past the largest half
      {1e-8f, 0x0000},                   // below half the smallest subnormal
      {3e-8f, 0x0001},                   // just above half the smallest subnormal
      {-1e6f, 0xfc00},
  };
  for (auto c : cases) EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
  // Every finite half survives a round trip.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    if (((h >> 10) & 0x1f) == 0x1f) continue;
    ASSERT_EQ(floatToHalf(halfToFloat(uint16_t(h))), h) << std::hex << h;
  }
}

TEST(SRGBEncode, TableFollowsTheFormulaAndClampsItsInput) {
  for (int i = 0; i <= 1000; ++i) {
    double v = i / 1000.0;
    ASSERT_NEAR(srgbEncode(float(v)), srgbEncodeExact(v), 2e-4) << v;
  }
  EXPECT_FLOAT_EQ(srgbEncode(0), 0);
  EXPECT_FLOAT_EQ(srgbEncode(1), 1);
  EXPECT_FLOAT_EQ(srgbEncode(2), 1);
  EXPECT_FLOAT_EQ(srgbEncode(-1), 0);
  EXPECT_FLOAT_EQ(srgbEncode(kNaN), 0);
  EXPECT_NEAR(srgbEncodeExact(0.0031308), 0.04045, 1e-5);
}

TEST(ToneMapPixel, CurvePointsLiftAndGamut) {
  struct Case {
    const char* name;
    float in[3];
    float lift, knee, anchor, target;
    float linearOut[3];  // expected before the sRGB encoding
  } cases[] = {
      // A luminance equal to the anchor lands on the target.
      {"anchor maps to target", {4, 4, 4}, 0, 0.5f, 4, 0.92f, {0.92f, 0.92f, 0.92f}},
      {"anchor 2 maps to target 0.9", {2, 2, 2}, 0, 0.5f, 2, 0.9f, {0.9f, 0.9f, 0.9f}},
      // At or below the knee the curve is the identity.
      {"below the knee", {0.3f, 0.3f, 0.3f}, 0, 0.5f, 4, 0.92f, {0.3f, 0.3f, 0.3f}},
      {"at the knee", {0.5f, 0.5f, 0.5f}, 0, 0.5f, 4, 0.92f, {0.5f, 0.5f, 0.5f}},
      // Dark tones are lifted by L x 4Y(1 - Y); the lift is capped at 0.08.
      {"lift", {0.25f, 0.25f, 0.25f}, 0.05f, 0.5f, 4, 0.92f, {0.2875f, 0.2875f, 0.2875f}},
      {"lift capped", {0.25f, 0.25f, 0.25f}, 0.2f, 0.5f, 4, 0.92f, {0.31f, 0.31f, 0.31f}},
      // A negative component is pulled towards the luminance until it is 0.
      {"negative component", {1.0f, -0.1f, 0.2f}, 0, 0.5f, 4, 0.92f, {0.66948f, 0.0f, 0.18259f}},
      // A saturated highlight is compressed, then fitted into the gamut
      // keeping its luminance.
      {"bright red", {3, 0, 0}, 0, 0.5f, 4, 0.92f, {1.0f, 0.49740f, 0.49740f}},
      // Out-of-range parameters are clamped: knee 0.9 becomes 0.65.
      {"knee clamped", {0.6f, 0.6f, 0.6f}, 0, 0.9f, 4, 0.92f, {0.6f, 0.6f, 0.6f}},
      // Non-finite parameters fall back to 0.5 / 4 / 0.92.
      {"defaults", {4, 4, 4}, kNaN, kNaN, kNaN, kNaN, {0.92f, 0.92f, 0.92f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RGBComponents out = toneMapPixel(c.in[0], c.in[1], c.in[2], c.lift, c.knee, c.anchor, c.target);
    EXPECT_NEAR(out.r, srgbEncodeExact(c.linearOut[0]), 1e-3);
    EXPECT_NEAR(out.g, srgbEncodeExact(c.linearOut[1]), 1e-3);
    EXPECT_NEAR(out.b, srgbEncodeExact(c.linearOut[2]), 1e-3);
  }
}

std::vector<uint16_t> pixels(std::initializer_list<std::pair<int, std::array<float, 4>>> runs) {
  std::vector<uint16_t> out;
  for (const auto& [count, p] : runs)
    for (int i = 0; i < count; ++i)
      for (float v : p) out.push_back(floatToHalf(v));
  return out;
}

TEST(HDRAnalysis, StatisticsDecideHDRAndTheCurve) {
  struct Case {
    const char* name;
    std::vector<uint16_t> px;
    double headroom;
    HDRToneAnalysis expected;
  } cases[] = {
      {"SDR grey keeps the default curve", pixels({{100, {0.5f, 0.5f, 0.5f, 1}}}), 1,
       {0, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0.035f, 0.5f, 4, 0.92f}},
      // Brightest component 1.04, 99.5th percentile 1.0: not HDR.
      {"just above white is not HDR", pixels({{999, {1, 1, 1, 1}}, {1, {1.04f, 1, 1, 1}}}), 1,
       {0, 1, 1, 1.0085f, 1.04f, 1, 0.035f, 0.5f, 4, 0.92f}},
      {"HDR highlights", pixels({{990, {0.2f, 0.2f, 0.2f, 1}}, {10, {4, 4, 4, 1}}}), 4,
       {1, 0.2f, 4, 4, 4, 4, 0.046f, 0.46f, 4, 0.92f}},
      // Headroom beyond 4 does not lower the knee further; the anchor follows it up to 6.
      {"large headroom", pixels({{990, {0.2f, 0.2f, 0.2f, 1}}, {10, {1.5f, 1.5f, 1.5f, 1}}}), 8,
       {1, 0.2f, 1.5f, 1.5f, 1.5f, 8, 0.046f, 0.46f, 6, 0.92f}},
      // Premultiplied: alpha 0.5 over 1.0 is a straight 2.0. Transparent,
      // NaN-alpha and non-finite pixels are left out.
      {"premultiplied and skipped pixels",
       pixels({{10, {1, 1, 1, 0.5f}}, {5, {9, 9, 9, 0}}, {5, {9, 9, 9, kNaN}}, {5, {kInf, 0, 0, 1}}}), kNaN,
       {1, 2, 2, 2, 2, 1, 0.02f, 0.52f, 2, 0.92f}},
      {"no usable pixel keeps every default", pixels({{4, {5, 5, 5, 0}}}), 2,
       {0, 0.5f, 1, 1, 1, 2, 0.035f, 0.5f, 4, 0.92f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDRToneAnalysis a = analyzeHalfFloatPixels(c.px.data(), c.px.size() / 4, c.headroom);
    const HDRToneAnalysis& e = c.expected;
    EXPECT_EQ(a.hdr, e.hdr);
    EXPECT_NEAR(a.median, e.median, 1e-3);
    EXPECT_NEAR(a.high, e.high, 1e-3);
    EXPECT_NEAR(a.maxLum, e.maxLum, 1e-3);
    EXPECT_NEAR(a.max, e.max, 1e-3);
    EXPECT_NEAR(a.headroom, e.headroom, 1e-6);
    EXPECT_NEAR(a.lift, e.lift, 1e-4);
    EXPECT_NEAR(a.knee, e.knee, 1e-4);
    EXPECT_NEAR(a.anchor, e.anchor, 1e-4);
    EXPECT_FLOAT_EQ(a.target, e.target);
  }
}

TEST(HDRAnalysis, ReducesLargeImagesTo190OnTheLongerSide) {
  struct { int w, h, tw, th; } cases[] = {{3840, 2160, 190, 107}, {1000, 1000, 190, 190}, {190, 50, 190, 50},
                                          {5000, 1, 190, 1},      {1, 4000, 1, 190}};
  for (auto c : cases) {
    AnalysisDownscaler d(c.w, c.h);
    EXPECT_TRUE(d.valid());
    EXPECT_EQ(d.targetWidth(), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(d.targetHeight(), c.th) << c.w << "x" << c.h;
  }
  EXPECT_FALSE(AnalysisDownscaler(0, 10).valid());
  // A box average: two source columns per target column.
  AnalysisDownscaler d(380, 2);
  std::vector<uint16_t> row(380 * 4);
  for (int x = 0; x < 380; ++x) {
    float v = x % 2 ? 3.0f : 1.0f;
    for (int k = 0; k < 3; ++k) row[x * 4 + k] = floatToHalf(v);
    row[x * 4 + 3] = floatToHalf(1);
  }
  d.addRow(0, row.data());
  d.addRow(1, row.data());
  auto reduced = d.result();
  ASSERT_EQ(reduced.size(), size_t(190 * 1 * 4));  // 380x2 halves to 190x1
  EXPECT_EQ(halfToFloat(reduced[0]), 2.0f);
  EXPECT_EQ(halfToFloat(reduced[189 * 4 + 3]), 1.0f);
}

TEST(ToneMapRow, SDRShoulderHDRCurveAndAlpha) {
  HDRToneAnalysis sdr;  // defaults: not HDR
  HDRToneAnalysis hdr;
  hdr.hdr = 1;
  struct Case {
    const char* name;
    const HDRToneAnalysis* analysis;
    std::array<float, 4> in;
    std::array<int, 4> out;
  } cases[] = {
      // White gets the soft shoulder: 0.94 + 0.06 (1 - e^-1) before encoding.
      {"SDR white", &sdr, {1, 1, 1, 1}, {64895, 64895, 64895, 65535}},
      {"SDR half-transparent grey", &sdr, {0.25f, 0.25f, 0.25f, 0.5f}, {24096, 24096, 24096, 32768}},
      {"SDR black", &sdr, {0, 0, 0, 1}, {0, 0, 0, 65535}},
      {"HDR anchor", &hdr, {4, 4, 4, 1}, {63174, 63174, 63174, 65535}},
      {"alpha above 1 clamps", &sdr, {0, 0, 0, 1.5f}, {0, 0, 0, 65535}},
      {"NaN alpha is transparent", &sdr, {1, 1, 1, kNaN}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t in[4], out[4];
    for (int k = 0; k < 4; ++k) in[k] = floatToHalf(c.in[k]);
    toneMapRow(in, out, 1, *c.analysis);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.out[k], 3) << k;
  }
}

TEST(ToneMapRow, LargeStripesRunInParallel) {
  EXPECT_TRUE(stripeRowsRunInParallel(12000, 100));
  EXPECT_FALSE(stripeRowsRunInParallel(10000, 100));
  EXPECT_FALSE(stripeRowsRunInParallel(2000000, 1));
  EXPECT_TRUE(stripeRowsRunInParallel(4096, 256));
}

TEST(Dither, NoiseIsTheHashedPattern) {
  EXPECT_EQ(ditherNoise(0, 0), 0.0);
  EXPECT_NEAR(ditherNoise(1, 0), 0.4284122987716487, 1e-12);
  EXPECT_NEAR(ditherNoise(0, 1), -0.7311970702677959, 1e-12);
  EXPECT_NEAR(ditherNoise(7, 3), 0.1995422293430991, 1e-12);
  for (uint32_t i = 0; i < 5000; ++i) {
    double d = ditherNoise(i * 31, i * 17);
    ASSERT_GE(d, -1.0);
    ASSERT_LE(d, 1.0);
  }
}

uint8_t channel(uint32_t argb, int shift) { return uint8_t(argb >> shift); }

TEST(Dither, SixteenToEightBits) {
  // Alpha: floor((a + 128) / 257). 128 gives 0 (the formula), 65535 gives 255.
  struct { uint16_t a; int expected; } alphas[] = {{65535, 255}, {128, 0}, {129, 1}, {0, 0}, {32896, 128}};
  for (auto c : alphas) EXPECT_EQ(channel(ditherPixelTo8Bit(0, 0, 0, c.a, 3, 4), 24), c.expected) << c.a;

  // A value halfway between two 8-bit steps comes out as either neighbour,
  // and both appear along a row.
  std::set<int> seen;
  for (uint32_t x = 0; x < 64; ++x) seen.insert(channel(ditherPixelTo8Bit(25828, 25828, 25828, 65535, x, 9), 16));
  EXPECT_EQ(seen, (std::set<int>{100, 101}));

  // Exact 8-bit values never move by more than one step.
  for (uint32_t x = 0; x < 64; ++x) {
    int r = channel(ditherPixelTo8Bit(0x8080, 0, 0xffff, 65535, x, 2), 16);
    EXPECT_TRUE(r == 128 || r == 129) << r;
    EXPECT_EQ(channel(ditherPixelTo8Bit(0x8080, 0, 0xffff, 65535, x, 2), 0), 255);
    EXPECT_EQ(channel(ditherPixelTo8Bit(0x8080, 0, 0xffff, 65535, x, 2), 8), 0);
  }
}

TEST(Dither, ColourNeverExceedsAlpha) {
  // Premultiplied colour equal to its alpha (a fully saturated, half-covered
  // pixel): noise must not push the colour above the alpha anywhere.
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      uint32_t p = ditherPixelTo8Bit(32896, 32896, 32896, 32896, x, y);
      ASSERT_EQ(channel(p, 24), 128);
      ASSERT_EQ(channel(p, 16), 128) << x << "," << y;
      uint32_t faint = ditherPixelTo8Bit(128, 128, 128, 128, x, y);
      ASSERT_EQ(faint, 0u) << x << "," << y;
      // Arbitrary values: always a valid premultiplied pixel.
      uint16_t a = uint16_t((x * 2311 + y * 977) & 0xffff);
      uint16_t c = uint16_t(std::min<uint32_t>(a, (x * 4099 + y * 613) & 0xffff));
      uint32_t q = ditherPixelTo8Bit(c, c, a, a, x, y);
      ASSERT_LE(channel(q, 16), channel(q, 24));
      ASSERT_LE(channel(q, 0), channel(q, 24));
    }
  }
}

}  // namespace

}  // namespace hdr_tone_curve_test
