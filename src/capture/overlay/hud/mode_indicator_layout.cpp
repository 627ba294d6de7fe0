/*
 * Computes sizes, places and drawing layers for the toast, the notice, the selection list and the
 * usage guide, without touching a window. Text widths come in through callbacks, so the results
 * depend on the arguments alone. A layout function gives a default window frame and lists layers
 * in paint order, backgrounds before the text on them. usageGuideOrigin() and centredHintOrigin()
 * then take the frame's size and answer where it may really stand, and the caller moves the frame
 * there.
 */
#include "capture/overlay/hud/mode_indicator_layout.h"

#include "app/notices/notice_timing.h"
#include "capture/overlay/hud/hint_placement.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {
namespace {

constexpr double kListWidth = 196;
constexpr double kListMargin = 8;
constexpr double kGuideWidth = 360;
constexpr double kGuideRowHeight = 28;
constexpr double kGuideMargin = 10;
constexpr double kGuideLeft = 18;
constexpr double kGuideExtraLine = 17;  // each further line of a wrapped description

// Bold, elide and wrap stay off; callers switch them on in the returned layer.
ModeIndicatorLayer textLayer(const QRectF& frame, const QString& text, double size, QColor color,
                             ModeIndicatorLayer::Alignment alignment) {
  ModeIndicatorLayer l;
  l.kind = ModeIndicatorLayer::Kind::Text;
  l.frame = frame;
  l.text = text;
  l.fontSize = size;
  l.color = color;
  l.alignment = alignment;
  return l;
}

}  // namespace

// Leaves the layers empty, since the indicator window paints a toast's text itself.
ModeIndicatorLayout toastLayout(const QRectF& screen, double w, double h, double r) {
  ModeIndicatorLayout out;
  out.windowFrame = QRectF(screen.center().x() - w / 2, screen.center().y() - h / 2, w, h);
  out.cornerRadius = r;
  return out;
}

namespace {
constexpr double kNoticePadding = 20;  // each side of the text
// A notice over the capture is read at the pace of every notice, but it
// stands over the user's work: it is held at least 4 s and never past 15 s.
constexpr int kNoticeMinimumMilliseconds = 4000;
constexpr int kNoticeMaximumMilliseconds = 15000;
}  // namespace

NoticeSize noticeSize(double textWidth, double lineHeight, double minimumWidth, double minimumHeight,
                      double maximumWidth) {
  const double wanted = std::ceil(std::max(textWidth, 0.0)) + 2 * kNoticePadding;
  // std::clamp needs its upper bound no lower than the lower one, so a narrow maximum gives way to
  // the minimum.
  const double widest = std::max(maximumWidth, minimumWidth);
  NoticeSize size;
  size.width = std::clamp(wanted, minimumWidth, widest);
  // Too long for one line: wrapped into the room there is, one more line
  // for the words that do not break exactly at the edge.
  const double room = size.width - 2 * kNoticePadding;
  int lines = 1;
  if (wanted > widest && room > 0) lines = int(std::ceil(textWidth / room)) + 1;
  size.height = lines > 1 ? std::max(minimumHeight, std::ceil(lines * lineHeight + kNoticePadding)) : minimumHeight;
  return size;
}

// Steps down one size at a time and stops at the first where all lines fit; an empty result counts
// as fitting. `largest` must not be below `smallest`, or the text is never broken.
NoticeText fitNoticeText(const NoticeLineBreaker& breakLines, const std::function<double(double fontSize)>& lineHeight,
                         double minimumWidth, double minimumHeight, double maximumWidth, double largest,
                         double smallest) {
  // At least 1, so the breaker is never handed a zero or negative width.
  const double room = std::max(std::max(maximumWidth, minimumWidth) - 2 * kNoticePadding, 1.0);
  NoticeText out;
  for (double size = largest; size >= smallest; size -= 1) {
    out.fontSize = size;
    out.lines = breakLines(size, room, true);
    if (std::all_of(out.lines.begin(), out.lines.end(), [&](const NoticeLine& l) { return l.width <= room; })) break;
    // A word too long for a line even at the smallest size: broken where it must be.
    if (size - 1 < smallest) out.lines = breakLines(size, room, false);
  }
  // Asked only now, because it belongs to the size the loop settled on.
  out.lineHeight = lineHeight(out.fontSize);
  double widest = 0;
  for (const NoticeLine& l : out.lines) widest = std::max(widest, l.width);
  // Capping at `room` keeps an overlong line from pushing the notice past its maximum width. A
  // widest line of 300.4 gives 301 + 40 = 341.
  out.size.width = std::max(minimumWidth, std::ceil(std::min(widest, room)) + 2 * kNoticePadding);
  const int count = std::max<int>(int(out.lines.size()), 1);
  out.size.height = count > 1 ? std::max(minimumHeight, std::ceil(count * out.lineHeight + kNoticePadding)) : minimumHeight;
  return out;
}

