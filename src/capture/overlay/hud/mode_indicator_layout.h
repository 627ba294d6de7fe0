#pragma once
// Where the pieces of the mode indicator go. The window frame is in Qt global
// coordinates (y down); every layer inside it is in the indicator's own view
// coordinates (origin bottom-left, y up), as the numbers of its look are
// given; the window converts them when it paints.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vex::capture {

struct ModeIndicatorLayer {
  enum class Kind { Highlight, KeyCap, Text };
  enum class Alignment { Left, Center };
  Kind kind = Kind::Text;
  QRectF frame;             // view coordinates, y up
  double cornerRadius = 0;  // Highlight and KeyCap
  QColor color;             // fill (Highlight, KeyCap) or text colour (Text)
  QString text;             // Text
  double fontSize = 15;     // Text
  bool bold = false;        // Text
  bool elide = false;       // Text: cut at the end when too wide
  bool wrap = false;        // Text: broken into lines at word boundaries
  Alignment alignment = Alignment::Left;
};

struct ModeIndicatorLayout {
  QRectF windowFrame;  // Qt global
  double cornerRadius = 0;
  std::vector<ModeIndicatorLayer> layers;
};

// Width of a key-cap label in the bold 13 pt system font.
using KeyCapTextMeasure = std::function<double(const QString&)>;

inline const QColor kModeIndicatorDarkText = QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1.0f);

// The toast: w x h centred on the screen's full frame.
ModeIndicatorLayout toastLayout(const QRectF& screenFrame, double width, double height, double cornerRadius);

// A notice: a toast that must be read, such as why a save failed. It is as
// wide as its text needs (at least the toast's `minimumWidth`, at most
// `maximumWidth`, beyond which the text wraps and the notice grows in height),
// and it stays up for a time that grows with the text's length.
struct NoticeSize {
  double width = 0;
  double height = 0;
};
// `textWidth`: the text on one line; `lineHeight`: one line of its font.
NoticeSize noticeSize(double textWidth, double lineHeight, double minimumWidth, double minimumHeight,
                      double maximumWidth);
// A notice's text set out in lines: at the largest font size, from `largest`
// down to `smallest`, at which the text broken between words (never inside
// one) keeps every line within the room `maximumWidth` leaves beside the
// padding; at the smallest size the breaker is asked for lines that fit
// however it must break them. `breakLines(fontSize, room, betweenWordsOnly)`
// breaks the text so and answers its lines with their widths; a line wider
// than `room` holds a word too long to fit. The notice is as wide as its
// widest line and the padding (at least `minimumWidth`) and as high as its
// lines (at least `minimumHeight`).
struct NoticeLine {
  QString text;
  double width = 0;
};
struct NoticeText {
  double fontSize = 0;
  double lineHeight = 0;
  std::vector<NoticeLine> lines;
  NoticeSize size;
};
using NoticeLineBreaker = std::function<std::vector<NoticeLine>(double fontSize, double room, bool betweenWordsOnly)>;
NoticeText fitNoticeText(const NoticeLineBreaker& breakLines, const std::function<double(double fontSize)>& lineHeight,
                         double minimumWidth, double minimumHeight, double maximumWidth, double largest = 15,
                         double smallest = 11);
// How long a notice stays before it fades: the reading time of every notice
// (app/notice_timing.h), held within 4 to 15 s over the capture.
int noticeMilliseconds(std::u16string_view text);

// Row height of the selection list on a visible frame of the given height.
double selectionListRowHeight(double visibleHeight, int itemCount);

// The selection list, centred on the visible frame. Needs a non-empty list
// and an index inside it.
ModeIndicatorLayout selectionListLayout(const QRectF& visibleFrame, const QStringList& items, int selectedIndex);

// The toolbar usage guide, 12 above the bottom of the visible frame. A
// description wider than its room (measured by `measureDescription`, the 14
// pt system font) wraps: its row grows by 17 for each further line, up to three.
ModeIndicatorLayout usageGuideLayout(const QRectF& visibleFrame, const QStringList& descriptions,
                                     const QStringList& shortcuts, const KeyCapTextMeasure& measure,
                                     const KeyCapTextMeasure& measureDescription = {});
// The height of a guide row whose description has `room` points.
double usageGuideRowHeight(const QString& description, double room, const KeyCapTextMeasure& measureDescription);

// What the usage guide must leave visible: the toolbar and its open pickers,
// and the selection with its border, handles and size label (or, while a
// live capture runs, the region it records). All in Qt global coordinates.
struct UsageGuideSurroundings {
  std::vector<QRectF> keepClear;
  std::vector<QRectF> selectionMarks;
};

// Where the guide of that size goes on the visible frame: its usual place 12
// above the bottom centre when that covers nothing, else the first free one
// of the top centre, the four corners and the middle of either side; none
// when every place covers a control or the selection's marks, or when the
// guide does not fit the frame.
std::optional<QPointF> usageGuideOrigin(const QRectF& visibleFrame, const QSizeF& guide,
                                        const UsageGuideSurroundings& around);

// Where a toast or a list of that size goes: centred on `centredOn` when it
// lies inside the visible frame and covers none of `keepClear`, else the
// first free place of the guide's; none when it covers one everywhere.
std::optional<QPointF> centredHintOrigin(const QRectF& centredOn, const QRectF& visibleFrame, const QSizeF& hint,
                                         const std::vector<QRectF>& keepClear);

}  // namespace vex::capture
