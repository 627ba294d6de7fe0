#pragma once
// The caliper (an L-square) in view points with y down: its geometry, hit
// zones, drags with right-angle snapping, opacity by wheel, HUD, palette and
// tick layout. Plain logic, no Qt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_tools/ruler_units.h"
#include "desktop_tools/tool_geometry.h"

namespace vex::desktop_tools {

struct CaliperModel {
  Vec2 origin;
  double longLength = 0;
  double shortLength = 0;
  double width = 0;
  double angle = 0;  // radians, in (-pi, pi]
};

enum CaliperArm : int { CaliperArmNone = 0, CaliperArmLong = 1, CaliperArmShort = 2 };
enum CaliperGrip : int {
  CaliperGripNone = 0,
  CaliperGripBody = 1,
  CaliperGripLongEnd = 2,
  CaliperGripShortEnd = 3,
  CaliperGripLongRotate = 4,
  CaliperGripShortRotate = 5,
};

inline constexpr uint32_t kDefaultCaliperColor = 0xFFBCC2C9;

struct CaliperState {
  CaliperModel model;
  int dragMode = CaliperGripNone;
  Vec2 dragStart;
  Vec2 dragOrigin;
  int opacityPercent = 92;
  double opacityWheelAccumulator = 0;
  int unit = RulerUnitPixel;
  double dpi = 96;
  double detectedDpi = 96;
  uint32_t rulerColor = kDefaultCaliperColor;
  bool paletteVisible = false;
  double workAreaBottomInset = 0;
  // Our windows that stand in front of the caliper (the history dock), in
  // the view's points (y down): the HUD rises 12 above each one it would meet.
  std::vector<Box> windowsInFront;
  int hoverArm = CaliperArmNone;
  int hoverGrip = CaliperGripNone;
  double hoverValuePixels = 0;
  bool guideVisible = false;
  int guideGeneration = 0;
  double viewWidth = 0, viewHeight = 0;
  // The HUD's widest text (title or hint) as the view measures it: a text
  // wider than the design's column pushes the chips right and widens the HUD.
  double hudTextWidth = 0;
};

// The opening state for a view of the size on a screen of the height.
CaliperState makeCaliperState(double viewWidth, double viewHeight, double dpi, double screenHeight);

// Along-long (a) and along-short (b) coordinates of a point.
Vec2 caliperArmCoordinates(const CaliperModel& m, Vec2 p);
Vec2 caliperLongDirection(const CaliperModel& m);
Vec2 caliperShortDirection(const CaliperModel& m);

double rotationGripLength(double dpi);
// The rotation grip's along range [start, end) of an arm of the length.
struct GripSpan { double start = 0, end = 0; };
GripSpan rotationGripSpan(double armLength, double width, double gripLength);

int caliperArmAtPoint(const CaliperModel& m, Vec2 p);
// The first grip of long end, short end, long rotate, short rotate containing p.
int caliperGripAtPoint(const CaliperState& s, Vec2 p);

// An angle brought into (-pi, pi].
double normalizedAngle(double radians);
struct SnapResult { double angle = 0; bool snapped = false; };
// Snaps to multiples of 90 degrees within 4 degrees.
SnapResult snapRightAngle(double rawAngle);

// Applies a drag step; answers whether a snap happened.
bool caliperUpdateDrag(CaliperState& s, Vec2 p);
// Wheel over an arm: answers whether the opacity changed.
bool caliperApplyWheel(CaliperState& s, Vec2 p, double delta, double plainDelta, bool precise);

struct CaliperLayout {
  static Box hudRect(const CaliperState& s);
  static Box dpiRect(const CaliperState& s);
  static Box unitRect(const CaliperState& s);
  static Box colorRect(const CaliperState& s);
  static Box paletteRect(const CaliperState& s);
  static bool pointIsInHud(const CaliperState& s, Vec2 p);
  static Box quickSwatchRect(const CaliperState& s, int index);
  static Box gridSwatchRect(const CaliperState& s, int row, int column);
};

// Quick colours 0..9 and grid colours 100..147 (any other index: red).
uint32_t caliperPaletteColor(int index);
int caliperPaletteIndexAtPoint(const CaliperState& s, Vec2 p);

// Black (true) or white foreground for a body colour.
bool caliperForegroundIsBlack(uint32_t argb);
// The colour blended towards black (negative fraction) or white.
RgbaF blendColor(const RgbaF& c, double towardsWhite);

struct TickSpacing { double major = 0, minor = 2; };
TickSpacing caliperTickSpacing(int unit, double dpi);
struct Tick { double x = 0; double length = 0; bool hasInner = false; };
// The ticks of an arm of the length: each x with its length; inner ticks only
// past the corner square.
std::vector<Tick> caliperArmTicks(double armLength, double width, const TickSpacing& spacing);
// The positions (x) of the numbers of an arm with their texts.
struct TickNumber { double x = 0; std::string text; };
std::vector<TickNumber> caliperArmNumbers(double armLength, double width, const TickSpacing& spacing, int unit,
                                          double dpi);

// Press: what the view must do.
enum class CaliperPress { None, PalettePicked, UnitMenu, DpiEdit, DpiMenu, PaletteToggled, InHud, Drag };
CaliperPress caliperMouseDown(CaliperState& s, Vec2 p, const std::function<bool()>& dpiDoubleClick);
// Hover: answers whether a redraw is needed.
bool caliperMouseMoved(CaliperState& s, Vec2 p);

}  // namespace vex::desktop_tools