int noticeMilliseconds(std::u16string_view text) {
  return vex::app::readingMilliseconds(text, kNoticeMinimumMilliseconds, kNoticeMaximumMilliseconds);
}

// Keeps 24 of the frame's height free and takes off the list's two margins (16) before sharing the
// rest. On a height of 800, 60 items get floor(760 / 60) = 12 each, while 10 items would get 76
// and are held at 22.
double selectionListRowHeight(double visibleHeight, int n) {
  if (n <= 0) return 0;
  double a = std::floor((std::max(visibleHeight - 24, 1.0) - 16) / n);
  return std::clamp(a, 10.0, 22.0);
}

ModeIndicatorLayout selectionListLayout(const QRectF& visible, const QStringList& items, int selected) {
  ModeIndicatorLayout out;
  const int n = int(items.size());
  // A bad index or an empty list gives a layout with an empty frame and no layers.
  if (n == 0 || selected < 0 || selected >= n) return out;
  const double a = selectionListRowHeight(visible.height(), n);
  const double H = a * n + 2 * kListMargin;
  out.windowFrame = QRectF(visible.center().x() - kListWidth / 2, visible.center().y() - H / 2, kListWidth, H);
  out.cornerRadius = 12;
  for (int i = 0; i < n; ++i) {
    // y grows upwards here, so the first item gets the highest value: three rows of 22 make H = 82
    // and stand at 52, 30 and 8.
    const double y = (H - kListMargin) - a * (i + 1);
    const bool chosen = i == selected;
    // Added before the row's text, which is then painted over it in the dark colour.
    if (chosen) {
      ModeIndicatorLayer highlight;
      highlight.kind = ModeIndicatorLayer::Kind::Highlight;
      highlight.frame = QRectF(8, y + 1, 180, a - 2);
      highlight.cornerRadius = 5;
      highlight.color = Qt::white;
      out.layers.push_back(highlight);
    }
    ModeIndicatorLayer row =
        textLayer(QRectF(16, y, 164, a), (chosen ? QStringLiteral("✓  ") : QStringLiteral("    ")) + items[i], 15,
                  chosen ? kModeIndicatorDarkText : QColor(Qt::white), ModeIndicatorLayer::Alignment::Left);
    row.elide = true;
    out.layers.push_back(row);
  }
  return out;
}

namespace {

// Where a row's description starts: after its key caps, their "+" signs and
// a gap of 10, or at the left margin without a shortcut.
double descriptionLeft(const QString& shortcut, const KeyCapTextMeasure& measure) {
  // These sums must match the key-cap loop in usageGuideLayout(), or rows would be sized for a
  // different room than they are drawn with. Labels measuring 24.3 and 9 give 18 + 37 + 14 + 21 +
  // 10 = 100.
  double x = kGuideLeft;
  if (shortcut.isEmpty()) return x;
  const QStringList parts = shortcut.split(QLatin1Char('+'));
  for (int p = 0; p < parts.size(); ++p)
    x += std::max(20.0, std::ceil(measure ? measure(parts[p]) : 0.0) + 12) + (p + 1 < parts.size() ? 14 : 0);
  return x + 10;
}

}  // namespace

// A width of 500 in a room of 242 needs ceil(2.07) = 3 lines, so 28 + 2 * 17 = 62. Without a
// measure the width counts as 0 and the row keeps one line.
double usageGuideRowHeight(const QString& description, double room, const KeyCapTextMeasure& measureDescription) {
  const double width = measureDescription ? measureDescription(description) : 0;
  if (width <= room || room <= 0) return kGuideRowHeight;
  const int lines = int(std::min(3.0, std::ceil(width / room)));
  return kGuideRowHeight + kGuideExtraLine * (lines - 1);
}

