/*
 * Creates and configures the widgets of the settings pages so that they share fonts, text lookup
 * and tool tips. The factories look their text up, parent the widget to the given page and, apart
 * from the button, enlarge the frame where the text needs more room. The measuring functions use
 * the same fonts, so a page can work out its columns before it creates a control.
 */
#include "settings/settings_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

#include "app/text/localized_text.h"

namespace vex::settings {

namespace {
QFont systemFont(int pixelSize) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  return font;
}
}  // namespace

// Measures the text as passed, without lookup; the 2 extra pixels are part of the result, so an
// advance of 90 gives 92.
int settingsTextWidth(const QString& text, int pixelSize) {
  return QFontMetrics(systemFont(pixelSize)).horizontalAdvance(text) + 2;
}

int settingsCheckboxWidth(const QString& chinese) {
  // A temporary without a parent, never shown; it must use the font of settingsCheckbox for the
  // two widths to agree.
  QCheckBox box(app::localizedText(chinese));
  box.setFont(systemFont(13));
  return box.sizeHint().width();
}

QLabel* settingsLabel(const QString& chinese, const QRect& frame, QWidget* parent) {
  const QString text = app::localizedText(chinese);
  auto* label = new QLabel(parent);
  label->setFont(systemFont(13));
  label->setText(text);
  // A title longer than its place widens its label; the page makes room for it.
  label->setGeometry(QRect(frame.topLeft(), QSize(std::max(frame.width(), settingsTextWidth(text, 13)), frame.height())));
  label->setToolTip(text);
  return label;
}

QLabel* settingsDescriptionLabel(const QString& chinese, const QRect& frame, QWidget* parent) {
  const QString text = app::localizedText(chinese);
  auto* label = new QLabel(text, parent);
  // Font and wrapping are set before heightForWidth is asked, as its result depends on both.
  label->setFont(systemFont(12));
  label->setWordWrap(true);
  // Two lines where one does not hold the text: the label grows downwards.
  label->setGeometry(QRect(frame.topLeft(), QSize(frame.width(), std::max(frame.height(), label->heightForWidth(frame.width())))));
  label->setToolTip(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
  label->setPalette(palette);
  return label;
}

QCheckBox* settingsCheckbox(const QString& chinese, const QRect& frame, QWidget* parent) {
  const QString text = app::localizedText(chinese);
  auto* box = new QCheckBox(text, parent);
  box->setFont(systemFont(13));
  box->setGeometry(QRect(frame.topLeft(), QSize(std::max(frame.width(), box->sizeHint().width()), frame.height())));
  box->setToolTip(text);
  return box;
}

QPushButton* settingsPrimaryButton(const QString& chinese, const QRect& frame, QWidget* parent) {
  auto* button = new QPushButton(app::localizedText(chinese), parent);
  button->setGeometry(frame);
  button->setDefault(true);
  button->setAutoDefault(true);
  return button;
}

void configureSingleLineTruncatingField(QLineEdit* field) {
  // textChanged reports later changes only, so the present text is set by hand.
  field->setToolTip(field->text());
  QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) { field->setToolTip(text); });
}

void configureTruncatingPopUp(QComboBox* popUp) {
  // Keeps the longest entry from setting the box's size hint; the tool tip shows the current entry
  // whole.
  popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  popUp->setToolTip(popUp->currentText());
  QObject::connect(popUp, &QComboBox::currentTextChanged, popUp,
                   [popUp](const QString& text) { popUp->setToolTip(text); });
}

QString statusColorName(bool error) { return error ? QStringLiteral("#d70015") : QStringLiteral("#248a3d"); }

}  // namespace vex::settings
