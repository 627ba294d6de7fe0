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

// Row height of the selection list on a visible frame of the given height.
double selectionListRowHeight(double visibleHeight, int itemCount);

// The selection list, centred on the visible frame. Needs a non-empty list
// and an index inside it.
ModeIndicatorLayout selectionListLayout(const QRectF& visibleFrame, const QStringList& items, int selectedIndex);

// The toolbar usage guide, 12 above the bottom of the visible frame.
ModeIndicatorLayout usageGuideLayout(const QRectF& visibleFrame, const QStringList& descriptions,
                                     const QStringList& shortcuts, const KeyCapTextMeasure& measure);

}  // namespace vex::capture
