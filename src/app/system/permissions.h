#pragma once
// The two permission checks and the description label of a permission row.
// Called on the main thread; neither check ever prompts the user.

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace vex::app {

// On X11 every client may read the screen, so capture is always allowed.
bool hasScreenCapturePermission();
// "Trusted for Accessibility": the desktop's accessibility bus (AT-SPI) is
// enabled, so element recognition, selection reading and smart paste can
// reach other applications.
bool hasAccessibilityPermission();

// A read-only label for a permission row: the Chinese text shown through
// localizedText, the given frame (in the parent's widget coordinates), the
// secondary text colour, the UI font at 12 px, word-wrapped to at most two
// lines.
QLabel* permissionDescriptionLabelWithText(const QString& chineseText, const QRect& frame, QWidget* parent = nullptr);

}  // namespace vex::app
