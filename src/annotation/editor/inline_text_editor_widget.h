#pragma once
// The inline text editor: a transparent child widget of the capture view that
// shows an editable text item drawn through the edited item's rotation (Qt
// widgets themselves cannot rotate). It types plain text only (paste, the
// middle-click primary selection and drops included), takes input-method
// text, and takes clicks only inside its rotated box away from the item's
// handles. Every key it gets stays with it: Esc asks to cancel.

#include <QGraphicsView>
#include <QPointF>
#include <functional>

#include "annotation/editor/text_editing_rules.h"

class QGraphicsScene;

namespace vex::annotation {

class InlineEditorTextItem;

class InlineTextEditorWidget final : public QGraphicsView {
 public:
  explicit InlineTextEditorWidget(QWidget* captureView);
  ~InlineTextEditorWidget() override;

  void setText(const QString& text);
  QString text() const;
  void setTextFont(const QFont& font);
  // The text's colour; the caret stays black whatever it is.
  void setTextColor(const QColor& color);
  QColor caretColor() const;
  // Slant for an italic without an italic face, drawn about each line's baseline.
  void setTextShear(double shear);
  double textShear() const;
  // Places the editor over the box: `layout` in view points (y up) of a view
  // `viewHeight` high; `scale` the whiteboard zoom (handles grow with it).
  void applyLayout(const InlineEditorLayout& layout, double viewHeight, double scale);
  // Caret after the last character, keyboard focus here.
  void focusAtEnd();
  // Text being composed by an input method and not committed yet.
  bool isComposing() const;
  // The region (widget coordinates) that takes clicks.
  QRegion clickRegion() const { return mask(); }

  std::function<void(const QString&)> onTextEdited;
  std::function<void()> onCancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QGraphicsScene* scene_;
  InlineEditorTextItem* item_;
  bool settingText_ = false;
};

}  // namespace vex::annotation
