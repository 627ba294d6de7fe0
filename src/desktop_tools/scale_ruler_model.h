#pragma once
// The scale ruler's state and layout in view points (y up): anchors, hits,
// label placement, the HUD and palette rectangles and the scale bar.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_tools/ruler_units.h"
#include "desktop_tools/tool_geometry.h"

namespace vex::desktop_tools {

struct ScaleRulerState {
  std::vector<Vec2> anchors;
  int draggedAnchor = -1;
  int hoveredAnchor = -1;
  bool dragMoved = false;
  int unit = RulerUnitMillimeter;
  double dpi = 96;
  uint32_t measurementColor = kDefaultMeasurementColor;
  bool paletteVisible = false;
  double workAreaBottomInset = 0;
  // Our windows that stand in front of the ruler (the history dock), in view
  // points: the HUD rises 12 above each one it would meet.
  std::vector<Box> windowsInFront;
};

struct ScaleRulerLayout {
  static Box hudRect(const ScaleRulerState& s);
  static Box dpiRect(const ScaleRulerState& s);  // empty for px
  static Box unitRect(const ScaleRulerState& s);
  static Box colorRect(const ScaleRulerState& s);
  static Box paletteRect(const ScaleRulerState& s);
  static bool pointIsInHud(const ScaleRulerState& s, Vec2 p);
};

// Nine entries: 0 black, 1..7 the fixed colours, 8 white (above 8 white, below 0 black).
uint32_t rulerPaletteColor(int index);
int rulerPaletteIndexAtPoint(const ScaleRulerState& s, Vec2 p);
// The last anchor within 9 pt of the point, -1 none.
int rulerAnchorAtPoint(const ScaleRulerState& s, Vec2 p);

// An angle in radians folded into [-pi/2, pi/2] so text never reads upside down.
double uprightLabelAngle(double radians);

struct RulerLabel {
  std::string text;
  Vec2 centre;
  double angle = 0;  // radians, direction of the segment (not yet folded)
};
struct RulerOverlayLabels {
  std::vector<RulerLabel> segments;
  std::optional<RulerLabel> total;  // text is the formatted length; the caller wraps it
};
RulerOverlayLabels rulerLabels(const ScaleRulerState& s, double viewWidth, double viewHeight);

// The upright bounds of a length label's pill (`width` x 22, turned along
// `angle` folded upright) centred at `centre`.
Box lengthLabelBounds(Vec2 centre, double width, double angle);
// Where the total's label goes: its own place, or away from the line across
// it (26 pt a step, at most 8) until it covers none of the segments' labels.
Vec2 totalLabelCentre(Vec2 centre, double angle, double width, const std::vector<Box>& segmentLabels);

struct ScaleBar {
  double step = 1;          // in the unit
  double drawnLength = 0;   // points, 1..180
  std::string label;        // step text with its suffix
};
ScaleBar rulerScaleBar(const ScaleRulerState& s);

// Mouse handling that changes only the model; answers what the view must do.
enum class RulerPress { None, PalettePicked, UnitMenu, DpiEdit, DpiMenu, PaletteToggled, InHud, Anchor };
// dpiDoubleClick is asked only for a press on the DPI chip.
RulerPress rulerMouseDown(ScaleRulerState& s, Vec2 p, const std::function<bool()>& dpiDoubleClick);
bool rulerMouseDragged(ScaleRulerState& s, Vec2 p);
void rulerMouseUp(ScaleRulerState& s, Vec2 p);

}  // namespace vex::desktop_tools
