#include "ocr/panel/ocr_panel_geometry.h"

#include <algorithm>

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

size_t languageMenuFirstVisibleRow(size_t rowCount, size_t checkedRow) {
  if (rowCount <= kLanguageMenuVisibleRows) return 0;
  long first = std::min<long>(static_cast<long>(checkedRow) - 4, static_cast<long>(rowCount - kLanguageMenuVisibleRows));
  return static_cast<size_t>(std::max<long>(first, 0));
}

}  // namespace vex::ocr
