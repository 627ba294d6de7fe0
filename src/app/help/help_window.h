#pragma once
// The built-in user guide: a bar of eight section buttons (wrapped onto
// more rows where their titles need it) above a read-only
// rich-text pane that shows the section in the current UI language.

#include "app/placement/window_placement.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QTextDocument;
class QTextEdit;

namespace vex::app {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows a section; nothing happens for an index above 7.
  void helpNavigateToSection(int index);
  int currentSection() const;
  QTextEdit* helpTextView() const { return helpTextView_; }
  QButtonGroup* helpNavigationControl() const { return helpNavigationControl_; }
  // Where its content opens: centred on a monitor that holds it, else
  // sized to the largest.
  const ScreenArea& openingPlace() const { return openingPlace_; }

 private:
  ScreenArea openingPlace_;
  QTextEdit* helpTextView_ = nullptr;
  QButtonGroup* helpNavigationControl_ = nullptr;
};

// Columns of the section buttons: all in one row when `count` buttons
// `buttonWidth` wide fit in `rowWidth`, else as few rows as need be, filled evenly.
int helpSectionColumns(int count, int rowWidth, int buttonWidth);

// The formatted text of a help section (the pane's document).
void helpAttributedStringForContent(const QString& text, QTextDocument& document, const QColor& accent,
                                    const QColor& label);

// Builds the window when there is none (section 0 in the current language),
// then limits it to its screen's available size and brings it to the front.
void showHelp();
HelpWindow* currentHelpWindow();

}  // namespace vex::app
