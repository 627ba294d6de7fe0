/*
 * Builds the guide window and keeps at most one reachable through a shared guarded pointer. The
 * constructor sizes the window, lays out the section buttons and ends by opening section 0. From
 * then on a button click and a direct call both go through helpNavigateToSection, which rebuilds
 * the pane's document from the section's text and checks the matching button. The checked button
 * is the only record of the current section. showHelp creates the window or reuses the open one,
 * and closing it deletes it.
 */
#include "app/help/help_window.h"

#include "app/help/help_content.h"
#include "app/help/help_formatting.h"
#include "app/placement/screen_areas.h"
#include "app/text/localized_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vex::app {

namespace {

// The designed content size and the least size a person may shrink it to.
constexpr int kHelpWidth = 680, kHelpHeight = 820;
constexpr int kHelpMinimumWidth = 600, kHelpMinimumHeight = 420;

// The window deletes itself on close, and QPointer then turns null, so the next showHelp sees that
// it must build a new one.
QPointer<HelpWindow>& helpWindowPointer() {
  static QPointer<HelpWindow> window;
  return window;
}

QFont helpFont(qreal pixelSize, bool semibold) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(static_cast<int>(pixelSize));
  if (semibold) font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

// Replaces whatever the document held. Each line becomes one text block, and its kind decides
// font, colour and the space below it.
void helpAttributedStringForContent(const QString& text, QTextDocument& document, const QColor& accent,
                                    const QColor& label) {
  document.clear();
  const std::vector<HelpLine> lines = helpLinesForContent(text.toStdString());
  QTextCursor cursor(&document);
  QTextCharFormat base;
  base.setFont(helpFont(12, false));
  base.setForeground(label);
  QTextBlockFormat paragraph;
  paragraph.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
  paragraph.setBottomMargin(3);
  bool first = true;
  for (const HelpLine& line : lines) {
    QTextBlockFormat block = paragraph;
    if (line.kind == HelpLineKind::Heading) block.setBottomMargin(7);
    if (first) {
      // A cleared document still has one empty block. The first line takes it over; inserting a
      // block here would leave a blank paragraph on top.
      cursor.setBlockFormat(block);
      first = false;
    } else {
      cursor.insertBlock(block);
    }
    const QString whole = QString::fromStdString(line.text);
    QTextCharFormat format = base;
    switch (line.kind) {
      case HelpLineKind::Heading:
        format.setFont(helpFont(15, true));
        format.setForeground(accent);
        cursor.insertText(whole, format);
        break;
      case HelpLineKind::SubHeading:
        format.setFont(helpFont(12, true));
        cursor.insertText(whole, format);
        break;
      case HelpLineKind::Remark: {
        // labelBytes counts UTF-8 bytes, so the label is cut from the std::string before
        // conversion. The rest is then cut by the label's QString length: "提示：" is 9 bytes but 3
        // QChars.
        const QString labelText = QString::fromStdString(line.text.substr(0, line.labelBytes));
        QTextCharFormat labelFormat = base;
        labelFormat.setFont(helpFont(12, true));
        labelFormat.setForeground(accent);
        QColor wash = accent;
        wash.setAlphaF(0.08f);
        labelFormat.setBackground(wash);
        cursor.insertText(labelText, labelFormat);
        cursor.insertText(whole.mid(labelText.size()), base);
        break;
      }
      case HelpLineKind::Body:
        cursor.insertText(whole, base);
        break;
    }
  }
}

// Finds how many buttons fit, the rows that takes, then spreads the buttons evenly over those
// rows. With 8 buttons 100 wide in a row of 564, 5 fit, so 2 rows are needed and the result is 4
// columns, not 5 and 3.
int helpSectionColumns(int count, int rowWidth, int buttonWidth) {
  if (count <= 0) return 1;
  // Clamping to at least 1 keeps the divisions below valid when a button is wider than the row. A
  // width of 0 or less counts as everything fitting.
  const int fit = buttonWidth > 0 ? std::clamp(rowWidth / buttonWidth, 1, count) : count;
  const int rows = (count + fit - 1) / fit;
  return (count + rows - 1) / rows;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(localizedText(QStringLiteral("Vexmora 完整使用帮助")));
  // Whole on a monitor that holds it; on a smaller one as large as the
  // monitor allows, down to any least size, its pane scrolling.
  openingPlace_ = windowOpening(kHelpWidth, kHelpHeight, screenAreas());
  // The minimum may not exceed the opening size, or the resize below would be forced larger than
  // the monitor allows.
  setMinimumSize(std::min(kHelpMinimumWidth, openingPlace_.width), std::min(kHelpMinimumHeight, openingPlace_.height));
  resize(openingPlace_.width, openingPlace_.height);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 20, 18, 16);
  layout->setSpacing(10);

