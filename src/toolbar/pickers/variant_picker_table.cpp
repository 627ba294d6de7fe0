/*
 * Turns the cells of a toolbar action's variant strip into values, commands, tips and icons, and
 * computes where the cells lie, with functions that keep no state of their own. A cell index first
 * goes through variantValueForAction; index and value together then go to variantCommand,
 * variantIconForCell and variantCellMarked, while variantTipText starts from the finished command.
 * Painting and hit testing share one layout, because both get their rectangles from
 * variantCellRect.
 */
#include "toolbar/pickers/variant_picker_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "capture/output/device_shell.h"

namespace vex::toolbar {

namespace {

// Display order: the position is the cell index and the entry is the value that gets sent and
// marked, so cell 1 stands for badge value 4. The lengths here and in kShellOrder have to match
// the 9 and 18 of variantCountForAction, whose result is the only bounds check before these arrays
// are read.
constexpr std::array<int64_t, 9> kBadgeOrder = {0, 4, 1, 5, 2, 6, 3, 7, 8};
constexpr std::array<int64_t, 18> kShellOrder = {0, 13, 14, 15, 16, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 17};
constexpr std::array<const char*, 6> kMosaicPatternNames = {"像素马赛克", "三角笔触", "方块笔触",
                                                            "五边笔触",   "矩形笔触", "圆形笔触"};

using A = ToolbarActionId;

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A device frame's tip, from its identifier ("shell-iphone-silver").
std::string shellTip(std::string_view id) {
  if (id == "shell-none") return "无壳";
  // Tested in this order, the first match wins.
  if (contains(id, "iphone")) return "iPhone 壳";
  if (contains(id, "android-phone")) return "安卓手机壳";
  if (contains(id, "notch-phone")) return "刘海手机壳";
  if (contains(id, "ipad")) return "iPad 壳";
  if (contains(id, "android-tablet")) return "安卓平板壳";
  if (contains(id, "notch-tablet")) return "刘海平板壳";
  if (contains(id, "shell-mac")) return "Mac 窗口壳";
  if (contains(id, "shell-windows")) return "Windows 窗口壳";
  if (id == "shell-rounded-card") return "圆角卡片";
  return {};
}

std::string oneOf(int64_t v, std::initializer_list<const char*> tips) {
  return v >= 0 && v < int64_t(tips.size()) ? std::string(tips.begin()[v]) : std::string();
}

}  // namespace

int64_t variantCountForAction(ToolbarActionId a, int64_t watermarkCount) {
  switch (a) {
    case A::Badge: return 9;
    case A::Arrow: return 12;
    case A::Line: return 5;
    case A::Frame: return 6;
    case A::Mosaic: return 9;
    case A::Eraser: return 3;
    // A single preset leaves nothing to choose, so it gets no cells.
    case A::Watermark: return watermarkCount >= 2 ? watermarkCount : 0;
    case A::Shell: return 18;
    default: return 0;
  }
}

int64_t variantValueForAction(ToolbarActionId a, int64_t index, int64_t watermarkCount) {
  if (index < 0 || index >= variantCountForAction(a, watermarkCount)) return -1;
  if (a == A::Badge) return kBadgeOrder[size_t(index)];
  if (a == A::Shell) return kShellOrder[size_t(index)];
  return index;
}

// Some actions send the cell index and others the value, which differ for Badge and Shell. Arrow,
// Eraser and Watermark take i without an upper limit, so the caller checks it against the count
// first, as commandForItemIndex in the view does.
std::optional<ToolbarCommand> variantCommand(ToolbarActionId a, int64_t i, int64_t v) {
  if (i < 0) return std::nullopt;
  switch (a) {
    case A::Badge: return v >= 0 ? std::optional(ToolbarCommand{A::BadgeShape, v}) : std::nullopt;
    case A::Arrow: return ToolbarCommand{A::ArrowStyle, i};
    case A::Line: return v >= 0 ? std::optional(ToolbarCommand{A::LineStyle, v}) : std::nullopt;
    // Six cells serve three commands with two choices each: value 3 becomes EllipseStyle 1, value
    // 4 becomes SpotlightShape 0.
    case A::Frame:
      if (v == 0 || v == 1) return ToolbarCommand{A::FrameStyle, v};
      if (v == 2 || v == 3) return ToolbarCommand{A::EllipseStyle, v - 2};
      if (v == 4 || v == 5) return ToolbarCommand{A::SpotlightShape, v - 4};
      return std::nullopt;
    case A::Mosaic:
      if (i == 0 || i == 1) return ToolbarCommand{A::MosaicMode, i};
      if (i >= 3) return ToolbarCommand{A::MosaicPattern, i - 3};
      return std::nullopt;  // the separator between modes and patterns
    case A::Eraser: return ToolbarCommand{A::EraserMode, i};
    case A::Watermark: return ToolbarCommand{A::WatermarkPreset, i};
    case A::Shell:
      if (capture::shellStyleIdentifier(v).empty()) return std::nullopt;
      return ToolbarCommand{A::ShellStyle, v};
    default: return std::nullopt;
  }
}

std::string variantTipText(const ToolbarCommand& c) {
  const int64_t v = c.value;
  switch (c.action) {
    case A::MosaicMode: return oneOf(v, {"马赛克涂抹", "马赛克框选"});
    case A::MosaicPattern:
      return v >= 0 && v < int64_t(kMosaicPatternNames.size()) ? kMosaicPatternNames[size_t(v)] : "马赛克笔触";
    case A::EraserMode: return oneOf(v, {"普通橡皮", "智能擦除涂抹", "智能擦除框选"});
    case A::FrameStyle: return oneOf(v, {"实线矩形", "虚线矩形"});
    case A::EllipseStyle: return oneOf(v, {"实线椭圆", "虚线椭圆"});
    case A::SpotlightShape: return oneOf(v, {"矩形聚光", "椭圆聚光"});
    case A::ArrowStyle:
    case A::LineStyle:
    case A::BadgeShape:
    case A::WatermarkPreset: return std::string(toolbarActionRow(c.action).label);
    case A::ShellStyle: return shellTip(capture::shellStyleIdentifier(v));
    default: return {};
  }
}

VariantIcon variantIconForCell(ToolbarActionId a, int64_t i, int64_t v) {
  if (a == A::Frame) {
    if (v == 2 || v == 3) return {"ellipse", v % 2};
    if (v == 4) return {"spotlight-rect", 0};
    if (v == 5) return {"spotlight", 0};
    return {"frame", v >= 0 ? v % 2 : 0};
  }
  // Cells 0 and 1 give 200 and 201, the pattern cells 3 to 8 give 100 to 105.
  if (a == A::Mosaic) return {"mosaic", i < 2 ? 200 + i : 97 + i};
  return {std::string(toolbarActionRow(a).icon), v};
}

bool variantCellMarked(ToolbarActionId a, int64_t i, int64_t v, int64_t selected, int64_t mosaicMode,
                       int64_t mosaicPattern) {
  // Two cells can be marked at once: mode 1 with pattern 2 marks cells 1 and 5. The + 3 skips both
  // modes and the separator and has to mirror the i - 3 in variantCommand.
  if (a == A::Mosaic) return i == mosaicMode || i == mosaicPattern + 3;
  return v == selected;
}

VariantStripGeometry variantStripGeometry(int64_t count) {
  VariantStripGeometry g;
  g.count = std::max<int64_t>(count, 0);
  // Rounds up: 28 cells need (28 + 8) / 9 = 4 rows. Three of them show, so the strip scrolls by at
  // most 1 row and is 24 * 3 + 10 = 82 high.
  g.rows = (g.count + kVariantColumns - 1) / kVariantColumns;
  g.visibleRows = std::min<int64_t>(g.rows, kVariantVisibleRowsMax);
  g.largestScrollRow = std::max<int64_t>(g.rows - kVariantVisibleRowsMax, 0);
  g.height = 24.0 * double(g.visibleRows) + 10;
  return g;
}

QRectF variantCellRect(int64_t i, int64_t count, int64_t scrollRow) {
  const VariantStripGeometry g = variantStripGeometry(count);
  if (i < 0 || i >= g.count) return {};
  // Clamping keeps a scroll row left over from a longer strip from pushing the cells out of sight.
  // At scroll row 0, cell 10 lies at x 27, y 32.
  const int64_t s = std::clamp<int64_t>(scrollRow, 0, g.largestScrollRow);
  const int64_t visibleRow = i / kVariantColumns - s;
  if (visibleRow < 0 || visibleRow >= g.visibleRows) return {};
  return {3.0 + 24.0 * double(i % kVariantColumns), 8.0 + 24.0 * double(visibleRow), 18, 18};
}

int64_t variantItemAtPoint(int64_t count, int64_t scrollRow, double px, double py) {
  const VariantStripGeometry g = variantStripGeometry(count);
  if (g.count < 1) return -1;
  const double x = std::trunc(px), y = std::trunc(py);
  if (x < 0 || y < 0 || x >= kVariantStripWidth || y >= g.height) return -1;
  for (int64_t i = 0; i < g.count; ++i) {
    const QRectF cell = variantCellRect(i, g.count, scrollRow);
    if (cell.isEmpty()) continue;
    // Right and bottom edges are exclusive: x 20.9 truncates to 20 and can hit the first cell, x
    // 21 is already in the gap.
    if (x >= cell.left() && x < cell.right() && y >= cell.top() && y < cell.bottom()) return i;
  }
  return -1;
}

int64_t variantScrollRowAfterWheel(int64_t count, int64_t scrollRow, double delta) {
  const VariantStripGeometry g = variantStripGeometry(count);
  // Up to 27 cells fill at most the three visible rows, so there is nothing to scroll.
  if (g.count < 28) return scrollRow;
  const int64_t next = delta > 0 ? scrollRow - 1 : scrollRow + 1;
  return std::clamp<int64_t>(next, 0, g.largestScrollRow);
}

}  // namespace vex::toolbar