// Works in two passes: the row heights first, because positions count up from the window's bottom
// and need the full height H, then the layers from the top row down.
ModeIndicatorLayout usageGuideLayout(const QRectF& visible, const QStringList& descriptions,
                                     const QStringList& shortcuts, const KeyCapTextMeasure& measure,
                                     const KeyCapTextMeasure& measureDescription) {
  ModeIndicatorLayout out;
  const int n = int(descriptions.size());
  if (n == 0) return out;
  // A description too long for its row wraps onto more lines of the row.
  std::vector<double> heights;
  double H = 2 * kGuideMargin;
  for (int i = 0; i < n; ++i) {
    // A description past the end of `shortcuts` is treated as having none and starts at the left
    // margin, with 360 - 18 - 18 = 324 of room.
    const QString shortcut = i < shortcuts.size() ? shortcuts[i] : QString();
    const double room = kGuideWidth - descriptionLeft(shortcut, measure) - 18;
    heights.push_back(usageGuideRowHeight(descriptions[i], room, measureDescription));
    H += heights.back();
  }
  // 12 above the bottom of the visible frame (Qt's y grows downwards).
  out.windowFrame = QRectF(visible.center().x() - kGuideWidth / 2, visible.bottom() - 12 - H, kGuideWidth, H);
  out.cornerRadius = 12;
  // For rows of 28 and 45, H is 93 and rowTop goes 83, 55, 10. The second row's key caps then use
  // y = 10 + 45 - 28 = 27, level with its first line.
  double rowTop = H - kGuideMargin;
  for (int i = 0; i < n; ++i) {
    const double rowHeight = heights[size_t(i)];
    rowTop -= rowHeight;
    // The key caps stand in the row's first line.
    const double y = rowTop + rowHeight - kGuideRowHeight;
    const QString shortcut = i < shortcuts.size() ? shortcuts[i] : QString();
    double x = kGuideLeft;
    if (!shortcut.isEmpty()) {
      const QStringList parts = shortcut.split(QLatin1Char('+'));
      for (int p = 0; p < parts.size(); ++p) {
        // Never narrower than the cap's height of 20, so a one-letter key is at least square.
        const double width = std::max(20.0, std::ceil(measure ? measure(parts[p]) : 0.0) + 12);
        ModeIndicatorLayer cap;
        cap.kind = ModeIndicatorLayer::Kind::KeyCap;
        // 4 above and below centres the 20 high cap in a line of 28.
        cap.frame = QRectF(x, y + 4, width, 20);
        cap.cornerRadius = 3;
        cap.color = QColor::fromRgbF(1, 1, 1, 0.96f);
        out.layers.push_back(cap);
        ModeIndicatorLayer label = textLayer(cap.frame, parts[p], 13, kModeIndicatorDarkText,
                                             ModeIndicatorLayer::Alignment::Center);
        label.bold = true;
        out.layers.push_back(label);
        x += width;
        if (p + 1 < parts.size()) {
          out.layers.push_back(textLayer(QRectF(x, y, 14, kGuideRowHeight), QStringLiteral("+"), 14, Qt::white,
                                         ModeIndicatorLayer::Alignment::Center));
          x += 14;
        }
      }
      x += 10;
    }
    ModeIndicatorLayer description = textLayer(QRectF(x, rowTop, kGuideWidth - x - 18, rowHeight), descriptions[i],
                                               14, Qt::white, ModeIndicatorLayer::Alignment::Left);
    // Only a row that grew wraps; the others are drawn as a single line.
    description.wrap = rowHeight > kGuideRowHeight;
    out.layers.push_back(description);
  }
  return out;
}

namespace {

HintBox boxOf(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::vector<HintBox> boxesOf(const std::vector<QRectF>& rects) {
  std::vector<HintBox> out;
  for (const QRectF& r : rects) out.push_back(boxOf(r));
  return out;
}

}  // namespace

// Controls and selection marks weigh the same here: touching either rules a place out.
std::optional<QPointF> usageGuideOrigin(const QRectF& visibleFrame, const QSizeF& guide,
                                        const UsageGuideSurroundings& around) {
  std::vector<HintBox> keepClear = boxesOf(around.keepClear);
  for (const QRectF& mark : around.selectionMarks) keepClear.push_back(boxOf(mark));
  const std::optional<HintOrigin> origin =
      firstFreePlace(hintPlaces(boxOf(visibleFrame), guide.width(), guide.height()), guide.width(), guide.height(),
                     keepClear);
  if (!origin) return std::nullopt;
  return QPointF(origin->x, origin->y);
}

// The centre and the frame may come from different rectangles: a toast is centred on the whole
// screen but must lie inside its available part.
std::optional<QPointF> centredHintOrigin(const QRectF& centredOn, const QRectF& visibleFrame, const QSizeF& hint,
                                         const std::vector<QRectF>& keepClear) {
  const QRectF centred(centredOn.center() - QPointF(hint.width() / 2, hint.height() / 2), hint);
  const std::vector<HintBox> kept = boxesOf(keepClear);
  const auto covers = [&](const QRectF& r) {
    return std::any_of(kept.begin(), kept.end(), [&](const HintBox& k) { return boxOf(r).intersects(k); });
  };
  // The centred place needs no margin to the frame's edges, unlike the fallback places, which stay
  // 12 inside. With an empty frame only `keepClear` can rule it out.
  if ((visibleFrame.isEmpty() || visibleFrame.contains(centred)) && !covers(centred)) return centred.topLeft();
  const std::optional<HintOrigin> origin =
      firstFreePlace(hintPlaces(boxOf(visibleFrame), hint.width(), hint.height()), hint.width(), hint.height(), kept);
  if (!origin) return std::nullopt;
  return QPointF(origin->x, origin->y);
}

}  // namespace vex::capture
