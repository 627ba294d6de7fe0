#pragma once
// The measuring vocabulary of the length tools: units, DPI rules and presets,
// the length formatter, the 1-2-5 step, colour conversions and the screen's
// resolution. Plain logic, no Qt.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::desktop_tools {

enum RulerUnit : int {
  RulerUnitMillimeter = 0,
  RulerUnitCentimeter = 1,
  RulerUnitMeter = 2,
  RulerUnitKilometer = 3,
  RulerUnitInch = 4,
  RulerUnitFoot = 5,
  RulerUnitYard = 6,
  RulerUnitMile = 7,
  RulerUnitPixel = 8,
};
inline constexpr int kRulerUnitCount = 9;

struct RulerUnitInfo {
  const char* suffix;
  const char* menuTitle;  // UI text (through localizedText)
  const char* englishName;
  const char* chineseName;
  double millimetersPerUnit;  // 0 for px: lengths stay in points
};

// The row of a unit; any value outside 1..8 reads as millimetres.
const RulerUnitInfo& rulerUnitInfo(int unit);
// Millimetres per unit: 1 for millimetres, px and any unknown unit.
double rulerUnitMillimeters(int unit);

// A DPI that is not finite or below 36 counts as 36, above 2400 as 2400.
double toolDpiClamp(double dpi);
inline constexpr std::array<double, 10> kDpiPresets = {72, 96, 110, 120, 144, 168, 192, 240, 288, 300};

// Decimals of a value in a unit: 0 for 0; else by magnitude (>= 100: 0,
// >= 10: 1, >= 1: 2, >= 0.01: 3, else 6).
int lengthDecimals(double value);
// A number with a fixed count of decimals, always with a '.' separator.
std::string formatFixed(double value, int decimals);

// A length in points as shown: "25.4 mm", "13 px"; negative, infinite or NaN
// lengths read "0 <suffix>". At most capacity - 1 characters are kept.
std::string formatRulerLength(int unit, double lengthPoints, double dpi, size_t capacity = 64);
// The length in points expressed in the unit (px: the points themselves).
double pointsToUnit(int unit, double points, double dpi);

// The 1-2-5 step at or above L (1 for L that is not a positive finite normal number).
double niceStep(double length);
// A step in the unit back to points; 0 for a negative or non-finite step.
double stepToPoints(int unit, double step, double dpi);
// The 1-2-5 step for a wanted on-screen length, in the unit.
double niceStepForPoints(int unit, double wantedPoints, double dpi);

// The whole text parsed as a DPI (leading blanks allowed, nothing after the
// number); none when it is no number or outside 36..2400.
std::optional<double> parseDpiText(std::string_view text);

// Dots per inch of a screen from its size in points and its physical size in
// millimetres; 96 when unknown or outside 36..2400.
double screenDpi(double widthPoints, double heightPoints, double widthMm, double heightMm);

// The seven fixed palette colours shared by the ruler and the caliper.
inline constexpr std::array<uint32_t, 7> kFixedPaletteColors = {0xFFFF2E1F, 0xFFFF851B, 0xFFFFCC00, 0xFF34C759,
                                                                0xFF1E7AFF, 0xFF5856D6, 0xFFAF52DE};
inline constexpr uint32_t kDefaultMeasurementColor = 0xFFFF2E1F;

struct RgbaF {
  double r = 0, g = 0, b = 0, a = 1;
};
RgbaF rgbaFromArgb(uint32_t argb);
// Components clamped to 0..1, rounded; alpha always 0xFF; a non-finite
// component gives the default red.
uint32_t argbFromRgba(const RgbaF& color);

// Two single clicks on a DPI chip that count as a double click.
struct InlineEditClickTracker {
  double lastClickTime = 0;  // seconds, 0 = none
  double lastX = 0, lastY = 0;
  // Records the click and answers whether it completes a double click.
  bool isDoubleClick(double timestamp, double x, double y, int clickCount, double doubleClickInterval);
};

}  // namespace vex::desktop_tools