  auto* bar = new QGridLayout;
  bar->setSpacing(0);
  helpNavigationControl_ = new QButtonGroup(this);
  helpNavigationControl_->setExclusive(true);
  std::vector<QPushButton*> buttons;
  int widest = 0;
  for (int i = 0; i < static_cast<int>(kHelpSectionCount); ++i) {
    const char* title = helpSection(i).title;
    // The section titles follow the language of the build's table, not the pane.
    const QString shown = uiLanguageIsEnglish() ? QString::fromUtf8(englishTextForChinese(title))
                                                : QString::fromUtf8(title);
    // "&" would be taken for a mnemonic marker ("Capture & Annotate").
    auto* button = new QPushButton(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    button->setCheckable(true);
    button->setAutoDefault(false);
    // Ignoring the width hint lets the equal column stretches give all buttons the same width; the
    // minimum set further down keeps the longest title readable.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFixedHeight(28);
    // The button's id is its section index, so idClicked can feed helpNavigateToSection directly.
    helpNavigationControl_->addButton(button, i);
    buttons.push_back(button);
    widest = std::max(widest, button->sizeHint().width());
  }
  // Sections share a row while every title fits even in the narrowest window,
  // else they wrap onto as few even rows as need be.
  const int row = minimumWidth() - layout->contentsMargins().left() - layout->contentsMargins().right();
  // The row is measured from the minimum width, so setMinimumSize has to come before this.
  const int columns = helpSectionColumns(static_cast<int>(buttons.size()), row, widest);
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    buttons[i]->setMinimumWidth(widest);
    // Fills row by row: with 4 columns, button 5 lands in row 1, column 1.
    bar->addWidget(buttons[i], i / columns, i % columns);
  }
  for (int c = 0; c < columns; ++c) bar->setColumnStretch(c, 1);
  layout->addLayout(bar);
  connect(helpNavigationControl_, &QButtonGroup::idClicked, this, &HelpWindow::helpNavigateToSection);

  helpTextView_ = new QTextEdit(this);
  helpTextView_->setReadOnly(true);
  helpTextView_->setTextInteractionFlags(Qt::NoTextInteraction);
  helpTextView_->setLineWrapMode(QTextEdit::WidgetWidth);
  helpTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  helpTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  helpTextView_->document()->setDocumentMargin(12);
  layout->addWidget(helpTextView_, 1);

  auto* close = new QPushButton(localizedText(QStringLiteral("关闭")), this);
  close->setFixedSize(86, 32);
  close->setDefault(true);  // Return closes the window
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  layout->addLayout(bottom);

  // Needs both the button group and the text view, so it comes after they are built.
  helpNavigateToSection(0);
}

void HelpWindow::helpNavigateToSection(int index) {
  if (index < 0 || index >= static_cast<int>(kHelpSectionCount)) return;
  const HelpSection& section = helpSection(static_cast<std::size_t>(index));
  const QString text = QString::fromUtf8(uiLanguageIsEnglish() ? section.english : section.chinese);
  // The colours are written into the text's formats, taken from the palette at the time of this
  // call.
  helpAttributedStringForContent(text, *helpTextView_->document(), palette().color(QPalette::Highlight),
                                 palette().color(QPalette::WindowText));
  helpTextView_->moveCursor(QTextCursor::Start);
  helpTextView_->verticalScrollBar()->setValue(0);
  helpTextView_->viewport()->update();
  // Matters when the call did not come from a click. The exclusive group unchecks the previous
  // button, and setChecked does not emit idClicked, so this cannot call itself again.
  if (QAbstractButton* button = helpNavigationControl_->button(index)) button->setChecked(true);
}

int HelpWindow::currentSection() const { return helpNavigationControl_->checkedId(); }

HelpWindow* currentHelpWindow() { return helpWindowPointer(); }

void showHelp() {
  QPointer<HelpWindow>& window = helpWindowPointer();
  // Remembered before the window is built, because the placement below is for a new window only.
  const bool fresh = !window;
  if (fresh) window = new HelpWindow;
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  // Repeated on each call, so a window that was moved to another monitor gets that monitor's
  // limit.
  if (screen) window->setMaximumSize(screen->availableGeometry().size());
  // A window already open stays where the user put it.
  if (fresh) moveWindowToPlace(*window, window->openingPlace());
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace vex::app

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_help_window.cpp"
