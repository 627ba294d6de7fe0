/*
 * Works out where the caliper lies, what a pointer position hits and how presses, drags and wheel
 * turns change it. Functions share one CaliperState that the caller owns, and points are first
 * turned into distances along the two arms, so hit tests need no trigonometry of their own. A
 * press picks dragMode, and later drag steps read it together with the start values stored then.
 * The HUD boxes all derive from hudRect, so they move as one. Tick and number layout depends only
 * on its arguments and is returned in an arm's own coordinates.
 */
#include "desktop_tools/caliper_model.h"

#include <algorithm>
#include <cmath>

namespace vex::desktop_tools {

namespace {

constexpr double kSnapTolerance = 0.0698131700797732;  // 4 degrees
bool isPx(const CaliperState& s) { return s.unit == RulerUnitPixel; }

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A point seen from one arm: distance from the corner along it, distance into its band, and the
// arm's length. Swapping the two coordinates lets one test serve both arms.
struct ArmFrame {
  double along, across, len;
};

// The zone reaches 6 points to either side of the end, so it also catches points just off the arm.
bool inEndGrip(const ArmFrame& f, double width) {
  return f.across >= 0 && f.across <= width && std::fabs(f.along - f.len) <= 6;
}

bool inRotationGrip(const ArmFrame& f, double width, double gripLength) {
  const GripSpan span = rotationGripSpan(f.len, width, gripLength);
  return f.across >= 0 && f.across <= width && f.along >= span.start && f.along < span.end;
}

}  // namespace

CaliperState makeCaliperState(double viewWidth, double viewHeight, double dpi, double screenHeight) {
  CaliperState s;
  s.viewWidth = viewWidth;
  s.viewHeight = viewHeight;
  s.dpi = toolDpiClamp(dpi);
  s.detectedDpi = s.dpi;
  CaliperModel& m = s.model;
  m.width = clampValue(viewHeight / 14, 56, 84);
  // The finite test comes first because converting NaN or infinity to an integer is undefined.
  // Integer division then gives whole lengths: a screen height of 1080 makes arms of 720 and 360.
  const long long n = std::isfinite(screenHeight) ? static_cast<long long>(screenHeight) : 0;
  if (n < 2) {
    m.longLength = 1;
    m.shortLength = 0;
  } else {
    m.longLength = static_cast<double>((2 * n) / 3);
    m.shortLength = static_cast<double>(n / 3);
  }
  // The half point centres one-point lines on a pixel row or column at scale 1. A view 1920 wide
  // with a 720 arm gives 600.5. std::max passes a NaN first argument through, so finiteOr has to
  // catch it.
  m.origin.x = finiteOr(std::floor(std::max((viewWidth - m.longLength) * 0.5, 12.0)) + 0.5, 0.5);
  m.origin.y = finiteOr(std::floor(std::max((viewHeight - m.shortLength) * 0.42, 12.0)) + 0.5, 0.5);
  m.angle = 0;
  return s;
}

Vec2 caliperLongDirection(const CaliperModel& m) { return {std::cos(m.angle), std::sin(m.angle)}; }
Vec2 caliperShortDirection(const CaliperModel& m) { return {-std::sin(m.angle), std::cos(m.angle)}; }

Vec2 caliperArmCoordinates(const CaliperModel& m, Vec2 p) {
  const Vec2 d = p - m.origin;
  // The directions are perpendicular unit vectors, so two dot products undo the rotation. At 90
  // degrees a point 10 below the origin has a = 10 and b = 0.
  return {dot(d, caliperLongDirection(m)), dot(d, caliperShortDirection(m))};
}

// Ten millimetres in points: about 37.8 at 96 dpi.
double rotationGripLength(double dpi) { return std::max(toolDpiClamp(dpi) * 10 / 25.4, 1.0); }

// The grip stays out of the corner square and leaves the last 6 points to the end grip. Length
// 720, width 77 and grip 37.8 give 682.2 to 714; length 80 gives 77 to 77, an empty span that no
// point can hit.
GripSpan rotationGripSpan(double armLength, double width, double gripLength) {
  GripSpan span;
  const double w = std::max(width, 0.0);
  if (armLength > 0 && std::isfinite(armLength)) {
    const double lessGrip = armLength - gripLength;
    span.start = std::min(std::isfinite(lessGrip) ? std::max(lessGrip, w) : w, armLength);
  }
  span.end = std::max(span.start, armLength - 6);
  return span;
}

int caliperArmAtPoint(const CaliperModel& m, Vec2 p) {
  const Vec2 ab = caliperArmCoordinates(m, p);
  const double a = ab.x, b = ab.y;
  // Written as a negation so that NaN is rejected too.
  if (!(a >= 0)) return CaliperArmNone;
  const bool onLong = a <= m.longLength && b >= 0 && b <= m.width;
  if (a <= m.width && b >= 0) {
    // Both arms cover the corner square, so its diagonal decides: (30, 20) belongs to the long
    // arm, (20, 30) to the short one.
    if (b <= m.shortLength && onLong) return a >= b ? CaliperArmLong : CaliperArmShort;
    if (onLong) return CaliperArmLong;
    if (b <= m.shortLength) return CaliperArmShort;
    return CaliperArmNone;
  }
  return onLong ? CaliperArmLong : CaliperArmNone;
}

int caliperGripAtPoint(const CaliperState& s, Vec2 p) {
  const CaliperModel& m = s.model;
  const Vec2 ab = caliperArmCoordinates(m, p);
  const ArmFrame longArm{ab.x, ab.y, m.longLength};
  const ArmFrame shortArm{ab.y, ab.x, m.shortLength};
  const double g = rotationGripLength(s.dpi);
  if (inEndGrip(longArm, m.width)) return CaliperGripLongEnd;
  if (inEndGrip(shortArm, m.width)) return CaliperGripShortEnd;
  if (inRotationGrip(longArm, m.width, g)) return CaliperGripLongRotate;
  if (inRotationGrip(shortArm, m.width, g)) return CaliperGripShortRotate;
  return CaliperGripNone;
}

double normalizedAngle(double radians) {
  if (!std::isfinite(radians)) return 0;
  double r = std::fmod(radians, 2 * M_PI);
  // fmod leaves a value strictly between -2 pi and 2 pi, so one correction is enough. Exactly -pi
  // becomes pi, which keeps one form for a half turn.
  if (r <= -M_PI) r += 2 * M_PI;
  if (r > M_PI) r -= 2 * M_PI;
  return r;
}

SnapResult snapRightAngle(double rawAngle) {
  // n is the nearest quarter turn: 87 degrees is 3 away from n = 1 and snaps to 90, while 85 is 5
  // away and stays.
  const double n = std::round(rawAngle / (M_PI / 2));
  const double d = normalizedAngle(rawAngle - n * M_PI / 2);
  SnapResult result;
  result.snapped = std::fabs(d) <= kSnapTolerance;
  result.angle = normalizedAngle(result.snapped ? n * M_PI / 2 : rawAngle);
  return result;
}

bool caliperUpdateDrag(CaliperState& s, Vec2 p) {
  CaliperModel& m = s.model;
  const Vec2 ab = caliperArmCoordinates(m, p);
  const double minimum = std::max(m.width, 1.0);
  switch (s.dragMode) {
    case CaliperGripBody:
      // Computed from the values stored at the press, not from the previous step, so rounding
      // can't build up.
      m.origin = p + s.dragOrigin - s.dragStart;
      return false;
    case CaliperGripLongEnd:
      // The minimum keeps an arm from becoming shorter than the corner square.
      m.longLength = std::isfinite(ab.x) ? std::max(ab.x, minimum) : minimum;
      return false;
    case CaliperGripShortEnd:
      m.shortLength = std::isfinite(ab.y) ? std::max(ab.y, minimum) : minimum;
      return false;
    case CaliperGripLongRotate:
    case CaliperGripShortRotate: {
      // At the corner itself there is no direction and atan2 would answer 0, making the caliper
      // jump; the angle is left alone instead.
      if (std::fabs(p.x - m.origin.x) < 0.0001 && std::fabs(p.y - m.origin.y) < 0.0001) return false;
      double raw = std::atan2(p.y - m.origin.y, p.x - m.origin.x);
      if (s.dragMode == CaliperGripShortRotate) raw -= M_PI / 2;
      const SnapResult snap = snapRightAngle(raw);
      m.angle = snap.angle;
      return snap.snapped;
    }
    default:
      return false;
  }
}

bool caliperApplyWheel(CaliperState& s, Vec2 p, double delta, double plainDelta, bool precise) {
  if (caliperArmAtPoint(s.model, p) == CaliperArmNone) return false;
  if (std::fabs(delta) < 0.0001) delta = plainDelta;
  if (!(std::fabs(delta) >= 0.0001)) return false;
  // Precise deltas are scaled down and gathered until they make a whole step: three of 5 add up to
  // 1.25, which gives one 5% step and keeps 0.25. Turning back drops the remainder, so the new
  // direction responds without first paying it off.
  if (precise) delta /= 12;
  double& acc = s.opacityWheelAccumulator;
  if (acc != 0 && std::signbit(acc) != std::signbit(delta)) acc = 0;
  acc += delta;
  const double steps = std::trunc(acc);
  if (steps == 0) return false;
  acc -= steps;
  const int count = static_cast<int>(std::fabs(steps));
  for (int i = 0; i < count; ++i) {
    s.opacityPercent = std::clamp(std::clamp(s.opacityPercent, 20, 100) + (steps > 0 ? 5 : -5), 20, 100);
  }
  return true;
}

namespace {
// How far the chips move right for texts wider than the 12 + 210 + 12 pt column.
double hudTextOverflow(const CaliperState& s) { return std::max(0.0, 12 + s.hudTextWidth + 12 - 234); }
}  // namespace

Box CaliperLayout::hudRect(const CaliperState& s) {
  // Other units need 76 points more, for the DPI field of 70 and its gap of 6; unitRect shifts by
  // the same amount.
  return clearOfWindowsInFront(
      {16, s.viewHeight - s.workAreaBottomInset - 12 - 58, (isPx(s) ? 324.0 : 400.0) + hudTextOverflow(s), 58},
      s.windowsInFront, false);
}
Box CaliperLayout::dpiRect(const CaliperState& s) {
  if (isPx(s)) return {};
  const Box hud = hudRect(s);
  return {hud.x + 234 + hudTextOverflow(s), hud.y + 14, 70, 30};
}
Box CaliperLayout::unitRect(const CaliperState& s) {
  const Box hud = hudRect(s);
  return {hud.x + (isPx(s) ? 234 : 310) + hudTextOverflow(s), hud.y + 14, 52, 30};
}
Box CaliperLayout::colorRect(const CaliperState& s) {
  return {unitRect(s).maxX() + 8, hudRect(s).y + 17, 20, 24};
}
Box CaliperLayout::paletteRect(const CaliperState& s) {
  const Box hud = hudRect(s);
  return {hud.maxX() - 260, hud.y - 124, 260, 116};
}
bool CaliperLayout::pointIsInHud(const CaliperState& s, Vec2 p) {
  return hudRect(s).contains(p) || (s.paletteVisible && paletteRect(s).contains(p));
}
Box CaliperLayout::quickSwatchRect(const CaliperState& s, int index) {
  const Box palette = paletteRect(s);
  // The offsets and pitches here and in gridSwatchRect are repeated in caliperPaletteIndexAtPoint
  // and must change with it.
  return {palette.x + 6 + 24.0 * index, palette.y + 9, 16, 16};
}
Box CaliperLayout::gridSwatchRect(const CaliperState& s, int row, int column) {
  const Box palette = paletteRect(s);
  return {palette.x + 6 + 18.0 * column, palette.y + 40 + 18.0 * row, 16, 16};
}

uint32_t caliperPaletteColor(int index) {
  auto rgb = [](int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
  };
  if (index == 0) return kDefaultCaliperColor;
  if (index == 1) return argbFromRgba({0.11, 0.11, 0.11, 1});
  if (index == 2) return 0xFFFFFFFF;
  if (index >= 3 && index <= 9) return kFixedPaletteColors[static_cast<size_t>(index - 3)];
  if (index >= 100 && index < 148) {
    // Four rows of twelve hues, computed from HSV in integers: each sector of 60 degrees fills two
    // columns. Index 100 gives (255, 35, 35), and 101, half a sector on, gives (255, 146, 35).
    const int row = (index - 100) / 12, column = (index - 100) % 12;
    constexpr int kV[4] = {255, 220, 180, 180};
    constexpr int kS[4] = {220, 220, 220, 120};
    const int v = kV[row], sat = kS[row];
    const int sector = column / 2;
    const int f = (column % 2) ? 128 : 0;
    const int p = v * (255 - sat) / 255;
    const int q = v * (255 - f * sat / 255) / 255;
    const int t = v * (255 - (255 - f) * sat / 255) / 255;
    switch (sector) {
      case 0: return rgb(v, t, p);
      case 1: return rgb(q, v, p);
      case 2: return rgb(p, v, t);
      case 3: return rgb(p, q, v);
      case 4: return rgb(t, p, v);
      default: return rgb(v, p, q);
    }
  }
  return 0xFFFF3B30;  // the system red
}

int caliperPaletteIndexAtPoint(const CaliperState& s, Vec2 p) {
  const Box palette = CaliperLayout::paletteRect(s);
  if (!s.paletteVisible || !palette.contains(p)) return -1;
  const double dx = p.x - palette.x - 6;
  if (p.y >= palette.y + 9 && p.y < palette.y + 25) {
    // In this row the gap to the right of a swatch counts as part of it, unlike in the grid below,
    // where the 2-point gaps hit nothing.
    const int i = static_cast<int>(std::trunc(dx / 24));
    if (i >= 0 && i < 10) return i;
  }
  if (dx < 0) return -1;
  const double dy = p.y - (palette.y + 40);
  if (dy < 0) return -1;
  const int column = static_cast<int>(std::trunc(dx / 18));
  const int row = static_cast<int>(std::trunc(dy / 18));
  if (std::fmod(dx, 18) < 16 && std::fmod(dy, 18) < 16 && column <= 11 && row <= 3) return 100 + row * 12 + column;
  return -1;
}

bool caliperForegroundIsBlack(uint32_t argb) {
  const RgbaF c = rgbaFromArgb(argb);
  // Weighted by how bright each channel looks: pure green reaches 0.7152 and takes black, pure red
  // only 0.2126 and takes white.
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b >= 0.56;
}

RgbaF blendColor(const RgbaF& c, double towardsWhite) {
  const double target = towardsWhite >= 0 ? 1.0 : 0.0;
  const double f = std::fabs(towardsWhite);
  return {c.r + (target - c.r) * f, c.g + (target - c.g) * f, c.b + (target - c.b) * f, c.a};
}

TickSpacing caliperTickSpacing(int unit, double dpi) {
  TickSpacing spacing;
  spacing.major = stepToPoints(unit, niceStepForPoints(unit, 72, dpi), dpi);
  // Never below 2, so the divisions by minor that follow can't meet zero and ticks don't crowd.
  spacing.minor = (spacing.major >= 1 && std::isfinite(spacing.major)) ? std::max(spacing.major / 10, 2.0) : 2;
  return spacing;
}

std::vector<Tick> caliperArmTicks(double armLength, double width, const TickSpacing& spacing) {
  std::vector<Tick> ticks;
  const double m = spacing.minor;
  const double u = clampValue(width * 0.3, 16, 26);
  const double count = std::min(std::ceil(armLength / m), 2000.0);
  for (int i = 0; i <= count; ++i) {
    // Multiplied rather than summed, so no error builds up and caliperArmNumbers can recover i by
    // rounding. The half-point slack below keeps a tick at 100 on an arm of 99.7.
    const double x = i * m;
    if (x > armLength + 0.5) break;
    const double len = (i % 10 == 0) ? u : (i % 5 == 0) ? 0.68 * u : 0.42 * u;
    ticks.push_back({x, len, x >= width});
  }
  return ticks;
}

std::vector<TickNumber> caliperArmNumbers(double armLength, double width, const TickSpacing& spacing, int unit,
                                          double dpi) {
  std::vector<TickNumber> numbers;
  for (const Tick& tick : caliperArmTicks(armLength, width, spacing)) {
    const long long i = std::llround(tick.x / spacing.minor);
    if (i % 10 != 0 || tick.x < width + 30) continue;
    double value = (tick.x >= 0 && std::isfinite(tick.x)) ? pointsToUnit(unit, tick.x, dpi) : 0;
    const int decimals = unit == RulerUnitPixel ? 0 : lengthDecimals(value);
    numbers.push_back({tick.x, formatFixed(value, decimals)});
  }
  return numbers;
}

CaliperPress caliperMouseDown(CaliperState& s, Vec2 p, const std::function<bool()>& dpiDoubleClick) {
  s.dragMode = CaliperGripNone;
  const int palette = caliperPaletteIndexAtPoint(s, p);
  if (palette >= 0) {
    s.rulerColor = argbFromRgba(rgbaFromArgb(caliperPaletteColor(palette)));
    s.paletteVisible = false;
    return CaliperPress::PalettePicked;
  }
  // The colour chip is left out because its own branch toggles the palette: closed here, it would
  // open again at once.
  if (s.paletteVisible && !CaliperLayout::colorRect(s).contains(p)) s.paletteVisible = false;
  if (CaliperLayout::unitRect(s).contains(p)) return CaliperPress::UnitMenu;
  const Box dpi = CaliperLayout::dpiRect(s);
  if (!isPx(s) && dpi.contains(p)) {
    if (dpiDoubleClick && dpiDoubleClick()) return CaliperPress::DpiEdit;
    if (p.x >= dpi.maxX() - 18) return CaliperPress::DpiMenu;
    return CaliperPress::InHud;
  }
  if (CaliperLayout::colorRect(s).contains(p)) {
    s.paletteVisible = !s.paletteVisible;
    return CaliperPress::PaletteToggled;
  }
  if (CaliperLayout::pointIsInHud(s, p)) return CaliperPress::InHud;
  // Grips are tested before the body because end grips reach past the arm. Only a body drag needs
  // stored start values; the others work from the pointer alone.
  const int grip = caliperGripAtPoint(s, p);
  if (grip != CaliperGripNone) {
    s.dragMode = grip;
  } else if (caliperArmAtPoint(s.model, p) != CaliperArmNone) {
    s.dragMode = CaliperGripBody;
    s.dragStart = p;
    s.dragOrigin = s.model.origin;
  }
  return s.dragMode != CaliperGripNone ? CaliperPress::Drag : CaliperPress::None;
}

bool caliperMouseMoved(CaliperState& s, Vec2 p) {
  const int oldArm = s.hoverArm, oldGrip = s.hoverGrip;
  if (CaliperLayout::pointIsInHud(s, p)) {
    s.hoverArm = CaliperArmNone;
    s.hoverGrip = CaliperGripNone;
    return oldArm != s.hoverArm || oldGrip != s.hoverGrip;
  }
  s.hoverGrip = caliperGripAtPoint(s, p);
  s.hoverArm = caliperArmAtPoint(s.model, p);
  if (s.hoverArm != CaliperArmNone) {
    const Vec2 ab = caliperArmCoordinates(s.model, p);
    s.hoverValuePixels = std::max(s.hoverArm == CaliperArmLong ? ab.x : ab.y, 0.0);
  }
  // While an arm is hovered each move needs a redraw, since the reading follows the pointer;
  // leaving the arm needs one more to clear it.
  return !(s.hoverArm == CaliperArmNone && oldArm == CaliperArmNone && s.hoverGrip == oldGrip);
}

}  // namespace vex::desktop_tools
