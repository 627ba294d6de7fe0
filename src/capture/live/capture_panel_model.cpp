/*
 * Holds the panel's rules as functions over plain values, with no toolkit calls and no state of
 * its own. A mode gives a vector of items, drawn left to right, whose last entry is the start
 * item; the widths, left edges and hit test all derive from that vector, so drawing and clicking
 * agree. The setters report whether anything changed, which tells the caller when to refit or
 * repaint. The frame functions place the panel and its tip in y-down screen coordinates.
 */
#include "capture/live/capture_panel_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vex::capture {

namespace {

using annotation::ToolbarActionId;
using Item = CapturePanelItemId;

// `name` views a string literal, so it stays valid for the whole run and can be returned by value.
struct ItemRow {
  Item id;
  std::string_view name;
  ToolbarActionId action;
};

// One row an item, in the order of CapturePanelItemId.
constexpr ItemRow kItems[] = {
    {Item::GifDuration, "gif-duration", ToolbarActionId::GifDuration},
    {Item::GifFps, "gif-fps", ToolbarActionId::GifFps},
    {Item::DelayDuration, "delay-duration", ToolbarActionId::None},
    {Item::LongMode, "long-mode", ToolbarActionId::LongMode},
    {Item::LongDirection, "long-direction", ToolbarActionId::LongDirection},
    {Item::CaptureStart, "capture-start", ToolbarActionId::CaptureStart},
    {Item::CaptureFinish, "capture-finish", ToolbarActionId::CaptureFinish},
};

// Checked at compile time because rowOf indexes the table by enum value. CaptureFinish is 6, so 7
// rows are required; it has to remain the last enumerator for the count to mean anything.
constexpr bool rowsFollowTheEnum() {
  for (size_t i = 0; i < std::size(kItems); ++i)
    if (size_t(kItems[i].id) != i) return false;
  return std::size(kItems) == size_t(Item::CaptureFinish) + 1;
}
static_assert(rowsFollowTheEnum(), "one row for every panel item, in the order of CapturePanelItemId");

// No bounds check: `id` must be one of the named enumerators.
const ItemRow& rowOf(Item id) { return kItems[size_t(id)]; }

}  // namespace

std::string_view capturePanelItemName(CapturePanelItemId id) { return rowOf(id).name; }

annotation::ToolbarActionId capturePanelItemAction(CapturePanelItemId id) { return rowOf(id).action; }

// The widths are the sums of the unmeasured item widths: 44 + 44 + 44 = 132 for mode 0, 84 + 84 +
// 44 = 212 for mode 1, 116 + 44 = 160 for mode 2. A change to capturePanelItemWidth or to a mode's
// items belongs here too.
PanelSize capturePanelPreferredSize(int mode) {
  switch (mode) {
    case 0: return {132, 44};
    case 1: return {212, 44};
    case 2: return {160, 44};
    default: return {128, 44};
  }
}

CapturePanelMode panelModeForCaptureMode(int64_t m) {
  return m == 3 ? CapturePanelMode::Gif : m == 5 ? CapturePanelMode::Timed : CapturePanelMode::Scrolling;
}

// `listPager` overrides both other flags. With all three false the icons are automatic, down and
// start; with `manual` and `horizontal` they are manual, right and confirm. The last item has
// `start` set even when it is CaptureFinish, so the countdown and press rules apply to it as well.
std::vector<CapturePanelItem> scrollingPanelItems(bool manual, bool horizontal, bool listPager) {
  std::vector<CapturePanelItem> items;
  items.push_back({Item::LongMode, "",
                   listPager ? "列表翻页（手动）" : manual ? "手动滚动" : "自动滚动",
                   !manual && !listPager ? "automatic" : "manual", false});
  items.push_back({Item::LongDirection, "",
                   listPager ? "列表翻页" : horizontal ? "水平滚动" : "垂直滚动",
                   listPager ? "list-pager" : horizontal ? "right" : "down", false});
  if (!manual && !listPager)
    items.push_back({Item::CaptureStart, "", "开始长截图", "start", true});
  else
    items.push_back({Item::CaptureFinish, "", "完成长截图", "confirm", true});
  return items;
}

// The texts are initial values that setCapturePanelText replaces. The start item must stay last,
// because the countdown functions look at the back of the vector.
std::vector<CapturePanelItem> capturePanelItems(CapturePanelMode mode) {
  const CapturePanelItem start{Item::CaptureStart, "", "开始", "start", true};
  switch (mode) {
    case CapturePanelMode::Gif:
      return {{Item::GifDuration, "时长 3 秒", "录制时长", "", false}, {Item::GifFps, "10 帧/秒", "录制帧率", "", false}, start};
    case CapturePanelMode::Timed:
      return {{Item::DelayDuration, "延时 2.0 秒", "延时时间", "", false}, start};
    case CapturePanelMode::Scrolling:
    default:
      return scrollingPanelItems(false, false, false);
  }
}

