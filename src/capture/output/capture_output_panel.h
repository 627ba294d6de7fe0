#pragma once
// The save panel of a screenshot: Qt's own file dialog (so tests can drive
// it), PNG only, proposing the default screenshot name, brought to the front
// of the stay-on-top capture windows.

#include <QString>

#include <optional>

class QWidget;

namespace vex::capture {

// Places the panel whole on its monitor (its parent's, else the pointer's)
// and makes it the active front window.
void presentPanelFrontmost(QWidget* panel);

// Screenshots are PNG data, so their file name says so: a name that does not
// end in ".png" (any case) gets ".png" appended ("shot.jpg" -> "shot.jpg.png").
QString pngFileNameForTypedName(const QString& typed);

// The confirmed path (always ending in ".png"), or none when the user
// cancels. Replacing an existing file is confirmed in the panel, for the
// name that is written.
std::optional<QString> runScreenshotSavePanel(const QString& proposedFileName, QWidget* parent = nullptr);
// The same panel for a GIF recording (GIF only, ".gif" added).
std::optional<QString> runGifSavePanel(const QString& proposedFileName, QWidget* parent = nullptr);
// The same panel for files of `nameFilter` (a pin's picture), `suffix`
// added to a name typed without one; modal.
std::optional<QString> runSavePanel(const QString& proposedFileName, const QString& nameFilter, const QString& suffix,
                                    QWidget* parent = nullptr);

}  // namespace vex::capture
