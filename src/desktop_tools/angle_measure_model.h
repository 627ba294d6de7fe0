#pragma once
// The angle measure's rounds in view points (y up): a vertex and rays per
// round, the angles between neighbouring rays with their arcs, colours and
// labels, and the magnifier's placement. Plain logic, no Qt.

#include <optional>
#include <string>
#include <vector>

#include "desktop_tools/ruler_units.h"
#include "desktop_tools/tool_geometry.h"

namespace vex::desktop_tools {

using AngleRound = std::vector<Vec2>;  // [0] vertex, [1..] ray ends

struct AngleMeasureState {
  std::vector<AngleRound> rounds;
  int activeRound = -1;  // index into rounds, -1 none
};

// A left click: false when it was refused (too close to the vertex: beep).
bool angleLeftClick(AngleMeasureState& s, Vec2 p);
// A right click ends the round (a round without a ray is dropped).
void angleEndRound(AngleMeasureState& s);
// Ctrl+Z: removes the last point of the active (else the last) round.
void angleUndo(AngleMeasureState& s);

struct AngleArc {
  int index = 0;          // k, 0-based
  double startAngle = 0;  // radians
  double sweep = 0;       // radians, in (-pi, pi]
  double radius = 0;
  double value = 0;       // the label's angle in radians, 0..pi/2
  RgbaF color;
  std::string label;
  Vec2 labelCentre;       // on the bisector
};
// The arcs of a round whose ray list is rays (the preview included).
std::vector<AngleArc> angleArcs(Vec2 vertex, const std::vector<Vec2>& rays);
RgbaF angleHueColor(int index);
double angleHueDegrees(int index);
std::string angleLabelText(int index, double radians);
// The label box kept 6 pt inside the view.
Box angleLabelBox(Vec2 centre, double textWidth, double textHeight, double viewWidth, double viewHeight);

// The label boxes of a round's arcs (`textSizes` as width, height in the
// arcs' order): labels of narrow angles crowd at the vertex, so each one moves
// out along its bisector until it covers none placed before it.
std::vector<Box> angleLabelBoxes(Vec2 vertex, const std::vector<AngleArc>& arcs, const std::vector<Vec2>& textSizes,
                                 double viewWidth, double viewHeight);

// The magnifier circle's bounding square (150 x 150) for the pointer.
Box angleMagnifierRect(Vec2 cursor, double viewWidth, double viewHeight);
// The hint's panel for a text that wide: centred near the top of the view;
// at the bottom where the magnifier by the pointer (when inside) would cover it.
Box angleHintPanel(double textWidth, const std::optional<Vec2>& cursor, double viewWidth, double viewHeight);
// The source pixels under the pointer (image rows top-down), clipped to the image.
struct PixelRect { int x = 0, y = 0, width = 0, height = 0; };
std::optional<PixelRect> angleMagnifierSource(Vec2 cursor, double viewHeight, double pixelsPerPoint, int imageWidth,
                                              int imageHeight);

}  // namespace vex::desktop_tools
