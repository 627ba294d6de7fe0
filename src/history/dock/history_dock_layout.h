#pragma once
// The dock's figures and rules as plain functions: cards per page, the panel
// width, where cards and buttons sit, which card a point is on, paging, the
// search match, the time label and the preview size. View coordinates have
// their origin at the top left, in points.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::history::dock {

inline constexpr double kDockHeight = 102;
inline constexpr double kCardPitch = 86;
inline constexpr double kCardSize = 78;
inline constexpr double kCardTop = 12;
inline constexpr double kCardLeft = 32;
inline constexpr double kDockBottomMargin = 12;
inline constexpr double kSearchHeight = 36;
inline constexpr double kSearchGap = 8;
// The rounded outlines of the dock, its search field and the hover preview.
inline constexpr double kDockCornerRadius = 18;
inline constexpr double kSearchCornerRadius = 8;
inline constexpr double kPreviewCornerRadius = 12;
inline constexpr unsigned kMaximumCapacity = 24;
inline constexpr std::size_t kMaximumEntries = 10000;

struct DockRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const DockRect&) const = default;
};

// Cards per page on a screen whose visible frame is `visibleWidth` points wide.
unsigned dockCapacity(double visibleWidth);
// The panel's width for a page of `cards` cards.
double dockPanelWidth(std::size_t cards);

DockRect cardRectAtIndex(std::size_t index);
DockRect cardCloseRectAtIndex(std::size_t index);
DockRect dockCloseRect(double viewWidth);
DockRect dockPageUpRect(double viewWidth);
DockRect dockPageDownRect(double viewWidth);
DockRect dockDeleteRect(double viewWidth, double viewHeight);
// The card under a point, none between cards, below or above them.
std::optional<std::size_t> indexAtPoint(double x, double y, std::size_t cardCount);

std::size_t pageCount(std::size_t entryCount, unsigned capacity);
// A page at or beyond the last one becomes the last one; 0 without entries.
std::size_t clampedPage(std::size_t page, std::size_t entryCount, unsigned capacity);
struct PageSlice {
  std::size_t start = 0, count = 0;
  bool operator==(const PageSlice&) const = default;
};
PageSlice pageSlice(std::size_t page, std::size_t entryCount, unsigned capacity);
// The page after a step back (delta < 0) or forward (delta > 0); unchanged
// when there is no such page, no capacity or no entry.
std::size_t steppedPage(std::size_t page, int delta, std::size_t entryCount, unsigned capacity);
bool hasPreviousPage(std::size_t page, std::size_t entryCount, unsigned capacity);
bool hasNextPage(std::size_t page, std::size_t entryCount, unsigned capacity);

// The query occurs in the text as UTF-8 bytes, A-Z folded to a-z only.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view query);

struct LocalTime {
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// "MM-DD hh:mm:ss", or nothing for a creation time under 1 ms or a field out of range.
std::optional<std::string> cardTimeLabel(int64_t createdUnixMilliseconds, const LocalTime& local);

// The type label's pill width for a label `labelWidth` points wide.
double typeLabelPillWidth(double labelWidth);

struct PreviewSize {
  double imageWidth = 0, imageHeight = 0;  // the image inside the panel
  double panelWidth = 0, panelHeight = 0;  // with the 6 pt inset on every side
};
PreviewSize previewPanelSize(double visibleWidth, double visibleHeight, double pixelWidth, double pixelHeight);

// The scale that fits a thumbnail inside a card, 4 pt from every edge (it may enlarge).
double thumbnailScale(double width, double height);

}  // namespace vex::history::dock
