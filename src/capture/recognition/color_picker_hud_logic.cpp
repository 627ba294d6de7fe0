/*
 * Works out the numbers behind the colour HUD in free functions that keep no state of their own.
 * Placement and sampling start from global screen points with y upwards; sampling turns them into
 * device pixels through the backing scale. The text and tone functions turn one sampled colour or
 * pixel into what the view shows. Tone scrolling changes only the state object its caller passes
 * in.
 */
#include "capture/recognition/color_picker_hud_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vex::capture {

namespace {

constexpr double kHudGap = 10, kHudMargin = 8;

// On a 1440 x 900 screen at 0,0 the origin stays within x 8 to 1297 and y 8 to 674.
HudPoint keptInside(double x, double y, HudRect screen) {
  // The upper bound first, so a screen smaller than the HUD keeps its lower-left margin.
  x = std::max(std::min(x, screen.x + screen.width - kHudMargin - kColorHudWidth), screen.x + kHudMargin);
  y = std::max(std::min(y, screen.y + screen.height - kHudMargin - kColorHudHeight), screen.y + kHudMargin);
  return {std::floor(x), std::floor(y)};
}

}  // namespace

// An anchor at (1400, 100) on a 1440 x 900 screen would put the right edge at 1545 and the bottom
// at -128, so both axes flip and the origin becomes (1255, 110).
HudPoint colorHudOriginForAnchor(HudPoint anchor, HudRect screen) {
  double x = anchor.x + kHudGap;
  double y = anchor.y - kHudGap - kColorHudHeight;
  if (anchor.x + kHudGap + kColorHudWidth > screen.x + screen.width - kHudMargin)
    x = anchor.x - kHudGap - kColorHudWidth;
  if (anchor.y - kHudGap - kColorHudHeight < screen.y + kHudMargin) y = anchor.y + kHudGap;
  return keptInside(x, y, screen);
}

std::vector<HudPoint> colorHudOriginsForAnchor(HudPoint anchor, HudRect screen) {
  const double right = anchor.x + kHudGap, left = anchor.x - kHudGap - kColorHudWidth;
  const double below = anchor.y - kHudGap - kColorHudHeight, above = anchor.y + kHudGap;
  std::vector<HudPoint> origins{colorHudOriginForAnchor(anchor, screen)};
  for (const auto& [x, y] : {std::pair{right, below}, {left, below}, {right, above}, {left, above}}) {
    const HudPoint o = keptInside(x, y, screen);
    // Clamping can bring a corner back to the first place, which need not be tried twice. Later
    // places are not compared with one another.
    if (o.x != origins.front().x || o.y != origins.front().y) origins.push_back(o);
  }
  return origins;
}

double effectiveBackingScale(double scale) { return (std::isfinite(scale) && scale > 0) ? scale : 1.0; }

HudRect colorSampleRectForPoint(HudPoint p, HudRect screen, double backingScale) {
  const double s = effectiveBackingScale(backingScale);
  const double x0 = (std::floor(s * (p.x - screen.x)) - kColorSampleCentre) / s + screen.x;
  const double y0 = (std::floor(s * (p.y - screen.y)) - kColorSampleCentre) / s + screen.y;
  return {x0, y0, kColorSampleSize / s, kColorSampleSize / s};
}

namespace {

int clampedPixel(double value, int count) {
  // std::clamp needs an upper bound no smaller than the lower one, and converting a NaN to int is
  // undefined, so both cases leave early.
  if (count < 1) return 0;
  if (!std::isfinite(value)) return 0;
  const double f = std::floor(value);
  return int(std::clamp(f, 0.0, double(count - 1)));
}

}  // namespace

HudPixel colorPixelPositionForPoint(HudPoint p, HudRect screen, double backingScale) {
  const double f = effectiveBackingScale(backingScale);
  const double wp = std::round(screen.width * f), hp = std::round(screen.height * f);
  const int widthPixels = wp >= 1 && wp < 1e9 ? int(wp) : 0;
  const int heightPixels = hp >= 1 && hp < 1e9 ? int(hp) : 0;
  HudPixel pixel;
  pixel.column = clampedPixel(f * (p.x - screen.x), widthPixels);
  // Points count upwards and rows downwards: of 1800 rows, pixel 1799 from the bottom is row 0.
  pixel.row = heightPixels < 1 ? 0 : heightPixels - 1 - clampedPixel(f * (p.y - screen.y), heightPixels);
  return pixel;
}

std::string colorHexText(HudRgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(c.red), unsigned(c.green), unsigned(c.blue));
  return text;
}

std::string colorRgbText(HudRgb c) {
  char text[32];
  std::snprintf(text, sizeof text, "RGB(%u, %u, %u)", unsigned(c.red), unsigned(c.green), unsigned(c.blue));
  return text;
}

std::string colorPositionText(HudPixel pixel) {
  char text[32];
  std::snprintf(text, sizeof text, "p(%d,%d)", pixel.column, pixel.row);
  return text;
}

