/*
 * Works out where the image lies on the board and keeps the strokes glued to it. Zoom and drag
 * compute a new image rectangle, pass it through the keep-visible rule, store it, then map the
 * stroke points from the old rectangle to the new one. The toolbar and pin functions only
 * calculate from the sizes they are given.
 */
#include "desktop_tools/whiteboard_model.h"

#include <algorithm>
#include <cmath>

namespace vex::desktop_tools {

Box whiteboardToolbarRect(double viewWidth, double cellWidth) {
  const double width = cellWidth * kWhiteboardToolbarCells;
  return {viewWidth / 2 - width / 2, 18, width, 44};
}

int whiteboardToolbarIndexAtPoint(double viewWidth, Vec2 p, double cellWidth) {
  const Box bar = whiteboardToolbarRect(viewWidth, cellWidth);
  if (!bar.contains(p)) return -1;
  const int index = static_cast<int>(std::floor((p.x - bar.x) / cellWidth));
  // Rounding in the division could give 9 for a point just inside the right edge.
  return index < kWhiteboardToolbarCells ? index : -1;
}

Box keepVisible(Box r, double w, double h) {
  if (!(r.width > 0 && r.height > 0 && w > 0 && h > 0)) return r;
  // At x -90 and width 100 only 10 pt would show, so x becomes -68 and 32 remain.
  if (r.maxX() < 32) r.x = 32 - r.width;
  if (r.x > w - 32) r.x = w - 32;
  if (r.maxY() < 32) r.y = 32 - r.height;
  if (r.y > h - 32) r.y = h - 32;
  return r;
}

void transformStrokes(std::vector<WhiteboardStroke>& strokes, const Box& from, const Box& to) {
  if (from.isEmpty() || to.isEmpty()) return;
  for (WhiteboardStroke& stroke : strokes) {
    for (Vec2& p : stroke) {
      p.x = to.x + to.width * (p.x - from.x) / from.width;
      p.y = to.y + to.height * (p.y - from.y) / from.height;
    }
  }
}

bool whiteboardZoom(WhiteboardState& s, Vec2 p, double delta, double w, double h) {
  const double factor = delta > 0 ? 1.1 : 1 / 1.1;
  const double current = std::isfinite(s.sourceScale) ? s.sourceScale : 0.05;
  const double scale = clampValue(factor * current, 0.05, 8);
  if (std::fabs(scale - s.sourceScale) < 0.000001) return false;
  Box r = s.sourceRect;
  if (std::isfinite(s.sourceScale) && s.sourceScale > 0) {
    const double k = scale / s.sourceScale;
    // The image point under the pointer stays put: with x 0, width 100, pointer at 50 and k 1.1,
    // the edges go to -5 and 105.
    const double minX = p.x - k * (p.x - r.x), maxX = p.x + k * (r.maxX() - p.x);
    const double minY = p.y - k * (p.y - r.y), maxY = p.y + k * (r.maxY() - p.y);
    r = {minX, minY, maxX - minX, maxY - minY};
  }
  r = keepVisible(r, w, h);
  const Box old = s.sourceRect;
  s.sourceRect = r;
  transformStrokes(s.strokes, old, r);
  s.sourceScale = scale;
  return true;
}

void whiteboardDragTo(WhiteboardState& s, Vec2 p, double w, double h) {
  // Offsets the rectangle saved at the press, not the latest one, so clamping at an edge does not
  // add up over the moves.
  Box r = s.dragStartRect;
  r.x += p.x - s.dragStart.x;
  r.y += p.y - s.dragStart.y;
  r = keepVisible(r, w, h);
  const Box old = s.sourceRect;
  s.sourceRect = r;
  transformStrokes(s.strokes, old, r);
}

uint32_t toggledBackground(uint32_t argb) { return argb == 0xFFFFFFFF ? 0xFF000000 : 0xFFFFFFFF; }

PinSize whiteboardPinSize(double pw, double ph, double vw, double vh) {
  if (!(pw > 0 && ph > 0)) return {};
  // The 1.0 keeps small images from being enlarged; 1920 x 1080 in 1920 x 1040 takes 0.597, giving
  // about 1146 x 645.
  const double scale = std::min({vh * 0.62 / ph, vw * 0.62 / pw, 1.0});
  return {pw * scale, ph * scale};
}

}  // namespace vex::desktop_tools
