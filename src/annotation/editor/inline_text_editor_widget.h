#pragma once
// The inline text editor: a transparent child widget of the capture view that
// shows an editable text item drawn through the edited item's rotation (Qt
// widgets themselves cannot rotate). It types plain text only (paste, the
// middle-click primary selection and drops included), takes input-method
// text, and takes clicks only inside its rotated box away from the item's
// handles. Every key it gets stays with it (Esc asks to cancel), except a
// shortcut of its host that the text has no use for at the moment.

#include <QGraphicsView>
#include <QPointF>
#include <QRegion>
#include <functional>
#include <vector>

#include "annotation/editor/text_editing_rules.h"
#include "annotation/render/text_wrap.h"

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
  // Where each paragraph breaks into lines: the finished text's lines, so
  // that the editor shows the lines the item will (none: a line a paragraph).
  void setLineBreaker(std::function<std::vector<WrappedLine>(const QString&)> breaker);
  // Places the editor over the box: `layout` in view points (y up) of a view
  // `viewHeight` high; `scale` the whiteboard zoom (handles grow with it).
  void applyLayout(const InlineEditorLayout& layout, double viewHeight, double scale);
  // Caret after the last character, keyboard focus here.
  void focusAtEnd();
  // Text being composed by an input method and not committed yet.
  bool isComposing() const;
  // Whether the text has a use for the key now (a selection to copy, typing
  // to undo, a character to type).
  bool usesKey(const QKeyEvent& event) const;
  // The region (widget coordinates) that takes clicks; the pointer elsewhere
  // over the widget goes on to the capture view.
  QRegion clickRegion() const { return clickRegion_; }

  std::function<void(const QString&)> onTextEdited;
  std::function<void()> onCancel;
  // A shortcut of the host (the capture's copy, save, undo, redo): when the
  // text has no use for it, the key goes on to the host.
  std::function<bool(const QKeyEvent&)> isHostShortcut;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool leavesKeyToHost(const QKeyEvent& event) const;

  QGraphicsScene* scene_;
  InlineEditorTextItem* item_;
  bool settingText_ = false;
  QRegion clickRegion_;
  // A press outside the click region: it and its drag go to the capture view.
  bool passingPress_ = false;
};

}  // namespace vex::annotation