HudRgb colorHudToneColor(HudRgb c, int64_t level) {
  const int64_t k = std::clamp<int64_t>(level, -kColorHudToneLimit, kColorHudToneLimit);
  // A component of 55 inverts to 200; level 2 gives weight 0.28 and the result 215, level -2 gives
  // 144.
  const double w = 0.14 * double(k < 0 ? -k : k);
  const double target = level < 0 ? 0.0 : 255.0;
  auto tone = [&](uint8_t v) {
    const double inverse = 255.0 - v;
    return uint8_t(std::lround(std::clamp(inverse + (target - inverse) * w, 0.0, 255.0)));
  };
  return {tone(c.red), tone(c.green), tone(c.blue)};
}

bool colorIsDark(HudRgb c) {
  auto linear = [](uint8_t component) {
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  // Near this luminance black and white contrast about equally with the colour; grey 117 counts as
  // dark, grey 118 does not.
  return luminance <= 0.179;
}

bool isSecondCopyPress(uint64_t pendingTick, uint64_t now) {
  // Checking the order first keeps the unsigned subtraction from wrapping.
  return pendingTick != 0 && now >= pendingTick && now - pendingTick <= kColorCopyDoublePressMilliseconds;
}

bool applyToneScroll(ToneScrollState& state, const ToneScrollEvent& event) {
  if (!event.shift) {
    state.accumulator = 0;
    return false;
  }
  if (event.momentum || event.endedOrCancelled) {
    state.accumulator = 0;
    return true;
  }
  double delta = event.scrollingDeltaY;
  if (std::fabs(delta) < 0.0001) delta = event.deltaY;
  if (std::fabs(delta) < 0.0001) delta = event.scrollingDeltaX;
  if (std::fabs(delta) < 0.0001) delta = event.deltaX;
  // A NaN fails each smallness test above and arrives here; letting it through would spoil the
  // accumulator for the events that follow.
  if (!std::isfinite(delta)) return true;
  int64_t steps = 0;
  if (event.precise) {
    // Ten pixels make a step: three deltas of 4 add up to 1.2, giving one step and leaving 0.2 for
    // the next event.
    state.accumulator += 0.1 * delta;
    const double whole = std::trunc(state.accumulator);
    if (whole == 0) return true;
    state.accumulator -= whole;
    // Rounding leaves a hair's breadth behind after a whole step; a step is a step.
    if (std::fabs(state.accumulator) < 1e-9) state.accumulator = 0;
    steps = int64_t(std::clamp(whole, -1000.0, 1000.0));
  } else {
    state.accumulator = 0;
    steps = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
  }
  state.toneLevel = std::clamp<int64_t>(state.toneLevel + steps, -kColorHudToneLimit, kColorHudToneLimit);
  return true;
}

bool colorHudUpdateDue(double now, double last, bool force) {
  // The negated comparison lets a NaN clock value count as due.
  return force || !(now - last < kColorHudThrottleSeconds);
}

std::optional<HudPoint> nudgedColorPickerPoint(HudPoint p, int keyCode, HudRect screen, double backingScale) {
  const double step = backingScale > 0 && std::isfinite(backingScale) ? 1.0 / backingScale : 1.0;
  double dx = 0, dy = 0;
  switch (keyCode) {
    case 123: dx = -step; break;
    case 124: dx = step; break;
    case 125: dy = -step; break;
    case 126: dy = step; break;
    default: return std::nullopt;
  }
  for (double v : {p.x, p.y, screen.x, screen.y, screen.width, screen.height})
    if (!std::isfinite(v)) return std::nullopt;
  HudPoint moved{p.x + dx, p.y + dy};
  // The last pixel starts one step before the edge: at scale 2 a 1440-point screen at 0 stops at
  // 1439.5, which is column 2879.
  moved.x = std::max(std::min(moved.x, screen.x + screen.width - step), screen.x);
  moved.y = std::max(std::min(moved.y, screen.y + screen.height - step), screen.y);
  return moved;
}

bool colorHudMayShow(const ColorHudShowConditions& c) {
  if (c.editingPinnedArtifact && !c.pinnedColorPickerEnabled) return false;
  using annotation::ToolbarActionId;
  const ToolbarActionId action = c.toolbarActiveAction;
  // Picking an annotation colour lifts this test and the whiteboard and tool one, but none of the
  // others.
  if (!c.annotationColorPicking &&
      (action == ToolbarActionId::Shell || action == ToolbarActionId::Watermark || action == ToolbarActionId::Sticker))
    return false;
  if (c.longCaptureActive || c.gifCaptureActive || c.ocrToolActive || c.movingSelection || c.annotating) return false;
  if ((c.whiteboardMode || c.annotationToolActive) && !c.annotationColorPicking) return false;
  if (!c.windowVisible) return false;
  if (c.editingPinnedArtifact && !c.pointInsideWindow) return false;
  return true;
}

}  // namespace vex::capture
