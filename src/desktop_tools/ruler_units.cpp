/*
 * Converts lengths between screen points and the ruler's units, formats them as text and picks
 * round steps for a scale bar. Points go through millimetres: the DPI gives millimetres per point,
 * and the unit table gives the divisor from there. Pixel lengths skip both steps and stay in
 * points. The DPI limits of 36 and 2400 recur in the clamp, the text parser and the screen
 * estimate, so a change to one must reach the others. Apart from the click tracker, which keeps
 * the last click, the functions hold no state.
 */
#include "desktop_tools/ruler_units.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vex::desktop_tools {

namespace {

// The rows follow the order of RulerUnit, because the enum value is used directly as the index.
constexpr std::array<RulerUnitInfo, kRulerUnitCount> kUnits = {{
    {"mm", "毫米 / Millimeter (mm)", "Millimeter", "毫米", 1},
    {"cm", "厘米 / Centimeter (cm)", "Centimeter", "厘米", 10},
    {"m", "米 / Meter (m)", "Meter", "米", 1000},
    {"km", "千米 / Kilometer (km)", "Kilometer", "千米", 1000000},
    {"in", "英寸 / Inch (in)", "Inch", "英寸", 25.4},
    {"ft", "英尺 / Foot (ft)", "Foot", "英尺", 304.8},
    {"yd", "码 / Yard (yd)", "Yard", "码", 914.4},
    {"mi", "英里 / Mile (mi)", "Mile", "英里", 1609344},
    {"px", "像素 / Pixel (px)", "Pixel", "像素", 0},
}};

}  // namespace

const RulerUnitInfo& rulerUnitInfo(int unit) {
  // Tested before the cast: a negative unit turned into size_t would index far past the table.
  if (unit < 1 || unit > 8) return kUnits[0];
  return kUnits[static_cast<size_t>(unit)];
}

double rulerUnitMillimeters(int unit) {
  // The limit is 7 here, not 8: the px row holds 0, and pointsToUnit divides by this result.
  if (unit < 1 || unit > 7) return 1;
  return kUnits[static_cast<size_t>(unit)].millimetersPerUnit;
}

double toolDpiClamp(double dpi) {
  // Infinity also ends at 36, not 2400, because the finite test comes first.
  if (!std::isfinite(dpi) || dpi < 36) return 36;
  if (dpi > 2400) return 2400;
  return dpi;
}

int lengthDecimals(double value) {
  if (value == 0) return 0;
  // The tiny addition lifts values just under a limit over it: 9.9999999999 counts as 10 and reads
  // "10.0", not "10.00".
  const double g = std::fabs(value) + 0.000000001;
  if (g >= 100) return 0;
  if (g >= 10) return 1;
  if (g >= 1) return 2;
  if (g >= 0.01) return 3;
  return 6;
}

std::string formatFixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so 400 leaves room for a sign and the few
  // decimals used here.
  char buffer[400];
  if (!std::isfinite(value)) value = 0;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

double pointsToUnit(int unit, double points, double dpi) {
  if (unit == RulerUnitPixel) return points;
  // An inch is 25.4 mm: 96 points at 96 DPI give 25.4 mm, or 2.54 in centimetres.
  const double millimeters = points * 25.4 / toolDpiClamp(dpi);
  return millimeters / rulerUnitMillimeters(unit);
}

