#pragma once
// Alerts and small dialogs (message boxes, file dialogs, our own small
// dialogs) open whole on one monitor: the monitor of their parent window,
// else the one under the pointer, else the primary; on a desk of monitors of
// different sizes Qt would centre one on its parent or on the pointer's
// monitor without room for the title bar, and a tall one across the border
// between two monitors. Placed once, as each is first shown, for every
// caller alike.

class QApplication;
class QWidget;

namespace vex::app {

// Places `dialog` where it opens (dialogOpening) at its present size, a file
// dialog wide enough for its folder's path where the monitor allows; a
// monitor lower or narrower than its least size still shows it whole.
void placeDialogWholeOnOneMonitor(QWidget& dialog);

// From now on every dialog the program shows is placed so at its first show,
// and again at a later show that would leave it outside every monitor; a file
// dialog widens again for a folder with a longer path.
void openDialogsWholeOnOneMonitor(QApplication& application);

}  // namespace vex::app
