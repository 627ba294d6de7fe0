/*
 * Checks the ruler's conversions: lengths to text, typed and measured dpi, colours, and the
 * pairing of clicks. Most cases are tables of inputs and expected results, and odd input such as
 * NaN has to give a defined result. Only the click tracker carries state from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop_tools/ruler_units.h"

namespace vex::desktop_tools {
namespace ruler_units_test {
namespace {

TEST(RulerUnits, FormatsLengthsInEveryUnit) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int unit;
    double points, dpi;
    const char* text;
  } cases[] = {
      {8, 12.6, 96, "13 px"},      {0, 96, 96, "25.4 mm"},       {1, 96, 96, "2.54 cm"},
      {4, 96, 96, "1.00 in"},      {2, 96, 96, "0.025 m"},       {0, 0, 96, "0 mm"},
      {0, -5, 96, "0 mm"},         {3, 0.001, 96, "0.000000 km"}, {0, inf, 96, "0 mm"},
      {0, std::nan(""), 96, "0 mm"}, {42, 96, 96, "25.4 mm"},   {-1, 96, 96, "25.4 mm"},
      {5, 96 * 12, 96, "1.00 ft"}, {6, 96 * 36, 96, "1.00 yd"},  {0, 960, 96, "254 mm"},
      {0, 96, 20, "67.7 mm"},      {0, 96, 5000, "1.02 mm"},      {-1, -0.0, 96, "0 mm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRulerLength(c.unit, c.points, c.dpi), c.text) << c.unit << " " << c.points;
  }
  // The last argument limits the text: 5 leaves four characters, without the space that follows,
  // and 0 leaves none.
  EXPECT_EQ(formatRulerLength(0, 96, 96, 5), "25.4");
  EXPECT_EQ(formatRulerLength(0, 96, 96, 0), "");
}

// Steps round up to 1, 2 or 5 times a power of ten, so 56 gives 100; zero and negative lengths
// give 1.
TEST(RulerUnits, ClampsDpiAndFindsNiceSteps) {
  EXPECT_EQ(toolDpiClamp(20), 36);
  EXPECT_EQ(toolDpiClamp(5000), 2400);
  EXPECT_EQ(toolDpiClamp(std::nan("")), 36);
  EXPECT_EQ(toolDpiClamp(110), 110);
  const struct {
    double length, step;
  } steps[] = {{3.7, 5}, {0.42, 0.5}, {150, 200}, {1, 1}, {0, 1}, {-3, 1}, {14.8, 20}, {56, 100}, {2, 2}, {7, 10}};
  for (const auto& c : steps) EXPECT_DOUBLE_EQ(niceStep(c.length), c.step) << c.length;
  EXPECT_NEAR(stepToPoints(0, 20, 96), 75.59, 0.01);
  EXPECT_EQ(stepToPoints(8, 100, 96), 100);
  EXPECT_EQ(stepToPoints(0, -1, 96), 0);
}

// Unlike toolDpiClamp, parsing rejects values outside 36..2400, and the whole text must be a
// number.
TEST(RulerUnits, ParsesTypedDpi) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"120", 120},     {" 120", 120},        {"120abc", std::nullopt}, {"12o", std::nullopt},
               {"30", std::nullopt}, {"2401", std::nullopt}, {"", std::nullopt},   {"2400", 2400},
               {"36", 36},       {"96.5", 96.5},       {"1e2", 100},             {"nan", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseDpiText(c.text), c.value) << c.text;
}

TEST(RulerUnits, MeasuresScreenDpiFromPointsOverMillimetres) {
  const struct {
    double wPt, hPt, wMm, hMm, dpi;
  } cases[] = {
      {3024, 1964, 600, 340, 137.4},  // the pixel-size example
      {1512, 982, 600, 340, 68.7},    // the same panel at 2x: points, not pixels
      {1920, 1080, 0, 0, 96},         {1920, 1080, 508, 285.75, 96},
      {1920, 1080, 1355, 762, 96},  // 35.995 dpi: just below 36  {100, 100, 2000, 2000, 96},  // 1.27 dpi is out of range
      {1920, 1080, 0.5, 285.75, 96},  {4000, 4000, 20, 20, 96},    // 5080 dpi
  };
  for (const auto& c : cases) EXPECT_NEAR(screenDpi(c.wPt, c.hPt, c.wMm, c.hMm), c.dpi, 0.05) << c.wPt << " " << c.wMm;
}

TEST(RulerUnits, ConvertsColours) {
  const RgbaF c = rgbaFromArgb(0x80FF851B);
  EXPECT_DOUBLE_EQ(c.r, 1.0);
  EXPECT_NEAR(c.g, 133 / 255.0, 1e-12);
  EXPECT_NEAR(c.a, 128 / 255.0, 1e-12);
  EXPECT_EQ(argbFromRgba(c), 0xFFFF851Bu);  // alpha always opaque
  // Channels are clamped to 0..1 and rounded, 0.5 * 255 = 127.5 becoming 0x80; a NaN replaces the
  // whole colour with the default.
  EXPECT_EQ(argbFromRgba({2, -1, 0.5, 1}), 0xFFFF0080u);
  EXPECT_EQ(argbFromRgba({std::nan(""), 0, 0, 1}), kDefaultMeasurementColor);
}

// The calls depend on their order: a completed pair is forgotten, so the third click cannot pair
// with the second.
TEST(RulerUnits, PairsTwoSingleClicksIntoADoubleClick) {
  InlineEditClickTracker t;
  EXPECT_FALSE(t.isDoubleClick(10.0, 100, 100, 1, 0.5));
  EXPECT_TRUE(t.isDoubleClick(10.2, 103, 100, 1, 0.5));
  EXPECT_FALSE(t.isDoubleClick(10.3, 103, 100, 1, 0.5));  // a new pair starts
  EXPECT_FALSE(t.isDoubleClick(10.4, 108, 100, 1, 0.5));  // 5 pt away
  EXPECT_FALSE(t.isDoubleClick(11.4, 108, 100, 1, 0.5));  // too late
  EXPECT_TRUE(t.isDoubleClick(20.0, 0, 0, 2, 0.5));      // the system's own double click
}

}  // namespace
}  // namespace ruler_units_test
}  // namespace vex::desktop_tools
