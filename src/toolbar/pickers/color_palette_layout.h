#pragma once
// The colour palette's tables, hit test, click outcomes and placement: the
// quick colours, the 48-colour grid computed from its hue/level formula, the
// mosaic mask colours, the item ids under a point and where the panel goes
// beside the toolbar.
//
// Palette points: x to the right from the view's left edge, y measured down
// from the view's top edge (the palette's own picture of its rows). Placement
// works in global screen points (y up), as the toolbar does.

#include <QRectF>

#include <array>
#include <cstdint>

#include "annotation/model/toolbar_action.h"

namespace vex::toolbar {

// Item ids answered by paletteItemAtPoint.
inline constexpr int kPaletteNothing = -1;
inline constexpr int kPaletteExpandToggle = 0;
inline constexpr int kPaletteEyedropper = 8;
inline constexpr int kPaletteGridFirst = 10;  // 10 + column + 12 * level, up to 57
inline constexpr int kPaletteGridLast = 57;
inline constexpr int kPaletteBold = 100;
inline constexpr int kPaletteItalic = 101;
inline constexpr int kPaletteFontField = 102;
inline constexpr int kPaletteWhiteboardBlack = 200;
inline constexpr int kPaletteWhiteboardWhite = 201;

inline constexpr double kPaletteWidth = 228;
inline constexpr double kPaletteWhiteboardWidth = 60;
inline constexpr double kPaletteCollapsedHeight = 34;
inline constexpr double kPaletteExpandedHeight = 116;
inline constexpr double kPaletteTextRowHeight = 38;
inline constexpr double kPaletteGap = 6;

// The seven quick colours as ARGB (item 1 is the default annotation colour).
extern const std::array<uint32_t, 7> kPaletteQuickColors;
// The expand toggle's eight dots, counter-clockwise from the right.
extern const std::array<uint32_t, 8> kColorWheelDotColors;

// Quick colour of cell 1..7; 0 outside.
uint32_t paletteQuickColor(int cell);
// The grid colour of column 0..11 and level 0..3 (ARGB, opaque); 0 outside.
uint32_t paletteGridColor(int column, int level);
// Mosaic colour-mask bit 0..8: black, the seven quick colours, white.
uint32_t mosaicMaskColor(int bit);

// The palette's state a hit test depends on.
struct PaletteHitState {
  bool hasToolbar = true;
  bool showsColorSection = true;
  bool whiteboardMode = false;
  bool showsTextStyleRow = false;
  bool expanded = false;
  double colorSectionHeight = kPaletteCollapsedHeight;
};
int paletteItemAtPoint(const PaletteHitState& state, double x, double yBelowTop);

// Rectangles of the drawn parts (x right, y down from the view's top).
QRectF paletteQuickSwatchRect(int cell);
QRectF paletteGridCellRect(int column, int level, double colorSectionHeight);
QRectF paletteWhiteboardSwatchRect(int id);
QRectF paletteTextButtonRect(int id);  // kPaletteBold, kPaletteItalic or kPaletteFontField

// What a released click does.
enum class PaletteEffect {
  None,
  ToggleExpanded,
  SetAnnotationColor,
  StartEyedropper,
  ToggleBold,
  ToggleItalic,
  ToggleFontPicker,
  SetMosaicColorMask,
  SetWhiteboardBackground,
};
struct PaletteClickOutcome {
  PaletteEffect effect = PaletteEffect::None;
  uint32_t value = 0;       // the colour or mask to store
  annotation::ToolbarActionId action = annotation::ToolbarActionId::None;  // sent afterwards, if any
};
PaletteClickOutcome paletteClickOutcome(int id, bool whiteboardMode, bool mosaicMaskMode, uint32_t mosaicColorMask);

// Height of the variant strip under the colour section for n variants (0 when hidden).
double variantStripHeightForCount(int64_t variantCount, bool requested);

// Where the panel goes (screen points, y up; QRectF's y is the bottom edge).
struct PalettePlacementInput {
  QRectF toolbarFrame;
  QRectF visibleFrame;
  bool vertical = false;
  double activeButtonLeft = 0;
  int activeToolIndex = 0;
  int toolbarItemCount = 0;
  QSizeF panelSize;
  // The capture's selection (empty: none): the panel keeps off it where the
  // visible frame has room elsewhere beside the toolbar or the selection, so
  // that a drag in the selection reaches the selection.
  QRectF selectionFrame;
};
QRectF paletteScreenFrame(const PalettePlacementInput& in);

// A panel of height h under a toolbar spanning tbBottom..tbTop (y up) with a
// gap between them; above it where there is no room below; where neither
// side holds it, on the side with more room, kept inside the visible span
// (it then lies partly over the toolbar rather than off the monitor).
double panelYBesideToolbar(double tbBottom, double tbTop, double h, double gap, double visBottom, double visTop);

// Sticker picker and font picker share this clamp: v limited to [lo, hi],
// where the bound named by `lowWins` wins when the two conflict.
double clampWithWinner(double v, double lo, double hi, bool lowWins);

}  // namespace vex::toolbar
