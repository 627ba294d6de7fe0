/*
 * Computes the palette's colours, geometry, hit ids and click results as plain functions that draw
 * nothing and keep no state between calls. A point goes through paletteItemAtPoint to an item id,
 * and paletteClickOutcome turns that id, together with the current mode, into an effect, a value
 * and an action. The rectangle functions say where the same items are drawn, so their numbers and
 * those of the hit test must change together. paletteScreenFrame works apart from these and picks
 * the panel's frame, with y growing upwards instead of downwards.
 */
#include "toolbar/pickers/color_palette_layout.h"

#include <vector>

#include <algorithm>
#include <cmath>

namespace vex::toolbar {

namespace {

// Stored as the bytes red, green, blue, alpha; read as a little-endian word
// that is 0xAABBGGRR, so red and blue swap to give ARGB.
constexpr std::array<std::array<uint8_t, 4>, 7> kQuickColorBytes = {{
    {0xFF, 0x2E, 0x1F, 0xFF},
    {0xFF, 0x85, 0x1B, 0xFF},
    {0xFF, 0xCC, 0x00, 0xFF},
    {0x34, 0xC7, 0x59, 0xFF},
    {0x1E, 0x7A, 0xFF, 0xFF},
    {0x58, 0x56, 0xD6, 0xFF},
    {0xAF, 0x52, 0xDE, 0xFF},
}};

// Built with shifts, so the result does not depend on the machine's byte order: FF 2E 1F FF gives
// 0xFF1F2EFF.
constexpr uint32_t wordFromBytes(const std::array<uint8_t, 4>& b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Alpha and green stay in place while the other two bytes trade places: 0xFF1F2EFF becomes
// 0xFFFF2E1F.
constexpr uint32_t argbFromAbgrWord(uint32_t w) {
  return (w & 0xFF00FF00u) | ((w & 0xFFu) << 16) | ((w >> 16) & 0xFFu);
}

std::array<uint32_t, 7> quickColors() {
  std::array<uint32_t, 7> colors{};
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = argbFromAbgrWord(wordFromBytes(kQuickColorBytes[i]));
  return colors;
}

constexpr double kQuickTop = 5, kQuickBottom = 29;
// The row is 216 wide, which is both nine quick cells of 24 and twelve grid columns of 18.
constexpr double kRowLeft = 6, kRowRight = 222;
constexpr double kTextTop = 39, kTextBottom = 67;
constexpr double kSwatchTop = 9, kSwatchBottom = 25;
// Measured upwards from the colour section's bottom edge; the 72 between them are four grid rows
// of 18.
constexpr double kGridZoneLow = 5, kGridZoneHigh = 77;

}  // namespace

// quickColors is not constexpr, so static initialisers in other source files must not count on
// this table being filled.
const std::array<uint32_t, 7> kPaletteQuickColors = quickColors();
// The same values as paletteGridColor at level 0 for columns 0, 1, 3, 4, 6, 7, 9 and 10.
const std::array<uint32_t, 8> kColorWheelDotColors = {0xFFFF2323, 0xFFFF9223, 0xFF91FF23, 0xFF23FF23,
                                                      0xFF23FFFF, 0xFF2391FF, 0xFF9223FF, 0xFFFF23FF};

uint32_t paletteQuickColor(int cell) { return cell >= 1 && cell <= 7 ? kPaletteQuickColors[size_t(cell - 1)] : 0; }

uint32_t paletteGridColor(int column, int level) {
  // Levels 0 to 2 get darker at one saturation; level 3 keeps the value of level 2 but is paler.
  static constexpr int kValue[4] = {255, 220, 180, 180};
  static constexpr int kSaturation[4] = {220, 220, 220, 120};
  if (column < 0 || column > 11 || level < 0 || level > 3) return 0;
  const int v = kValue[level], s = kSaturation[level];
  // Integer divisions truncate, and the palette marks the current colour by exact equality, so
  // reordering these terms could shift a shade and lose the mark on a stored colour. Level 0 gives
  // low 35, rising 146 and falling 145.
  const int low = (255 - s) * v / 255;
  const int rising = (255 - 127 * s / 255) * v / 255;
  const int falling = (255 - 128 * s / 255) * v / 255;
  // Hue 30 * column: even columns sit on a primary or secondary colour, odd
  // ones half-way, with the middle component rising (1, 5, 9) or falling (3, 7, 11).
  int r = 0, g = 0, b = 0;
  switch (column) {
    case 0: r = v, g = low, b = low; break;
    case 1: r = v, g = rising, b = low; break;
    case 2: r = v, g = v, b = low; break;
    case 3: r = falling, g = v, b = low; break;
    case 4: r = low, g = v, b = low; break;
    case 5: r = low, g = v, b = rising; break;
    case 6: r = low, g = v, b = v; break;
    case 7: r = low, g = falling, b = v; break;
    case 8: r = low, g = low, b = v; break;
    case 9: r = rising, g = low, b = v; break;
    case 10: r = v, g = low, b = v; break;
    default: r = v, g = low, b = falling; break;
  }
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Bits outside 0..8 fall through to paletteQuickColor, which answers 0.
uint32_t mosaicMaskColor(int bit) {
  if (bit == 0) return 0xFF000000u;
  if (bit == 8) return 0xFFFFFFFFu;
  return paletteQuickColor(bit);
}

int paletteItemAtPoint(const PaletteHitState& st, double x, double y) {
  if (!st.hasToolbar || !st.showsColorSection) return kPaletteNothing;
  if (st.whiteboardMode) {
    if (y >= kSwatchTop && y < kSwatchBottom) {
      if (x >= 10 && x < 26) return kPaletteWhiteboardBlack;
      if (x >= 34 && x < 50) return kPaletteWhiteboardWhite;
    }
    return kPaletteNothing;
  }
  // Whole 24-wide cells count, gaps between swatches included, and the cell number is itself the
  // item id: x = 60 gives 54 / 24, cell 2.
  if (y >= kQuickTop && y < kQuickBottom && x >= kRowLeft && x < kRowRight)
    return int(std::floor((x - kRowLeft) / 24));
  if (st.showsTextStyleRow && y >= kTextTop && y < kTextBottom) {
    if (x >= 6 && x < 34) return kPaletteBold;
    if (x >= 38 && x < 66) return kPaletteItalic;
    if (x >= 72 && x < 222) return kPaletteFontField;
  }
  // The grid is found from the section's bottom edge, so it keeps its place there when a text row
  // makes the section taller.
  if (st.expanded && x >= kRowLeft && x < kRowRight) {
    const double aboveSectionBottom = st.colorSectionHeight - y;
    if (aboveSectionBottom >= kGridZoneLow && aboveSectionBottom < kGridZoneHigh) {
      const double dx = x - kRowLeft, dy = aboveSectionBottom - kGridZoneLow;
      // Each 18-point step is a 16-point cell and a 2-point gap; the gap hits nothing.
      if (std::fmod(dx, 18) < 16 && std::fmod(dy, 18) < 16) {
        const int column = int(dx / 18), rowFromBottom = int(dy / 18);
        // Rows count up from the bottom while levels count down from the top, so row 0 is level 3
        // and starts at 10 + 36 = 46. With a section 116 high, y = 45 gives dy = 66, row 3, and so
        // ids from 10.
        return 46 + column - 12 * rowFromBottom;
      }
      return kPaletteNothing;
    }
  }
  return kPaletteNothing;
}

// The 16-point swatch is centred in its 24-point cell, with 4 points free on each side. Cells 0
// and 8 are valid too, for the mosaic row.
QRectF paletteQuickSwatchRect(int cell) { return {10.0 + 24 * cell, kSwatchTop, 16, 16}; }

QRectF paletteGridCellRect(int column, int level, double colorSectionHeight) {
  // Inverse of the row arithmetic in paletteItemAtPoint: in a section 116 high, level 3 spans y 95
  // to 111 and level 0 spans 41 to 57.
  const double bottomAbove = 5 + 18 * (3 - level);
  return {6.0 + 18 * column, colorSectionHeight - bottomAbove - 16, 16, 16};
}

QRectF paletteWhiteboardSwatchRect(int id) {
  return {id == kPaletteWhiteboardWhite ? 34.0 : 10.0, kSwatchTop, 16, 16};
}

// Any id other than italic or the font field gets the bold button's place.
QRectF paletteTextButtonRect(int id) {
  if (id == kPaletteItalic) return {38, kTextTop, 28, 28};
  if (id == kPaletteFontField) return {72, kTextTop, 150, 28};
  return {6, kTextTop, 28, 28};
}

PaletteClickOutcome paletteClickOutcome(int id, bool whiteboardMode, bool mosaicMaskMode, uint32_t mask) {
  using A = annotation::ToolbarActionId;
  if (whiteboardMode) {
    if (id == kPaletteWhiteboardBlack)
      return {PaletteEffect::SetWhiteboardBackground, 0xFF000000u, A::WhiteboardBackgroundColorChanged};
    if (id == kPaletteWhiteboardWhite)
      return {PaletteEffect::SetWhiteboardBackground, 0xFFFFFFFFu, A::WhiteboardBackgroundColorChanged};
    return {};
  }
  // Tested before the ordinary ids because 0 and 8 mean black and white here, not the expand
  // toggle and the eyedropper. The range check also keeps the shift count valid.
  if (mosaicMaskMode && id >= 0 && id <= 8) {
    const uint32_t bit = 1u << id;
    // The last chosen colour cannot be switched off.
    if (mask == bit) return {};
    // Flips one colour and keeps the others: mask 5 with id 2 becomes 1, after which id 0 changes
    // nothing.
    return {PaletteEffect::SetMosaicColorMask, mask ^ bit, A::MosaicColorsChanged};
  }
  if (id == kPaletteExpandToggle) return {PaletteEffect::ToggleExpanded, 0, A::None};
  if (id >= 1 && id <= 7) return {PaletteEffect::SetAnnotationColor, paletteQuickColor(id), A::AnnotationColorChanged};
  if (id == kPaletteEyedropper) return {PaletteEffect::StartEyedropper, 0, A::AnnotationColorEyedropper};
  if (id == kPaletteBold) return {PaletteEffect::ToggleBold, 0, A::TextStyleChanged};
  if (id == kPaletteItalic) return {PaletteEffect::ToggleItalic, 0, A::TextStyleChanged};
  if (id == kPaletteFontField) return {PaletteEffect::ToggleFontPicker, 0, A::None};
  if (id >= kPaletteGridFirst && id <= kPaletteGridLast) {
    const int n = id - kPaletteGridFirst;
    return {PaletteEffect::SetAnnotationColor, paletteGridColor(n % 12, n / 12), A::AnnotationColorChanged};
  }
  return {};
}

double variantStripHeightForCount(int64_t n, bool requested) {
  if (!requested || n < 1) return 0;
  // Rounds up to rows of nine and stops at three: 10 variants take 2 rows, a height of 58.
  const int64_t rows = std::min<int64_t>((n + 8) / 9, 3);
  return 24.0 * double(rows) + 10;
}

double clampWithWinner(double v, double lo, double hi, bool lowWins) {
  // The bound applied last wins when lo exceeds hi: with lo 10 and hi 4 the result is 10 here and
  // 4 below.
  if (lowWins) return std::max(std::min(v, hi), lo);
  return std::min(std::max(v, lo), hi);
}

double panelYBesideToolbar(double tbBottom, double tbTop, double h, double gap, double visBottom, double visTop) {
  const double below = tbBottom - h - gap, above = tbTop + gap;
  if (below >= visBottom) return below;
  if (above + h <= visTop) return above;
  // Neither side fits, so the space under and over the toolbar is compared; a tie goes below.
  const double y = tbBottom - visBottom >= visTop - tbTop ? below : above;
  return clampWithWinner(y, visBottom, visTop - h, false);
}

QRectF paletteScreenFrame(const PalettePlacementInput& in) {
  const double w = in.panelSize.width(), h = in.panelSize.height();
  const QRectF& tb = in.toolbarFrame;
  const QRectF& vis = in.visibleFrame;
  // With y up, a QRectF's y() is the lower edge and its bottom() the upper one, here and in the
  // selection tests below.
  const double visLeft = vis.x(), visRight = vis.x() + vis.width();
  const double visBottom = vis.y(), visTop = vis.y() + vis.height();
  const double tbBottom = tb.y(), tbTop = tb.y() + tb.height();
  double x = 0, y = 0;
  if (!in.vertical) {
    // A panel wider than the visible frame keeps its right edge inside and overhangs on the left,
    // since the high bound wins.
    x = clampWithWinner(in.activeButtonLeft, visLeft, visRight - w, false);
    y = panelYBesideToolbar(tbBottom, tbTop, h, kPaletteGap, visBottom, visTop);
  } else {
    const double itemHeight = in.toolbarItemCount > 0 ? tb.height() / in.toolbarItemCount : tb.height();
    x = tb.x() + tb.width() + kPaletteGap;
    if (x + w > visRight) x = tb.x() - w - kPaletteGap;
    x = clampWithWinner(x, visLeft, visRight - w, false);
    // Centres the panel on the active button, counted from the top: top 500, buttons 40 high,
    // index 1 and h = 100 give 440 - 50 = 390.
    y = tbTop - (in.activeToolIndex + 0.5) * itemHeight - h / 2;
    y = clampWithWinner(y, visBottom, visTop - h, false);
  }
  const QRectF designed(x, y, w, h);
  const QRectF& sel = in.selectionFrame;
  if (sel.isEmpty() || !designed.intersects(sel)) return designed;
  // Over the selection: the first place off it and off the toolbar that lies
  // whole in the visible frame, nearest the toolbar first (beside its other side, then beside the
  // selection at the toolbar's height), then above or below the selection.
  const auto inside = [&](const QRectF& r) {
    // Half a point of slack on each edge.
    return r.x() >= visLeft - 0.5 && r.right() <= visRight + 0.5 && r.y() >= visBottom - 0.5 &&
           r.bottom() <= visTop + 0.5;
  };
  std::vector<QPointF> candidates;
  if (!in.vertical) {
    // The unclamped places below and above come first; inside() drops those off the screen, and
    // the clamped y is the last resort.
    for (const double cy : {tbBottom - h - kPaletteGap, tbTop + kPaletteGap, y})
      for (const double cx : {x, sel.right() + kPaletteGap, sel.x() - w - kPaletteGap}) candidates.push_back({cx, cy});
  } else {
    for (const double cx : {tb.x() + tb.width() + kPaletteGap, tb.x() - w - kPaletteGap}) candidates.push_back({cx, y});
  }
  for (const double cx : {x, clampWithWinner(sel.x(), visLeft, visRight - w, false)})
    for (const double cy : {sel.y() - h - kPaletteGap, sel.bottom() + kPaletteGap}) candidates.push_back({cx, cy});
  for (const QPointF& c : candidates) {
    const QRectF r(c.x(), c.y(), w, h);
    if (inside(r) && !r.intersects(sel) && !r.intersects(tb)) return r;
  }
  // No candidate is free, so the panel stays beside the toolbar although it covers part of the
  // selection.
  return designed;
}

}  // namespace vex::toolbar
