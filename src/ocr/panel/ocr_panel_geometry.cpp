#include "ocr/panel/ocr_panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace vex::ocr {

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
  const double offset = std::max(std::min(gap, H - r.height), 0.0);
  r.y = visible.maxY() - offset - r.height;
  return r;
}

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
  if (needs.translationMode) {
    // Each pane keeps at least the divider's end margin.
    height += std::max(std::max(needs.sourceText, 0.0) + kPickerBarHeight, kDividerEndMargin) + kDividerThickness +
              std::max(kPickerBarHeight + std::max(needs.targetText, 0.0), kDividerEndMargin);
  } else {
    height += std::max(needs.sourceText, 0.0);
  }
  return std::ceil(std::max(height, kPanelMinimumHeight));
}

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
    return clampDividerPosition(upperNeed, splitHeight);
  }
  return clampDividerPosition(current, splitHeight);
}

double clampDividerPosition(double position, double splitHeight) {
  return std::max(kDividerEndMargin, std::min(position, splitHeight - kDividerEndMargin));
}

TextRange clampTextRange(TextRange old, size_t newLength) {
  TextRange r;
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
  if ((upward ? above : below) < need && (upward ? below : above) >= need) upward = !upward;
  else if ((upward ? above : below) < need) upward = above > below;
  const int room = upward ? above : below;
  const size_t shown = rowHeight > 0 ? std::clamp<size_t>(static_cast<size_t>(room / rowHeight), 1, std::max<size_t>(wanted, 1))
                                     : wanted;
  const int height = static_cast<int>(shown) * rowHeight;
  const int x = std::max(area.x, std::min(picker.x, area.x + area.width - menuWidth));
  const int y = upward ? picker.y - height : picker.bottom();
  return {{x, y, menuWidth, height}, shown, upward};
}

}  // namespace vex::ocr
