#pragma once
// The numbers behind the colour HUD beside the pointer: where the HUD goes,
// which snapshot pixels it samples, how the read-outs are written, the
// crosshair's tone colours, the double-press rule of the copy key and the
// Shift-wheel tone steps. Plain C++ so every rule is tested without a display.
//
// Geometry here is in global screen points (y up from the primary screen's
// bottom); pixel rows are counted from the screen's top.

#include <vector>
#include <cstdint>
#include <optional>
#include <string>

#include "annotation/model/toolbar_action.h"

namespace vex::capture {

inline constexpr double kColorHudWidth = 135;
inline constexpr double kColorHudHeight = 218;
inline constexpr int kColorSampleSize = 15;  // device pixels a side; (7, 7) is under the pointer
inline constexpr int kColorSampleCentre = 7;
inline constexpr int kColorHudToneLimit = 4;
inline constexpr uint64_t kColorCopyDoublePressMilliseconds = 500;
inline constexpr int kColorCopyFeedbackMilliseconds = 1500;
inline constexpr double kColorHudThrottleSeconds = 0.03;

struct HudPoint {
  double x = 0, y = 0;
};
struct HudRect {
  double x = 0, y = 0, width = 0, height = 0;
};
struct HudRgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const HudRgb&, const HudRgb&) = default;
};

// The HUD's origin (bottom-left, whole points) for a pointer at the anchor:
// right of and below it, flipped left / above near the screen's edges, and
// kept 8 points inside the screen.
HudPoint colorHudOriginForAnchor(HudPoint anchor, HudRect screenFrame);
// Every place beside the anchor, best first: the usual one above, then the
// other three corners around the pointer, each kept inside the screen as the
// usual one is. The HUD takes the first that covers none of our other windows.
std::vector<HudPoint> colorHudOriginsForAnchor(HudPoint anchor, HudRect screenFrame);

// The backing scale used for pixel maths: the scale when positive and finite, else 1.
double effectiveBackingScale(double scale);

// The 15 x 15 device-pixel rectangle (points) centred on the pixel under p.
HudRect colorSampleRectForPoint(HudPoint p, HudRect screenFrame, double backingScale);

// The device pixel under p: column from the screen's left and row from its
// top, both clamped into the screen.
struct HudPixel {
  int column = 0, row = 0;
  friend bool operator==(const HudPixel&, const HudPixel&) = default;
};
HudPixel colorPixelPositionForPoint(HudPoint p, HudRect screenFrame, double backingScale);

// "#RRGGBB", "RGB(r, g, b)" and "p(column,row)".
std::string colorHexText(HudRgb rgb);
std::string colorRgbText(HudRgb rgb);
std::string colorPositionText(HudPixel pixel);

// The crosshair colour: the pixel's inverse, pushed 14 % a step towards white
// (positive levels) or black (negative levels); the level is clamped to -4..4.
HudRgb colorHudToneColor(HudRgb rgb, int64_t level);
// Relative luminance of the sRGB-decoded colour at most 0.179.
bool colorIsDark(HudRgb rgb);

// The copy key: a press within 500 ms of a pending first press (tick not 0)
// is a second press, which copies the RGB text instead of the hexadecimal one.
bool isSecondCopyPress(uint64_t pendingTick, uint64_t nowMilliseconds);

// One Shift-wheel event for the crosshair tone.
struct ToneScrollEvent {
  bool shift = false;
  bool momentum = false;
  bool endedOrCancelled = false;
  bool precise = false;  // pixel deltas from a touchpad; else wheel lines
  double scrollingDeltaY = 0, deltaY = 0, scrollingDeltaX = 0, deltaX = 0;
};
struct ToneScrollState {
  int64_t toneLevel = 0;
  double accumulator = 0;
};
// Applies the event; true when it was consumed (Shift held). The caller
// redraws when the level changed.
bool applyToneScroll(ToneScrollState& state, const ToneScrollEvent& event);

// Pointer motion updates the HUD at most every 0.03 s (seconds of one
// reference clock; last is 0 after a hide); a forced update always runs.
bool colorHudUpdateDue(double nowSeconds, double lastUpdateSeconds, bool force);

// The arrow keys move the sampled point by one device pixel: key codes 123
// (left), 124 (right), 125 (down) and 126 (up), y upwards. The point stays
// inside the screen (up to one pixel short of its right and top edges). None
// for other keys or values that are not finite.
std::optional<HudPoint> nudgedColorPickerPoint(HudPoint point, int keyCode, HudRect screenFrame, double backingScale);

// What decides whether the HUD may show for a capture view.
struct ColorHudShowConditions {
  bool editingPinnedArtifact = false;
  bool pinnedColorPickerEnabled = false;
  bool annotationColorPicking = false;  // the annotation colour is picked from the screen
  annotation::ToolbarActionId toolbarActiveAction = annotation::ToolbarActionId::None;  // the toolbar's active action
  bool longCaptureActive = false;
  bool gifCaptureActive = false;
  bool ocrToolActive = false;
  bool movingSelection = false;  // dragging the whole selection (resizing by a handle is fine)
  bool annotating = false;       // an annotation is being drawn
  bool whiteboardMode = false;
  bool annotationToolActive = false;
  bool windowVisible = false;
  bool pointInsideWindow = false;  // only asked while re-editing a pin
};
// False hides the HUD: a pinned capture being edited without its picker, the
// shell, watermark and sticker actions, the live modes, the OCR tool, moving
// the selection, drawing, the whiteboard and annotation tools (unless the
// annotation colour is being picked), a hidden window, or a point outside the
// pin being edited.
bool colorHudMayShow(const ColorHudShowConditions& conditions);

}  // namespace vex::capture
