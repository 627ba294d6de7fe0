/*
 * Pure arithmetic for the dock, without state or Qt. Capacity follows from the screen width,
 * paging from capacity and entry count, and the card rectangles from one pitch that drawing and
 * hit testing can share. Degenerate input such as zero capacity, no entries or an empty image gets
 * a defined answer instead of a division by zero.
 */
#include "history/dock/history_dock_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vex::history::dock {

unsigned dockCapacity(double visibleWidth) {
  const double fit = std::floor((visibleWidth - 120) / kCardPitch);
  // Written as a negation so that NaN also ends at 1. A width of 1440 gives floor(1320 / 86) = 15
  // cards; 2560 would give 28 and is capped at 24.
  if (!(fit >= 1)) return 1;
  return static_cast<unsigned>(std::min<double>(fit, kMaximumCapacity));
}

double dockPanelWidth(std::size_t cards) {
  const double n = static_cast<double>(std::max<std::size_t>(cards, 1));
  // Three cards make 314: the last card ends at 282 and the button column starts at 290. An empty
  // dock counts as one card, 142, and is widened to 180.
  const double width = 56 + kCardPitch * n;
  return cards == 0 ? std::max(width, 180.0) : width;
}

DockRect cardRectAtIndex(std::size_t index) {
  return {kCardLeft + kCardPitch * static_cast<double>(index), kCardTop, kCardSize, kCardSize};
}

DockRect cardCloseRectAtIndex(std::size_t index) {
  const DockRect card = cardRectAtIndex(index);
  return {card.x + card.width - 22, card.y + 4, 18, 18};
}

DockRect dockCloseRect(double w) { return {w - 24, 6, 18, 18}; }
DockRect dockPageUpRect(double w) { return {w - 24, 28, 18, 18}; }
DockRect dockPageDownRect(double w) { return {w - 24, 50, 18, 18}; }
DockRect dockDeleteRect(double w, double h) { return {w - 24, h - 24, 18, 18}; }

std::optional<std::size_t> indexAtPoint(double x, double y, std::size_t cardCount) {
  // The left edge is checked before the cast, because converting a negative double to an unsigned
  // type is undefined.
  if (y < kCardTop || y >= kCardTop + kCardSize || x < kCardLeft) return std::nullopt;
  const auto index = static_cast<std::size_t>(std::floor((x - kCardLeft) / kCardPitch));
  if (index >= cardCount) return std::nullopt;
  // Card 0 covers x from 32 up to 110 and card 1 starts at 118, so x = 115 divides to index 0 but
  // hits nothing.
  if (x >= cardRectAtIndex(index).x + kCardSize) return std::nullopt;  // the gap after the card
  return index;
}

std::size_t pageCount(std::size_t entryCount, unsigned capacity) {
  if (capacity == 0) return 0;
  // Rounds up: 31 entries at 15 per page make 45 / 15 = 3 pages.
  return (entryCount + capacity - 1) / capacity;
}

std::size_t clampedPage(std::size_t page, std::size_t entryCount, unsigned capacity) {
  const std::size_t pages = pageCount(entryCount, capacity);
  if (pages == 0) return 0;
  return std::min(page, pages - 1);
}

PageSlice pageSlice(std::size_t page, std::size_t entryCount, unsigned capacity) {
  const std::size_t start = page * capacity;
  // Checked before the subtraction below, which would wrap around for a page past the end. With 31
  // entries and capacity 15, page 2 gives start 30, count 1.
  if (capacity == 0 || start >= entryCount) return {start, 0};
  return {start, std::min<std::size_t>(capacity, entryCount - start)};
}

bool hasPreviousPage(std::size_t page, std::size_t entryCount, unsigned capacity) {
  return pageCount(entryCount, capacity) >= 2 && page > 0;
}

bool hasNextPage(std::size_t page, std::size_t entryCount, unsigned capacity) {
  return page + 1 < pageCount(entryCount, capacity);
}

std::size_t steppedPage(std::size_t page, int delta, std::size_t entryCount, unsigned capacity) {
  if (capacity == 0 || entryCount == 0) return page;
  // Only the sign of delta counts; -3 also goes back a single page.
  if (delta < 0 && page > 0) return page - 1;
  if (delta > 0 && hasNextPage(page, entryCount, capacity)) return page + 1;
  return page;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view query) {
  if (query.empty()) return true;
  // Bytes of multi-byte UTF-8 characters lie outside A-Z, so folding leaves them intact; accented
  // letters match only in the same case.
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto hit = std::search(text.begin(), text.end(), query.begin(), query.end(),
                               [&](char a, char b) { return fold(a) == fold(b); });
  return hit != text.end();
}

std::optional<std::string> cardTimeLabel(int64_t createdUnixMilliseconds, const LocalTime& t) {
  if (createdUnixMilliseconds < 1) return std::nullopt;
  // Second 60 is let through for leap seconds.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 60) {
    return std::nullopt;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d %02d:%02d:%02d", t.month, t.day, t.hour, t.minute, t.second);
  return std::string(buffer);
}

double typeLabelPillWidth(double labelWidth) {
  // The limits are 27 and 52: a label of 10 gets 27, one of 30 gets 40, one of 60 gets 52.
  return std::min(std::max(labelWidth + 10, 27.0), kCardSize - 26);
}

PreviewSize previewPanelSize(double visibleWidth, double visibleHeight, double pixelWidth, double pixelHeight) {
  PreviewSize size;
  if (!(pixelWidth > 0) || !(pixelHeight > 0)) return size;
  // The 1.0 keeps small images from being enlarged. On a 1440 x 900 frame the limits are 760 x
  // 540, so a 1520 x 1000 image is scaled by 0.5 to 760 x 500 in a 772 x 512 panel.
  const double scale = std::min({std::min(0.6 * visibleWidth, 760.0) / pixelWidth,
                                 std::min(0.6 * visibleHeight, 560.0) / pixelHeight, 1.0});
  size.imageWidth = std::max(std::floor(scale * pixelWidth), 2.0);
  size.imageHeight = std::max(std::floor(scale * pixelHeight), 2.0);
  size.panelWidth = size.imageWidth + 12;
  size.panelHeight = size.imageHeight + 12;
  return size;
}

double thumbnailScale(double width, double height) {
  if (!(width > 0) || !(height > 0)) return 0;
  return std::min((kCardSize - 8) / width, (kCardSize - 8) / height);
}

}  // namespace vex::history::dock
