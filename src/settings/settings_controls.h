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

// A one-line label, text looked up, cut at the tail, the text as tool tip.
QLabel* settingsLabel(const QString& chinese, const QRect& frame, QWidget* parent);
// Two lines at most, smaller, in the secondary text colour.
QLabel* settingsDescriptionLabel(const QString& chinese, const QRect& frame, QWidget* parent);
QCheckBox* settingsCheckbox(const QString& chinese, const QRect& frame, QWidget* parent);
// The title is shown as passed; Return presses it.
QPushButton* settingsPrimaryButton(const QString& chinese, const QRect& frame, QWidget* parent);
// Single line, the text as tool tip.
void configureSingleLineTruncatingField(QLineEdit* field);
void configureTruncatingPopUp(QComboBox* popUp);

// Colours of the status lines.
QString statusColorName(bool error);

}  // namespace vex::settings