double capturePanelItemWidth(const std::vector<CapturePanelItem>& items, long index) {
  if (index < 0 || index >= long(items.size())) return 0;
  const CapturePanelItem& item = items[size_t(index)];
  // An icon item stays 44 wide even while it shows a countdown text, so a countdown does not move
  // its neighbours.
  if (!item.icon.empty()) return 44;
  return std::max(item.id == Item::DelayDuration ? 116.0 : 84.0, item.textRoom);
}

double capturePanelWidth(const std::vector<CapturePanelItem>& items) {
  // The left edge one past the last item equals the total width.
  return capturePanelItemLeft(items, long(items.size()));
}

// An unmeasured GIF panel has left edges 0, 84 and 168, and index 3 gives 212. A negative index
// gives 0, one past the end stops at the total.
double capturePanelItemLeft(const std::vector<CapturePanelItem>& items, long index) {
  double x = 0;
  for (long i = 0; i < index && i < long(items.size()); ++i) x += capturePanelItemWidth(items, i);
  return x;
}

long capturePanelItemAt(const std::vector<CapturePanelItem>& items, double x, double y, double width, double height) {
  if (items.empty() || x < 0 || y < 0 || x >= width || y >= height) return -1;
  double left = 0;
  for (long i = 0; i < long(items.size()); ++i) {
    const double w = capturePanelItemWidth(items, i);
    // Half-open ranges: with a first item 84 wide, x = 84 already belongs to the second, so no
    // point hits two items.
    if (x >= left && x < left + w) return i;
    left += w;
  }
  return -1;
}

bool setCapturePanelText(std::vector<CapturePanelItem>& items, CapturePanelItemId id, const std::string& text) {
  if (text.empty()) return false;
  for (CapturePanelItem& item : items) {
    // The start item is skipped because its text is the countdown, which has its own setter.
    if (item.id != id || item.start) continue;
    if (item.text == text) return false;
    item.text = text;
    return true;
  }
  return false;
}

bool setCapturePanelCountdown(std::vector<CapturePanelItem>& items, const std::string& text) {
  if (items.empty() || !items.back().start || items.back().text == text) return false;
  items.back().text = text;
  return true;
}

bool capturePanelPressAllowed(const std::vector<CapturePanelItem>& items, long index) {
  if (index < 0 || index >= long(items.size())) return false;
  // With a countdown on a timed panel, index 1 (start) is accepted and index 0 (the delay)
  // refused.
  if (!items.back().text.empty() && items.back().start) return index == long(items.size()) - 1;
  return true;
}

// A text 50.2 wide gives a tip of 51 + 20 = 71; over an item at x 100, 44 wide, it starts at 122 -
// 35.5 = 86.5.
PanelRect capturePanelTipFrame(const PanelRect& item, double textWidth, const PanelRect& visible) {
  PanelRect tip;
  tip.width = std::ceil(textWidth) + 20;
  tip.height = 28;
  double x = item.x + item.width / 2 - tip.width / 2;
  const double maxX = visible.x + visible.width - tip.width;
  if (x > maxX) x = maxX;
  if (x < visible.x) x = visible.x;  // the left bound wins
  tip.x = x;
  // Below the item (y down), else above when it would leave the visible frame.
  tip.y = item.y + item.height + 6;
  // The upper position is not tested against the visible top; showText hides a tip that does not
  // fit.
  if (tip.y + tip.height > visible.y + visible.height) tip.y = item.y - 6 - tip.height;
  return tip;
}

bool isDelayDoubleClick(int clickCount, double lastPressTime, double now, double interval, double dx, double dy) {
  if (clickCount > 1) return true;
  // 0 stands for no earlier press.
  if (!(lastPressTime > 0)) return false;
  const double since = now - lastPressTime;
  // A negative age, possible when the wall clock is set back, is no double click. With an interval
  // of 0.4, presses 0.3 s apart and offset by (3, 2) count (distance 3.6); offset by (3, 3) they
  // do not (4.24).
  return since >= 0 && since <= interval && std::hypot(dx, dy) <= 4;
}

PanelRect capturePanelFrame(const PanelRect& selection, PanelSize size, const PanelRect& visibleFrame) {
  constexpr double kGap = 10;
  const PanelRect& v = visibleFrame;
  const double bottom = v.y + v.height;
  double y = selection.y + selection.height + kGap;
  // With a visible frame from 0 to 1040 and a height of 44, a selection from 900 to 1000 gives
  // 1010, which would end at 1054, so the panel goes to 846. A selection filling 0 to 1040 has no
  // room above either and gets 986, inside it.
  if (y + size.height > bottom) {
    const double above = selection.y - kGap - size.height;
    y = above >= v.y ? above : selection.y + selection.height - kGap - size.height;
  }
  // The outer max makes the top edge win when the panel is taller than the frame; x does the same
  // for the left edge.
  y = std::max(v.y, std::min(y, bottom - size.height));
  double x = selection.x + selection.width - size.width;
  x = std::max(v.x, std::min(x, v.x + v.width - size.width));
  return {x, y, size.width, size.height};
}

}  // namespace vex::capture
