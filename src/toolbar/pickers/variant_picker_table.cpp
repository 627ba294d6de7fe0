#include "toolbar/pickers/variant_picker_table.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "capture/output/device_shell.h"

namespace vex::toolbar {

namespace {

constexpr std::array<int64_t, 9> kBadgeOrder = {0, 4, 1, 5, 2, 6, 3, 7, 8};
constexpr std::array<int64_t, 18> kShellOrder = {0, 13, 14, 15, 16, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 17};
constexpr std::array<const char*, 6> kMosaicPatternNames = {"像素马赛克", "三角笔触", "方块笔触",
                                                            "五边笔触",   "矩形笔触", "圆形笔触"};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string numbered(const char* prefix, int64_t n) { return std::string(prefix) + std::to_string(n); }

}  // namespace

int64_t variantCountForAction(std::string_view a, int64_t watermarkCount) {
  if (a == "badge") return 9;
  if (a == "arrow") return 12;
  if (a == "line") return 5;
  if (a == "frame") return 6;
  if (a == "mosaic") return 9;
  if (a == "eraser") return 3;
  if (a == "watermark") return watermarkCount >= 2 ? watermarkCount : 0;
  if (a == "shell") return 18;
  return 0;
}

int64_t variantValueForAction(std::string_view a, int64_t index, int64_t watermarkCount) {
  if (index < 0 || index >= variantCountForAction(a, watermarkCount)) return -1;
  if (a == "badge") return kBadgeOrder[size_t(index)];
  if (a == "shell") return kShellOrder[size_t(index)];
  return index;
}

std::string variantIdentifier(std::string_view a, int64_t i, int64_t v) {
  if (i < 0) return {};
  if (a == "badge") return v >= 0 ? numbered("badge-shape-", v) : std::string();
  if (a == "arrow") return numbered("arrow-style-", i);
  if (a == "line") return v >= 0 ? numbered("line-style-", v) : std::string();
  if (a == "frame") {
    if (v == 0 || v == 1) return numbered("frame-style-", v);
    if (v == 2 || v == 3) return numbered("ellipse-style-", v - 2);
    if (v == 4 || v == 5) return numbered("spotlight-shape-", v - 4);
    return {};
  }
  if (a == "mosaic") {
    if (i == 0 || i == 1) return numbered("mosaic-mode-", i);
    if (i >= 3) return numbered("mosaic-pattern-", i - 3);
    return {};  // the separator between modes and patterns
  }
  if (a == "eraser") return numbered("eraser-mode-", i);
  if (a == "watermark") return numbered("watermark-preset-", i);
  if (a == "shell") return std::string(capture::shellStyleIdentifier(v));
  return {};
}

std::string variantTipText(std::string_view id) {
  if (id == "mosaic-mode-0") return "马赛克涂抹";
  if (id == "mosaic-mode-1") return "马赛克框选";
  if (startsWith(id, "mosaic-pattern-")) {
    const std::string_view rest = id.substr(15);
    int64_t n = -1;
    if (!rest.empty() && rest.size() < 4 && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      n = std::stoll(std::string(rest));
    return n >= 0 && n < int64_t(kMosaicPatternNames.size()) ? kMosaicPatternNames[size_t(n)] : "马赛克笔触";
  }
  if (id == "eraser-mode-0") return "普通橡皮";
  if (id == "eraser-mode-1") return "智能擦除涂抹";
  if (id == "eraser-mode-2") return "智能擦除框选";
  if (id == "frame-style-0") return "实线矩形";
  if (id == "frame-style-1") return "虚线矩形";
  if (id == "ellipse-style-0") return "实线椭圆";
  if (id == "ellipse-style-1") return "虚线椭圆";
  if (id == "spotlight-shape-0") return "矩形聚光";
  if (id == "spotlight-shape-1") return "椭圆聚光";
  if (startsWith(id, "arrow-style-")) return "箭头样式";
  if (startsWith(id, "line-style-")) return "直线样式";
  if (startsWith(id, "badge-shape-")) return "徽章形状";
  if (startsWith(id, "watermark-preset-")) return "水印预设";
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

VariantIcon variantIconForCell(std::string_view a, int64_t i, int64_t v) {
  if (a == "frame") {
    if (v == 2 || v == 3) return {"ellipse", v % 2};
    if (v == 4) return {"spotlight-rect", 0};
    if (v == 5) return {"spotlight", 0};
    return {"frame", v >= 0 ? v % 2 : 0};
  }
  if (a == "mosaic") return {"mosaic", i < 2 ? 200 + i : 97 + i};
  return {std::string(a), v};
}

bool variantCellMarked(std::string_view a, int64_t i, int64_t v, int64_t selected, int64_t mosaicMode,
                       int64_t mosaicPattern) {
  if (a == "mosaic") return i == mosaicMode || i == mosaicPattern + 3;
  return v == selected;
}

VariantStripGeometry variantStripGeometry(int64_t count) {
  VariantStripGeometry g;
  g.count = std::max<int64_t>(count, 0);
  g.rows = (g.count + kVariantColumns - 1) / kVariantColumns;
  g.visibleRows = std::min<int64_t>(g.rows, kVariantVisibleRowsMax);
  g.largestScrollRow = std::max<int64_t>(g.rows - kVariantVisibleRowsMax, 0);
  g.height = 24.0 * double(g.visibleRows) + 10;
  return g;
}

QRectF variantCellRect(int64_t i, int64_t count, int64_t scrollRow) {
  const VariantStripGeometry g = variantStripGeometry(count);
  if (i < 0 || i >= g.count) return {};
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
    if (x >= cell.left() && x < cell.right() && y >= cell.top() && y < cell.bottom()) return i;
  }
  return -1;
}

int64_t variantScrollRowAfterWheel(int64_t count, int64_t scrollRow, double delta) {
  const VariantStripGeometry g = variantStripGeometry(count);
  if (g.count < 28) return scrollRow;
  const int64_t next = delta > 0 ? scrollRow - 1 : scrollRow + 1;
  return std::clamp<int64_t>(next, 0, g.largestScrollRow);
}

}  // namespace vex::toolbar
