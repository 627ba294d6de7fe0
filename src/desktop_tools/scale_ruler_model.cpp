/*
 * Keeps the ruler's behaviour apart from its drawing: presses, drags and releases change one
 * ScaleRulerState, and the layout, labels and scale bar are computed from it afresh on each call.
 * The chip and palette rectangles derive from hudRect, so they move with it when it rises above a
 * window in front. A press either acts on the HUD or palette, or grabs or adds an anchor. The
 * release then clears the drag, so the calls must come in the order down, dragged, up.
 */
#include "desktop_tools/scale_ruler_model.h"

#include <algorithm>
#include <cmath>

namespace vex::desktop_tools {

namespace {
bool isPx(const ScaleRulerState& s) { return s.unit == RulerUnitPixel; }
}  // namespace

// The px HUD is 76 narrower, which is the 70 of the DPI chip it lacks plus a gap of 6. unitRect
// closes the same gap by moving from 276 to 200, so both numbers must change together.
Box ScaleRulerLayout::hudRect(const ScaleRulerState& s) {
  return clearOfWindowsInFront({16, s.workAreaBottomInset + 12, isPx(s) ? 290.0 : 366.0, 58}, s.windowsInFront,
                               true);
}
Box ScaleRulerLayout::dpiRect(const ScaleRulerState& s) {
  if (isPx(s)) return {};
  const Box hud = hudRect(s);
  return {hud.x + 200, hud.y + 14, 70, 30};
}
Box ScaleRulerLayout::unitRect(const ScaleRulerState& s) {
  const Box hud = hudRect(s);
  return {hud.x + (isPx(s) ? 200 : 276), hud.y + 14, 52, 30};
}
Box ScaleRulerLayout::colorRect(const ScaleRulerState& s) {
  const Box hud = hudRect(s);
  return {unitRect(s).maxX() + 8, hud.y + 17, 20, 24};
}
// Right-aligned with the HUD and 8 above it. The width of 228 is nine swatches at 24 a step plus a
// margin of 6 on both sides.
Box ScaleRulerLayout::paletteRect(const ScaleRulerState& s) {
  const Box hud = hudRect(s);
  return {hud.maxX() - 228, hud.maxY() + 8, 228, 36};
}
bool ScaleRulerLayout::pointIsInHud(const ScaleRulerState& s, Vec2 p) {
  return hudRect(s).contains(p) || (s.paletteVisible && paletteRect(s).contains(p));
}

uint32_t rulerPaletteColor(int index) {
  if (index < 0) return 0xFF000000;
  if (index >= 8) return 0xFFFFFFFF;
  if (index == 0) return 0xFF000000;
  return kFixedPaletteColors[static_cast<size_t>(index - 1)];
}

int rulerPaletteIndexAtPoint(const ScaleRulerState& s, Vec2 p) {
  const Box palette = ScaleRulerLayout::paletteRect(s);
  if (!s.paletteVisible || !palette.contains(p)) return -1;
  // Swatches are 18 wide at 24 a step, from 6 inside the left edge and 9 above the bottom, as the
  // view draws them. With dx 30 the index is 1 and the remainder 6, a hit; dx 20 falls in the gap
  // after swatch 0.
  const double dx = p.x - palette.x - 6;
  const double dy = p.y - palette.y;
  if (dx < 0 || dy < 9 || dy >= 27) return -1;
  const int i = static_cast<int>(std::floor(dx / 24));
  if (i > 8 || std::fmod(dx, 24) >= 18) return -1;
  return i;
}

int rulerAnchorAtPoint(const ScaleRulerState& s, Vec2 p) {
  // Searched from the end, so where anchors overlap the latest one is taken, which is also the one
  // drawn on top.
  for (int i = static_cast<int>(s.anchors.size()) - 1; i >= 0; --i) {
    if (length(s.anchors[static_cast<size_t>(i)] - p) <= 9) return i;
  }
  return -1;
}

double uprightLabelAngle(double radians) {
  constexpr double half = M_PI / 2;
  // One half turn is enough for the -pi..pi that atan2 returns: 170 degrees become -10.
  if (radians > half) radians -= M_PI;
  if (radians < -half) radians += M_PI;
  return radians;
}

RulerOverlayLabels rulerLabels(const ScaleRulerState& s, double viewWidth, double viewHeight) {
  RulerOverlayLabels labels;
  double total = 0;
  double lastAngle = 0;
  for (size_t i = 1; i < s.anchors.size(); ++i) {
    const Vec2 a = s.anchors[i - 1], b = s.anchors[i];
    const double len = length(b - a);
    const double t = std::atan2(b.y - a.y, b.x - a.x);
    RulerLabel label;
    label.text = formatRulerLength(s.unit, len, s.dpi);
    // The label sits 17 points off the segment's middle along its normal; for a segment running
    // right that is straight above. The clamp keeps the centre inside the view, and in a view too
    // small for both limits the lower one wins.
    label.centre.x = std::max(std::min(viewWidth - 40, (a.x + b.x) / 2 - 17 * std::sin(t)), 40.0);
    label.centre.y = std::max(std::min(viewHeight - 12, (a.y + b.y) / 2 + 17 * std::cos(t)), 12.0);
    label.angle = t;
    labels.segments.push_back(label);
    total += len;
    lastAngle = t;
  }
  if (!labels.segments.empty()) {
    const Vec2 b = s.anchors.back();
    RulerLabel label;
    label.text = formatRulerLength(s.unit, total, s.dpi);
    // The total sits beside the last anchor, 28 points off along the last segment's normal,
    // farther out than the 17 of the segment labels.
    label.centre.x = std::max(std::min(viewWidth - 50, b.x - 28 * std::sin(lastAngle)), 50.0);
    label.centre.y = std::max(std::min(viewHeight - 12, b.y + 28 * std::cos(lastAngle)), 12.0);
    label.angle = lastAngle;
    labels.total = label;
  }
  return labels;
}

ScaleBar rulerScaleBar(const ScaleRulerState& s) {
  ScaleBar bar;
  // In millimetres at 96 DPI, 56 points are 14.8 mm, so the step is 20, the bar about 75.6 points
  // and the label "20.0 mm". In px the step is 100.
  bar.step = niceStepForPoints(s.unit, 56, s.dpi);
  bar.drawnLength = clampValue(stepToPoints(s.unit, bar.step, s.dpi), 1, 180);
  const int decimals = (bar.step == 0 || isPx(s)) ? 0 : lengthDecimals(bar.step);
  bar.label = formatFixed(bar.step, decimals) + " " + rulerUnitInfo(s.unit).suffix;
  return bar;
}

RulerPress rulerMouseDown(ScaleRulerState& s, Vec2 p, const std::function<bool()>& dpiDoubleClick) {
  const int palette = rulerPaletteIndexAtPoint(s, p);
  if (palette >= 0) {
    // Stored through the same conversion the view uses to mark the selected swatch, so the two
    // values compare equal.
    s.measurementColor = argbFromRgba(rgbaFromArgb(rulerPaletteColor(palette)));
    s.paletteVisible = false;
    return RulerPress::PalettePicked;
  }
  // The colour chip is left out because its own branch below toggles the palette; closing it here
  // would make that branch open it again.
  if (s.paletteVisible && !ScaleRulerLayout::colorRect(s).contains(p)) s.paletteVisible = false;
  if (ScaleRulerLayout::unitRect(s).contains(p)) return RulerPress::UnitMenu;
  const Box dpi = ScaleRulerLayout::dpiRect(s);
  if (!isPx(s) && dpi.contains(p)) {
    // Asked before the menu zone is tested, so a double click on the chip's right 18 points edits
    // instead of opening the menu.
    if (dpiDoubleClick && dpiDoubleClick()) return RulerPress::DpiEdit;
    if (p.x >= dpi.maxX() - 18) return RulerPress::DpiMenu;
    return RulerPress::InHud;
  }
  if (ScaleRulerLayout::colorRect(s).contains(p)) {
    s.paletteVisible = !s.paletteVisible;
    return RulerPress::PaletteToggled;
  }
  if (ScaleRulerLayout::pointIsInHud(s, p)) return RulerPress::InHud;
  s.draggedAnchor = rulerAnchorAtPoint(s, p);
  s.dragMoved = false;
  // A new anchor leaves draggedAnchor at -1, so neither the drag nor the release of the same press
  // touches it.
  if (s.draggedAnchor < 0) s.anchors.push_back(p);
  return RulerPress::Anchor;
}

bool rulerMouseDragged(ScaleRulerState& s, Vec2 p) {
  // The upper bound covers an index left over after the anchors were cleared.
  if (s.draggedAnchor < 0 || s.draggedAnchor >= static_cast<int>(s.anchors.size())) return false;
  Vec2& anchor = s.anchors[static_cast<size_t>(s.draggedAnchor)];
  if (!(anchor == p)) s.dragMoved = true;
  anchor = p;
  return true;
}

void rulerMouseUp(ScaleRulerState& s, Vec2 p) {
  // A click on an existing anchor without moving it adds another at the pointer, so a path can
  // come back to an earlier point.
  if (s.draggedAnchor >= 0 && !s.dragMoved && !ScaleRulerLayout::pointIsInHud(s, p)) s.anchors.push_back(p);
  s.draggedAnchor = -1;
  s.dragMoved = false;
}

Box lengthLabelBounds(Vec2 centre, double width, double angle) {
  const double a = uprightLabelAngle(angle);
  // Half extents of the turned pill, with 11 as half its height of 22. A label 58 wide at 90
  // degrees gets 11 across and 29 up.
  const double halfWidth = std::abs(width / 2 * std::cos(a)) + std::abs(11 * std::sin(a));
  const double halfHeight = std::abs(width / 2 * std::sin(a)) + std::abs(11 * std::cos(a));
  return {centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

Vec2 totalLabelCentre(Vec2 centre, double angle, double width, const std::vector<Box>& segmentLabels) {
  // Uses the unfolded angle, as rulerLabels does, so the steps continue on the side where the
  // total already lies.
  const Vec2 away{-std::sin(angle) * 26, std::cos(angle) * 26};
  const auto covers = [](const Box& a, const Box& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
  };
  // The limit ends the search in a crowded place: after the eighth step, 208 points out, the
  // position is taken untested.
  for (int tries = 0; tries < 8; ++tries) {
    const Box box = lengthLabelBounds(centre, width, angle);
    if (std::none_of(segmentLabels.begin(), segmentLabels.end(), [&](const Box& other) { return covers(other, box); }))
      break;
    centre = centre + away;
  }
  return centre;
}

}  // namespace vex::desktop_tools
