#pragma once
// Which texts of a window its user cannot read whole: every shown label,
// button, check box, tab, combo box and menu item whose text, measured with
// its own font, needs more room than the control gives it. Windows drawn by
// hand tell their own text places through reportDrawnText. A diagnostic:
// nothing here changes what a window shows.

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QFont;
class QWidget;

namespace vex::app {

struct UnfitText {
  QString where;  // the window's and the control's names
  QString text;
  QSize needed;
  QSize given;
};

// The unfit texts of `root` and its shown descendants.
std::vector<UnfitText> unfitTextsIn(QWidget* root);

// Windows drawn by hand report each text they draw: the room the text needs
// with its font and the room it was given. Kept only while collecting.
void setDrawnTextCollection(bool on);
void reportDrawnText(const QString& where, const QString& text, const QRectF& needed, const QRectF& given);
// The same for a text drawn with `font` into `given` with Qt's alignment
// `flags` (as QPainter::drawText(rect, flags, text) lays it out).
void reportDrawnText(const QString& where, const QFont& font, const QRectF& given, int flags, const QString& text);
// A text drawn with `font` from the baseline origin `origin` (as
// QPainter::drawText(point, text) draws it) in the room `given`.
void reportDrawnTextAt(const QString& where, const QFont& font, const QPointF& origin, const QString& text,
                       const QRectF& given);
std::vector<UnfitText> takeUnfitDrawnTexts();

// One line of the report: "unfit <where> \"<text>\" needs WxH has WxH".
QString unfitTextLine(const UnfitText& unfit);

// Texts a person of the English UI would read in Chinese: while the UI
// language is English, every text of `root` and its shown descendants (the
// window's title, the controls' texts, tool tips and placeholders, combo box
// items, menu items, tab titles) that holds a Han character. A language's
// own name ("简体中文" in a list of languages) is no fault. Nothing while the
// UI language is Chinese.
std::vector<UnfitText> untranslatedTextsIn(QWidget* root);
// The same for the texts windows draw by hand (reportDrawnText), gathered
// while collecting.
std::vector<UnfitText> takeUntranslatedDrawnTexts();
// Whether a text a person of the UI language reads belongs to the other
// language: Han characters in the English UI, except a language's own name.
bool readsInChineseInTheEnglishUi(const QString& text);
// One line of the report: "untranslated <where> \"<text>\"".
QString untranslatedTextLine(const UnfitText& text);

}  // namespace vex::app
