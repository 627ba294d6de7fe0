#pragma once
// Alerts (message boxes) wide enough for their titles: a window manager cuts
// a title that is wider than its window, and a message box sizes itself for
// its text alone. Paths in their texts wrap between the path's parts.

class QApplication;
class QMessageBox;

namespace vex::app {

// The title of our alerts: the program's name. An alert asks or tells in its
// text, so its title bar never repeats its question (nor cuts it).
inline constexpr char kAlertTitle[] = "Vexmora";

// The least width of an alert whose title bar shows the whole title.
int alertWidthForTitle(QMessageBox& alert);

// From now on every alert the program shows is at least that wide, and its
// paths wrap only after a '/'.
void keepAlertsWideEnoughForTheirTitles(QApplication& application);

}  // namespace vex::app
