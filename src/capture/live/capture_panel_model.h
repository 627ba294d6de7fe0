#pragma once
// The capture panel's items and geometry as plain data: which items each mode
// shows, their widths and rectangles, hit testing, and where an item's tip
// goes on the screen. Texts are the system's own (Chinese); the window
// localises them when it draws.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/model/toolbar_action.h"

namespace vex::capture {

enum class CapturePanelMode { Scrolling = 0, Gif = 1, Timed = 2 };

// The panel's items across its modes.
enum class CapturePanelItemId : uint8_t {
  GifDuration,
  GifFps,
  DelayDuration,
  LongMode,
  LongDirection,
  CaptureStart,
  CaptureFinish,
};

// The item's name where the panel reports its drawn texts ("gif-duration").
std::string_view capturePanelItemName(CapturePanelItemId id);
// The action a click on the item asks for; None for the delay, which only a
// double click (its editor) answers.
annotation::ToolbarActionId capturePanelItemAction(CapturePanelItemId id);

struct CapturePanelItem {
  CapturePanelItemId id = CapturePanelItemId::CaptureStart;
  std::string text;
  std::string tooltip;
  std::string icon;
  bool start = false;
  // The room its shown text needs (0 until measured): a text item is never
  // narrower, so a longer text in the UI language widens the panel.
  double textRoom = 0;
  friend bool operator==(const CapturePanelItem&, const CapturePanelItem&) = default;
};

struct PanelSize {
  double width = 0, height = 0;
};
// 132 x 44 for scrolling, 212 x 44 for GIF, 160 x 44 for timed, 128 x 44 else.
PanelSize capturePanelPreferredSize(int mode);
// The panel mode for a capture mode: GIF for 3, timed for 5, scrolling else.
CapturePanelMode panelModeForCaptureMode(int64_t captureMode);

std::vector<CapturePanelItem> capturePanelItems(CapturePanelMode mode);
std::vector<CapturePanelItem> scrollingPanelItems(bool manual, bool horizontal, bool listPager);

// The design's width (44 icon, 116 delay, 84 other text), or the text's room when more.
double capturePanelItemWidth(const std::vector<CapturePanelItem>& items, long index);
// The sum of the item widths.
double capturePanelWidth(const std::vector<CapturePanelItem>& items);
// x of the item's left edge; its rect spans the panel's full height.
double capturePanelItemLeft(const std::vector<CapturePanelItem>& items, long index);
// -1 outside the panel's width x height or past the last item.
long capturePanelItemAt(const std::vector<CapturePanelItem>& items, double x, double y, double width, double height);

// The first non-start item with that id gets the text; false when nothing
// changed (an empty text, no such item, or the same text).
bool setCapturePanelText(std::vector<CapturePanelItem>& items, CapturePanelItemId id, const std::string& text);
// The trailing start item's countdown text (empty: the icon shows again).
bool setCapturePanelCountdown(std::vector<CapturePanelItem>& items, const std::string& text);
// While the start item shows a countdown, only it takes presses.
bool capturePanelPressAllowed(const std::vector<CapturePanelItem>& items, long index);

struct PanelRect {
  double x = 0, y = 0, width = 0, height = 0;  // y down
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};
// The panel's frame for a selection (screen, y down): right-aligned with it,
// 10 below it; above it where the visible frame has no room below; inside its
// lower right corner where neither has room. x is kept inside the visible frame.
PanelRect capturePanelFrame(const PanelRect& selection, PanelSize size, const PanelRect& visibleFrame);

// The tip window's frame for an item rect (screen, y down): centred under the
// item, 6 pt below, or above it when it would leave the visible frame's
// bottom; x kept inside the visible frame (its left edge wins).
PanelRect capturePanelTipFrame(const PanelRect& itemRect, double textWidth, const PanelRect& visibleFrame);

// Whether a second press on the delay item is a double click: the toolkit
// counted one, or the last press is at most `interval` seconds old and 4 pt away.
bool isDelayDoubleClick(int clickCount, double lastPressTime, double now, double interval, double dx, double dy);

}  // namespace vex::capture
