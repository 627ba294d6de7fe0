#pragma once
// The dock's windows: the managed dock and search panels (kept above other
// windows, off the taskbar) and the hover preview, which takes no input.

#include <QImage>
#include <QWidget>

class QLineEdit;

namespace vex::history::dock {

// A borderless managed window kept above ordinary ones, cut to a rounded
// outline of `cornerRadius`: without a compositor the see-through corners of
// a translucent window show black.
QWidget* makeDockPanel(double cornerRadius);
// Cuts the window to its rounded outline (again after every resize).
void cutToRoundedOutline(QWidget* window, double cornerRadius);
// Makes the panel the focused window (the keyboard goes to it).
void activatePanel(QWidget* panel);

class PreviewPanel final : public QWidget {
 public:
  PreviewPanel();
  void setImage(const QImage& image) {
    image_ = image;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
};

// The search panel's content: a dark rounded background holding the field.
class SearchBackground final : public QWidget {
 public:
  explicit SearchBackground(QWidget* parent);
  QLineEdit* field() const { return field_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLineEdit* field_;
};

}  // namespace vex::history::dock
