/*
 * Computes frames, sizes and offsets for the result panel, its divider, its scroll position and
 * its language menu. Each function works from its arguments and the constants alone and keeps no
 * state, so a caller passes the present value in and applies the one it gets back. The direction
 * of y differs: panelFrameBesideAnchor counts upward, while panelFrameClearOfControls and the menu
 * placement count downward, so rectangles must be converted between them. Limits are nested in a
 * fixed order, which decides what wins when space is too small for all of them.
 */
#include "ocr/panel/ocr_panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "capture/overlay/hud/hint_placement.h"

namespace vex::ocr {

// In a visible frame 1440 wide starting at 0, an anchor from 1000 to 1300 leaves no room on the
// right (1300 + 8 + 280 = 1588), so the panel goes to 1000 - 8 - 280 = 712.
PanelRect panelFrameBesideAnchor(const PanelRect& anchor, const PanelRect& visible) {
  const double W = visible.width, H = visible.height;
  PanelRect r;
  r.width = std::max(std::min(W, kPanelInitialWidth), kPanelMinimumWidth);
  r.height = std::max(std::min(H, anchor.height), kPanelMinimumHeight);
  if (anchor.maxX() + kPanelAnchorGap + r.width <= visible.x + W)
    r.x = anchor.maxX() + kPanelAnchorGap;
  else if (anchor.x - kPanelAnchorGap - r.width >= visible.x)
    r.x = anchor.x - kPanelAnchorGap - r.width;
  else
    r.x = visible.x;
  const double gap = visible.maxY() - anchor.maxY();
  // The offset is the panel's distance below the visible top. Capping it at H - r.height keeps the
  // bottom edge inside: with H 900, height 300 and a gap of 700 it becomes 600. The floor of 0
  // keeps the top edge inside when the anchor reaches higher or the minimum height exceeds H.
  const double offset = std::max(std::min(gap, H - r.height), 0.0);
  r.y = visible.maxY() - offset - r.height;
  return r;
}

namespace {

capture::HintBox boxOf(const PanelRect& r) { return {r.x, r.y, r.width, r.height}; }

// Keeps the first position of a repeated value, since the order of the list is the order of
// preference.
void addOnce(std::vector<double>& values, double v) {
  if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
}

}  // namespace

PanelRect panelFrameClearOfControls(const PanelRect& frame, const PanelRect& anchor,
                                    const std::vector<PanelRect>& controls, const PanelRect& visible,
                                    double minimumHeight) {
  // With the size capped to the visible frame, its left edge and its top are always valid
  // candidates, so neither the columns nor the rows come out empty.
  const double w = std::min(frame.width, visible.width);
  const double h = std::min(frame.height, visible.height);
  std::vector<capture::HintBox> keepClear;
  for (const PanelRect& c : controls) keepClear.push_back(boxOf(c));
  // A frame that covers no control is returned untouched, even where it reaches outside the
  // visible frame.
  if (std::none_of(keepClear.begin(), keepClear.end(),
                   [&](const capture::HintBox& k) { return k.intersects(boxOf(frame)); }))
    return frame;

  // Columns: its own, beside the anchor on either side, the monitor's edges.
  std::vector<double> columns;
  for (const double x : {frame.x, anchor.maxX() + kPanelAnchorGap, anchor.x - kPanelAnchorGap - w, visible.x,
                         visible.maxX() - w})
    if (x >= visible.x && x + w <= visible.maxX()) addOnce(columns, x);
  // Heights: its own, next to each control, the monitor's edges; nearest first.
  const auto rowsFor = [&](double height) {
    std::vector<double> rows;
    std::vector<double> wanted{frame.y, anchor.y};
    for (const PanelRect& c : controls) {
      wanted.push_back(c.maxY() + kPanelAnchorGap);
      wanted.push_back(c.y - kPanelAnchorGap - height);
    }
    wanted.push_back(visible.y);
    wanted.push_back(visible.maxY() - height);
    for (const double y : wanted)
      if (y >= visible.y && y + height <= visible.maxY()) addOnce(rows, y);
    // The stable sort leaves rows at equal distance from frame.y in the order in which they were
    // listed.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](double a, double b) { return std::abs(a - frame.y) < std::abs(b - frame.y); });
    return rows;
  };
  std::vector<capture::HintOrigin> places;
  // All rows of one column come before the next column, so a far row in the panel's own column is
  // preferred to a near row in another.
  for (const double x : columns)
    for (const double y : rowsFor(h)) places.push_back({x, y});
  std::vector<capture::HintBox> clearOfAnchor = keepClear;
  clearOfAnchor.push_back(boxOf(anchor));
  // The first pass also avoids the anchor; the second accepts covering it, but still no control.
  for (const auto* kept : {&clearOfAnchor, &keepClear})
    if (const auto origin = capture::firstFreePlace(places, w, h, *kept)) return {origin->x, origin->y, w, h};

  // No place of that height: the tallest free stretch of a column.
  std::optional<PanelRect> best;
  for (const double x : columns) {
    std::vector<std::pair<double, double>> taken;  // vertical spans of the controls across this column
    // Each span is widened by the gap above and below, so a shortened panel does not touch a
    // control.
    for (const PanelRect& c : controls)
      if (c.x < x + w && x < c.maxX()) taken.emplace_back(c.y - kPanelAnchorGap, c.maxY() + kPanelAnchorGap);
    std::sort(taken.begin(), taken.end());
    double top = visible.y;
    // Only a strictly taller stretch replaces the best one, so equal heights go to the earlier
    // column. With a visible height of 600 from 0, h 500 and a span from 242 to 308, the stretches
    // are 242 and 292 high, and the panel gets y 308 and height 292.
    const auto consider = [&](double from, double to) {
      const double room = std::min(to - from, h);
      if (room < minimumHeight || (best && room <= best->height)) return;
      best = PanelRect{x, std::clamp(frame.y, from, to - room), w, room};
    };
    for (const auto& [from, to] : taken) {
      if (from > top) consider(top, std::min(from, visible.maxY()));
      // Spans may overlap or contain one another; the maximum keeps a short one from moving the
      // sweep back into a longer one.
      top = std::max(top, to);
    }
    if (top < visible.maxY()) consider(top, visible.maxY());
  }
  return best ? *best : frame;
}

// A size larger than the visible frame is not reduced and overhangs equally on opposite sides.
PanelRect panelFrameCentred(double width, double height, const PanelRect& visible) {
  return {visible.x + (visible.width - width) / 2, visible.y + (visible.height - height) / 2, width, height};
}

void panelMaximumSize(const PanelRect& visible, double& width, double& height) {
  width = std::min(visible.width, kPanelMaximumWidth);
  height = visible.height;
}

double panelHeightForContent(const PanelContentNeeds& needs) {
  // The content margins: the title strip above, 8 below.
  double height = kPanelTitleHeight + 8;
  // Source text 120 and target text 30 give 40 + 148 + 7 + 76 = 271: the lower pane would need
  // only 58 and is raised to the end margin.
  if (needs.translationMode) {
    // Each pane keeps at least the divider's end margin.
    height += std::max(std::max(needs.sourceText, 0.0) + kPickerBarHeight, kDividerEndMargin) + kDividerThickness +
              std::max(kPickerBarHeight + std::max(needs.targetText, 0.0), kDividerEndMargin);
  } else {
    height += std::max(needs.sourceText, 0.0);
  }
  // Rounding up keeps a fractional text height from being cut off.
  return std::ceil(std::max(height, kPanelMinimumHeight));
}

// A panel already above the maximum keeps its height: 380 with 400 needed and a maximum of 350
// stays 380.
double grownPanelHeight(double current, double needed, double maximum) {
  if (needed <= current) return current;
  return std::max(current, std::min(needed, maximum));
}

double dividerPositionForNeeds(double splitHeight, double current, double upperNeed, double lowerNeed) {
  const double available = splitHeight - kDividerThickness;
  upperNeed = std::max(upperNeed, kDividerEndMargin);
  lowerNeed = std::max(lowerNeed, kDividerEndMargin);
  if (upperNeed + lowerNeed <= available) {
    // Both fit: the lower pane gets what it needs, at least as much as it has.
    const double lower = std::max(lowerNeed, available - current);
    const double position = available - lower;
    if (position >= upperNeed) return clampDividerPosition(position, splitHeight);
    // The upper pane is too small at that position, so the divider moves down to its need. The
    // lower pane still has enough, because both needs fit together.
    return clampDividerPosition(upperNeed, splitHeight);
  }
  return clampDividerPosition(current, splitHeight);
}

// The outer maximum wins in a split lower than 152, where both margins cannot hold: the result is
// then 76. std::clamp would be undefined with its bounds crossed like that.
double clampDividerPosition(double position, double splitHeight) {
  return std::max(kDividerEndMargin, std::min(position, splitHeight - kDividerEndMargin));
}

TextRange clampTextRange(TextRange old, size_t newLength) {
  TextRange r;
  // The location is limited first so that the unsigned subtraction below cannot wrap. Location 8
  // and length 5 in a text of 10 become 8 and 2.
  r.location = std::min(old.location, newLength);
  r.length = std::min(old.length, newLength - r.location);
  return r;
}

double clampScrollOffset(double offset, double contentHeight, double viewportHeight) {
  if (contentHeight <= viewportHeight) return 0;
  return std::max(0.0, std::min(offset, contentHeight - viewportHeight));
}

size_t languageMenuFirstVisibleRow(size_t rowCount, size_t checkedRow, size_t visibleRows) {
  if (visibleRows == 0 || rowCount <= visibleRows) return 0;
  // Signed arithmetic is needed because the difference may fall below zero. With 20 rows and 8
  // visible, checked row 10 gives 6, row 18 stops at 12, and row 2 gives -2, which becomes 0.
  const long first = std::min<long>(static_cast<long>(checkedRow) - static_cast<long>(visibleRows / 2),
                                    static_cast<long>(rowCount - visibleRows));
  return static_cast<size_t>(std::max<long>(first, 0));
}

LanguageMenuPlace languageMenuPlacement(const MenuRect& picker, int menuWidth, size_t rowCount, int rowHeight,
                                        const MenuRect& area, bool opensUpward) {
  const size_t wanted = std::min(rowCount, kLanguageMenuVisibleRows);
  const int rows = static_cast<int>(wanted);
  const int above = std::max(0, picker.y - area.y);
  const int below = std::max(0, area.bottom() - picker.bottom());
  const int need = rows * rowHeight;
  bool upward = opensUpward;
  // The side changes only if the other one holds the full list. If neither does, the roomier side
  // wins, and below is taken on a tie.
  if ((upward ? above : below) < need && (upward ? below : above) >= need) upward = !upward;
  else if ((upward ? above : below) < need) upward = above > below;
  const int room = upward ? above : below;
  // Whole rows only: a room of 150 with rows of 24 shows 6. The upper bound is at least 1 because
  // std::clamp needs ordered bounds even for an empty list, and the rowHeight test avoids a
  // division by zero.
  const size_t shown = rowHeight > 0 ? std::clamp<size_t>(static_cast<size_t>(room / rowHeight), 1, std::max<size_t>(wanted, 1))
                                     : wanted;
  const int height = static_cast<int>(shown) * rowHeight;
  // The left edge wins when the menu is wider than the area.
  const int x = std::max(area.x, std::min(picker.x, area.x + area.width - menuWidth));
  const int y = upward ? picker.y - height : picker.bottom();
  return {{x, y, menuWidth, height}, shown, upward};
}

}  // namespace vex::ocr
