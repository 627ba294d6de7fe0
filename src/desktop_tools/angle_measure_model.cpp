/*
 * Turns clicks into rounds of points and rounds into everything needed to draw them, in view
 * coordinates with y up. Clicks, round ends and undo edit the shared AngleMeasureState, where
 * activeRound says which round takes the next point. The remaining functions keep no state:
 * angleArcs derives arcs and label centres from a vertex and its rays, and angleLabelBoxes then
 * spreads the labels once the caller has measured their text. The hint panel and the magnifier are
 * placed from the pointer and the view size, and the hint gives way to the magnifier.
 */
#include "desktop_tools/angle_measure_model.h"

#include <algorithm>
#include <cmath>

namespace vex::desktop_tools {

bool angleLeftClick(AngleMeasureState& s, Vec2 p) {
  // With no valid active round the click opens one, and its point becomes the vertex.
  if (s.activeRound < 0 || s.activeRound >= static_cast<int>(s.rounds.size())) {
    s.rounds.emplace_back();
    s.activeRound = static_cast<int>(s.rounds.size()) - 1;
  }
  AngleRound& round = s.rounds[static_cast<size_t>(s.activeRound)];
  // Distance is checked against the vertex alone, because a shorter ray has no usable direction.
  // Two ray ends may lie on the same spot.
  if (!round.empty() && length(p - round.front()) < 2) return false;
  round.push_back(p);
  return true;
}

void angleEndRound(AngleMeasureState& s) {
  if (s.activeRound >= 0 && s.activeRound < static_cast<int>(s.rounds.size()) &&
      s.rounds[static_cast<size_t>(s.activeRound)].size() < 2) {
    s.rounds.erase(s.rounds.begin() + s.activeRound);
  }
  // Clearing the index makes the next click start a new round.
  s.activeRound = -1;
}

void angleUndo(AngleMeasureState& s) {
  if (s.rounds.empty()) return;
  int target = s.activeRound;
  if (target < 0 || target >= static_cast<int>(s.rounds.size())) target = static_cast<int>(s.rounds.size()) - 1;
  AngleRound& round = s.rounds[static_cast<size_t>(target)];
  if (!round.empty()) round.pop_back();
  if (!round.empty()) {
    // Undo reopens a finished round: after ending a vertex with two rays, it removes the second
    // ray and the next click adds a ray to that same round.
    s.activeRound = target;
  } else {
    s.rounds.erase(s.rounds.begin() + target);
    s.activeRound = -1;
  }
}

// Steps by the golden angle, so neighbouring indexes get clearly different hues: 0 gives 8, 1
// about 145.5, 2 about 283.0.
double angleHueDegrees(int index) { return std::fmod(8 + 137.50776405003785 * index, 360.0); }

// HSV to RGB with chroma 0.82 and an offset of 0.18, so the strongest channel reaches 1. Index 0
// has hue 8, hence x of about 0.109 and a colour near (1, 0.29, 0.18).
RgbaF angleHueColor(int index) {
  const double h = angleHueDegrees(index);
  const double p = h / 60;
  const double x = 0.82 * (1 - std::fabs(std::fmod(p, 2.0) - 1));
  RgbaF c;
  if (p < 1) c = {0.82, x, 0, 1};
  else if (p < 2) c = {x, 0.82, 0, 1};
  else if (p < 3) c = {0, 0.82, x, 1};
  else if (p < 4) c = {0, x, 0.82, 1};
  else if (p < 5) c = {x, 0, 0.82, 1};
  else c = {0.82, 0, x, 1};
  c.r += 0.18;
  c.g += 0.18;
  c.b += 0.18;
  return c;
}

std::string angleLabelText(int index, double radians) {
  const double degrees = radians * 180 / M_PI;
  std::string first = std::to_string(index + 1) + "  " + formatFixed(degrees, 2);
  std::string second = " / " + formatFixed(radians, 4) + " rad";
  if (first.size() > 64 || second.size() > 64) return {};
  std::string label = "\xE2\x88\xA0" + first + "\xC2\xB0" + second;  // ∠ ... °
  return label;
}

std::vector<AngleArc> angleArcs(Vec2 v, const std::vector<Vec2>& rays) {
  std::vector<AngleArc> arcs;
  const size_t n = rays.size();
  if (n < 2) return arcs;
  // Two rays enclose one angle; from three on, the last ray also pairs with the first, as in 0-1,
  // 1-2, 2-0.
  const size_t count = n == 2 ? 1 : n;
  for (size_t k = 0; k < count; ++k) {
    const Vec2 a = rays[k], b = rays[(k + 1) % n];
    const Vec2 da = a - v, db = b - v;
    // A skipped pair still uses up its k, so the other arcs keep their index, colour and radius.
    if (length(da) < 2 || length(db) < 2) continue;
    AngleArc arc;
    arc.index = static_cast<int>(k);
    arc.startAngle = std::atan2(da.y, da.x);
    double w = std::atan2(db.y, db.x) - arc.startAngle;
    while (w < 0) w += 2 * M_PI;
    while (w >= 2 * M_PI) w -= 2 * M_PI;
    // Picks the shorter way round: from 170 to -170 degrees the difference is -340, which becomes
    // a sweep of +20.
    if (w > M_PI) w -= 2 * M_PI;
    arc.sweep = w;
    arc.radius = 34 + 11.0 * static_cast<double>(k);
    // Rounding can push the cosine just past 1, where acos would return NaN, hence the clamp.
    const double theta = std::acos(clampValue(dot(da, db) / (length(da) * length(db)), -1, 1));
    // The label shows the acute angle between the lines: a 120 degree arc is labelled 60, though
    // its sweep stays 120.
    arc.value = std::min(theta, M_PI - theta);
    arc.color = angleHueColor(arc.index);
    arc.label = angleLabelText(arc.index, arc.value);
    if (arc.label.size() > 95 + 4) arc.label.clear();  // ∠ and ° take several bytes
    // Arcs grow by 11 and labels by 31 per index, so label centres lie 76, 107, 138 from the
    // vertex.
    const double d = arc.radius + 42 + 20.0 * static_cast<double>(k);
    const double bisector = arc.startAngle + w / 2;
    arc.labelCentre = v + Vec2{std::cos(bisector), std::sin(bisector)} * d;
    arcs.push_back(arc);
  }
  return arcs;
}

Box angleLabelBox(Vec2 centre, double tw, double th, double viewWidth, double viewHeight) {
  Box box;
  box.width = tw + 14;
  box.height = th + 6;
  // The lower bound is applied last, so a box wider than the view starts at 6 and runs over the
  // far edge.
  box.x = std::max(std::min(viewWidth - box.width - 6, centre.x - box.width / 2), 6.0);
  box.y = std::max(std::min(viewHeight - box.height - 6, centre.y - box.height / 2), 6.0);
  return box;
}

namespace {
bool overlap(const Box& a, const Box& b) {
  return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}
}  // namespace

std::vector<Box> angleLabelBoxes(Vec2 vertex, const std::vector<AngleArc>& arcs, const std::vector<Vec2>& textSizes,
                                 double viewWidth, double viewHeight) {
  std::vector<Box> placed;
  for (size_t i = 0; i < arcs.size() && i < textSizes.size(); ++i) {
    const double tw = textSizes[i].x, th = textSizes[i].y;
    Vec2 centre = arcs[i].labelCentre;
    const Vec2 out = centre - vertex;
    const double outLength = length(out);
    // A label centred on the vertex has no direction of its own and moves straight up.
    const Vec2 step = outLength > 0 ? out * ((th + 4) / outLength) : Vec2{0, th + 4};
    Box label = angleLabelBox(centre, tw, th, viewWidth, viewHeight);
    // The cap bounds the work where the view's edge holds a box in place; after 12 moves the label
    // stays where it is.
    for (int tries = 0; tries < 12; ++tries) {
      if (std::none_of(placed.begin(), placed.end(), [&](const Box& other) { return overlap(other, label); })) break;
      centre = centre + step;
      label = angleLabelBox(centre, tw, th, viewWidth, viewHeight);
    }
    placed.push_back(label);
  }
  return placed;
}

Box angleHintPanel(double textWidth, const std::optional<Vec2>& cursor, double viewWidth, double viewHeight) {
  Box panel{(viewWidth - textWidth - 26) / 2, viewHeight - 96.0, textWidth + 26, 30};
  if (cursor && overlap(angleMagnifierRect(*cursor, viewWidth, viewHeight), panel)) panel.y = 66;
  return panel;
}

Box angleMagnifierRect(Vec2 cursor, double viewWidth, double viewHeight) {
  double x = cursor.x + 24;
  // 174 is the 150 side plus the 24 gap: in a view 1000 wide, a pointer at 900 puts the square at
  // 726 to 876.
  if (cursor.x + 24 + 150 > viewWidth) x = cursor.x - 174;
  double y = cursor.y + 24;
  if (cursor.y + 24 + 150 > viewHeight) y = cursor.y - 174;
  x = std::max(std::min(viewWidth - 154, x), 4.0);
  y = std::max(std::min(viewHeight - 154, y), 4.0);
  return {x, y, 150, 150};
}

std::optional<PixelRect> angleMagnifierSource(Vec2 cursor, double viewHeight, double factor, int imageWidth,
                                              int imageHeight) {
  const double s = 15 / factor;
  const int x = static_cast<int>(std::floor((cursor.x - s / 2) * factor));
  // Image rows run downwards, so y is flipped before scaling.
  const int y = static_cast<int>(std::floor((viewHeight - cursor.y - s / 2) * factor));
  const int size = std::max(static_cast<int>(std::ceil(s * factor)), 1);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + size, imageWidth), y1 = std::min(y + size, imageHeight);
  // At the left edge with factor 2, x is -8 and the clipped width is 7. Nothing is returned when
  // no pixel remains.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vex::desktop_tools
