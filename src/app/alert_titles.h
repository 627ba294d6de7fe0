#pragma once
// Alerts (message boxes) wide enough for their titles: a window manager cuts
// a title that is wider than its window, and a message box sizes itself for
// its text alone. Paths in their texts wrap between the path's parts.

#include <QString>

class QApplication;
class QFontMetricsF;
class QMessageBox;
class QScreen;

namespace vex::app {

// The title of our alerts: the program's name. An alert asks or tells in its
// text, so its title bar never repeats its question (nor cuts it).
inline constexpr char kAlertTitle[] = "Vexmora";

// The least width of an alert whose title bar shows the whole title.
int alertWidthForTitle(QMessageBox& alert);

// The widest unbreakable run of text an alert's detail shows whole on the
// screen: a message box grows no wider than a bound of the screen's width and
// cuts what goes beyond it.
int alertDetailRoom(const QScreen* screen);

// Each line of `lines` (one path a line) with every part between its '/' that
// is wider than `width` cut in its middle ("…"): a name that cannot wrap keeps
// its start and its end (".png") in sight, where it would lose its end at the
// alert's edge. Parts that fit, and the slashes, stay as they are.
QString pathPartsElidedInTheMiddle(const QString& lines, const QFontMetricsF& metrics, double width);

// From now on every alert the program shows is at least that wide, and its
// paths wrap only after a '/'.
void keepAlertsWideEnoughForTheirTitles(QApplication& application);

}  // namespace vex::app