std::string formatRulerLength(int unit, double lengthPoints, double dpi, size_t capacity) {
  // Without this, capacity - 1 below would wrap around to a huge number.
  if (capacity == 0) return {};
  const char* suffix = rulerUnitInfo(unit).suffix;
  std::string text;
  if (!std::isfinite(lengthPoints) || (lengthPoints < 0)) {
    text = std::string("0 ") + suffix;
  } else if (unit == RulerUnitPixel) {
    // Negative zero passes the test for negative lengths, so it is replaced here to keep "-0" out
    // of the text.
    text = formatFixed(lengthPoints == 0 ? 0.0 : lengthPoints, 0) + " px";
  } else {
    double value = pointsToUnit(unit, lengthPoints, dpi);
    if (value == 0) value = 0;  // no "-0"
    text = formatFixed(value, lengthDecimals(value)) + " " + suffix;
  }
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

double niceStep(double length) {
  // Zero, negative, NaN and subnormal lengths stop here, before the logarithm.
  if (!(std::isnormal(length) && length > 0 && std::isfinite(length))) return 1;
  // p is the power of ten at or below the length. For 14.8, p is 10 and the ratio 1.48, so m
  // becomes 2 and the step 20.
  const double p = std::pow(10.0, std::floor(std::log10(length)));
  const double ratio = length / p;
  double m = 10;
  if (ratio <= 1) {
    m = 1;
  } else if (ratio <= 2) {
    m = 2;
  } else if (ratio <= 5) {
    m = 5;
  }
  return p * m;
}

double stepToPoints(int unit, double step, double dpi) {
  if (!std::isfinite(step) || step < 0) return 0;
  if (unit == RulerUnitPixel) return step;
  // The inverse of pointsToUnit: 20 mm at 96 DPI give about 75.6 points.
  return toolDpiClamp(dpi) * step * rulerUnitMillimeters(unit) / 25.4;
}

double niceStepForPoints(int unit, double wantedPoints, double dpi) {
  if (unit == RulerUnitPixel) return niceStep(wantedPoints);
  return niceStep(wantedPoints * 25.4 / toolDpiClamp(dpi) / rulerUnitMillimeters(unit));
}

std::optional<double> parseDpiText(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
  std::string_view rest = text.substr(start);
  // std::from_chars accepts no leading plus sign, so one is removed by hand.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // The parse must end exactly at the end of the text, so "96 dpi" and even "96 " are refused.
  if (result.ec != std::errc() || result.ptr != rest.data() + rest.size()) return std::nullopt;
  if (!std::isfinite(value) || value < 36 || value > 2400) return std::nullopt;
  return value;
}

double screenDpi(double widthPoints, double heightPoints, double widthMm, double heightMm) {
  // A physical size of 1 mm or less counts as unknown. 1920 points over 508 mm give 96; when both
  // directions are known, their mean is used.
  const double horizontal = (widthMm > 1 && std::isfinite(widthMm)) ? widthPoints * 25.4 / widthMm : 0;
  const double vertical = (heightMm > 1 && std::isfinite(heightMm)) ? heightPoints * 25.4 / heightMm : 0;
  double dpi = vertical;
  if (horizontal > 0 && vertical > 0) {
    dpi = (horizontal + vertical) / 2;
  } else if (horizontal > 0) {
    dpi = horizontal;
  }
  if (std::isfinite(dpi) && dpi >= 36 && dpi <= 2400) return dpi;
  return 96;
}

RgbaF rgbaFromArgb(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
          ((argb >> 24) & 0xFF) / 255.0};
}

uint32_t argbFromRgba(const RgbaF& color) {
  if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b)) return kDefaultMeasurementColor;
  auto byte = [](double v) {
    v = std::fmin(std::fmax(v, 0.0), 1.0);
    return static_cast<uint32_t>(std::lround(v * 255));
  };
  return 0xFF000000u | (byte(color.r) << 16) | (byte(color.g) << 8) | byte(color.b);
}

bool InlineEditClickTracker::isDoubleClick(double timestamp, double x, double y, int clickCount,
                                           double doubleClickInterval) {
  const double d = std::hypot(x - lastX, y - lastY);
  const double dt = timestamp - lastClickTime;
  // The two clicks must lie at most 4 points apart and within the interval; the test for dt >= 0
  // refuses a clock that ran backwards.
  const bool paired = lastClickTime > 0 && dt >= 0 && d <= 4 && dt <= doubleClickInterval;
  const bool result = paired || clickCount > 1;
  lastX = x;
  lastY = y;
  // A completed double click clears the time, so a third click cannot pair with the second.
  lastClickTime = result ? 0 : timestamp;
  return result;
}

}  // namespace vex::desktop_tools
