#pragma once
// Where the OCR result panel goes and how its parts are sized, in global
// screen points (origin bottom left, y up). Plain logic, no widgets.

#include <cstddef>
#include <vector>

namespace vex::ocr {

struct PanelRect {
  double x = 0, y = 0, width = 0, height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool operator==(const PanelRect&) const = default;
};

inline constexpr double kPanelInitialWidth = 280, kPanelInitialHeight = 240;
inline constexpr double kPanelMinimumWidth = 100, kPanelMinimumHeight = 180;
inline constexpr double kPanelMaximumWidth = 512;
inline constexpr double kPanelAnchorGap = 8;
inline constexpr double kPanelTitleHeight = 32;
inline constexpr double kPickerBarHeight = 28;
inline constexpr double kDividerThickness = 7;
inline constexpr double kDividerEndMargin = 76;
inline constexpr double kLanguageRowHeight = 24, kLanguageMenuWidth = 176;
inline constexpr size_t kLanguageMenuVisibleRows = 8;

// A new panel beside the anchor: right of it when there is room, else left,
// else at the visible frame's left edge; top-aligned with the anchor but
// wholly inside the visible frame vertically.
PanelRect panelFrameBesideAnchor(const PanelRect& anchor, const PanelRect& visible);
// The present size centred in the visible frame.
PanelRect panelFrameCentred(double width, double height, const PanelRect& visible);
// A capture's panel kept clear of the capture's controls (toolbar, pickers,
// capture panel), as every window of a capture is. Here y grows downwards
// (Qt's global coordinates, as the controls' frames are read). The panel at
// `frame` (its size as it must be) keeps that place when it covers no
// control; else it takes the first free place, trying its column and then
// the anchor's other side and the monitor's edges, each at its own height
// first, then next to each control, then at the monitor's edges; places
// clear of the anchor (the selection) too come before those over it. Where no
// place of that height is free, the tallest free stretch of a column that
// holds at least `minimumHeight`, starting as near its own place as it can.
// No free place at all: the frame as it was.
PanelRect panelFrameClearOfControls(const PanelRect& frame, const PanelRect& anchor,
                                    const std::vector<PanelRect>& controls, const PanelRect& visible,
                                    double minimumHeight = kPanelMinimumHeight);

// (min(W, 512), H)
void panelMaximumSize(const PanelRect& visible, double& width, double& height);

// What the panel's texts need, in points: the height of each text view that
// shows its text whole (insets included).
struct PanelContentNeeds {
  double sourceText = 0, targetText = 0;
  bool translationMode = false;
};
// The panel's height that holds the title strip, the recognised text and, in
// translation mode, the source's picker bar, the divider, the target's picker
// bar and the translation pane's text, each whole, and the bottom margin.
double panelHeightForContent(const PanelContentNeeds& needs);
// The height of the panel grown to `needed` from `current`: never lower than
// it was, never higher than `maximum`.
double grownPanelHeight(double current, double needed, double maximum);
// The divider (distance from the split view's top) that gives the lower pane
// the room it needs and the upper one the rest, where the split holds both;
// else the divider at `current`, kept 76 from both ends.
double dividerPositionForNeeds(double splitHeight, double current, double upperNeed, double lowerNeed);

// The divider position (distance from the split view's top) kept 76 from both ends.
double clampDividerPosition(double position, double splitHeight);

// A selection kept across a text change, clamped to the new length.
struct TextRange {
  size_t location = 0, length = 0;
  bool operator==(const TextRange&) const = default;
};
TextRange clampTextRange(TextRange old, size_t newLength);
// The scroll offset kept across a text change.
double clampScrollOffset(double offset, double contentHeight, double viewportHeight);

// The first row shown when the language menu opens: the checked row in the
// middle of the visible rows (eight, or fewer on a low monitor) where possible.
size_t languageMenuFirstVisibleRow(size_t rowCount, size_t checkedRow,
                                   size_t visibleRows = kLanguageMenuVisibleRows);

// A rectangle in global pixels, y down (a picker, a monitor, the list).
struct MenuRect {
  int x = 0, y = 0, width = 0, height = 0;
  int bottom() const { return y + height; }
  bool operator==(const MenuRect&) const = default;
};

// Where the language list opens and how many rows it shows.
struct LanguageMenuPlace {
  MenuRect frame;
  size_t visibleRows = 0;
  bool upward = false;
  bool operator==(const LanguageMenuPlace&) const = default;
};

// The list of `rowCount` rows beside its picker, inside the monitor `area`:
// on the picker's own side (above it for a picker that opens upward, else
// below) with up to eight rows where they fit there, else on the other side
// where they fit, else on the side with more room with as many rows as that
// room holds (at least one; the list scrolls); moved left or right only as
// far as keeps it inside the area.
LanguageMenuPlace languageMenuPlacement(const MenuRect& picker, int menuWidth, size_t rowCount, int rowHeight,
                                        const MenuRect& area, bool opensUpward);

}  // namespace vex::ocr
