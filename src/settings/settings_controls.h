#pragma once
// The controls every settings page is made of, in one look.

#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vex::settings {

// Width a shown text needs in the settings' system font of that pixel size.
int settingsTextWidth(const QString& shown, int pixelSize = 13);
// A one-line label, text looked up, the text as tool tip; never cut: a text
// longer than the frame widens the label.
QLabel* settingsLabel(const QString& chinese, const QRect& frame, QWidget* parent);
// Wrapped at words, smaller, in the secondary text colour; a text that needs
// more lines than the frame holds makes the label taller.
QLabel* settingsDescriptionLabel(const QString& chinese, const QRect& frame, QWidget* parent);
// Width a settings check box needs for its looked-up title.
int settingsCheckboxWidth(const QString& chinese);
// A check box whose title is longer than the frame widens.
QCheckBox* settingsCheckbox(const QString& chinese, const QRect& frame, QWidget* parent);
// The title is shown as passed; Return presses it.
QPushButton* settingsPrimaryButton(const QString& chinese, const QRect& frame, QWidget* parent);
// Single line, the text as tool tip.
void configureSingleLineTruncatingField(QLineEdit* field);
void configureTruncatingPopUp(QComboBox* popUp);

// Colours of the status lines.
QString statusColorName(bool error);

}  // namespace vex::settings
