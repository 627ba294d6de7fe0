#include "annotation/editor/inline_text_editor_widget.h"

#include "annotation/editor/given_lines_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace vex::annotation {

// The edited text: plain text in, a length cap on every way in.
class InlineEditorTextItem final : public QGraphicsTextItem {
 public:
  InlineEditorTextItem() {
    setTextInteractionFlags(Qt::TextEditorInteraction);
    document()->setDocumentMargin(0);
    lines = new GivenLinesTextLayout(document());
    document()->setDocumentLayout(lines);
    document()->setUndoRedoEnabled(true);
    // Setting the margin is a step of the document's undo: only typing is.
    document()->clearUndoRedoStacks();
  }

  bool composing = false;
  // The document's layout (the document owns it).
  GivenLinesTextLayout* lines = nullptr;
  // The slant of an italic text whose family has no italic face (0: none).
  double shear = 0;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* givenOption, QWidget* widget) override {
    // The editor is borderless: no dashed focus frame around the text.
    QStyleOptionGraphicsItem plain = *givenOption;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QStyleOptionGraphicsItem* option = &plain;
    if (shear == 0) {
      QGraphicsTextItem::paint(painter, option, widget);
      return;
    }
    // Each line is slanted about its own baseline, as the finished text is:
    // the document is drawn once per line, sheared there and clipped to it.
    const QRectF bounds = boundingRect();
    const double reach = bounds.height() * shear + bounds.width();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QTextLayout* layout = block.layout();
      if (!layout) continue;
      const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const double top = origin.y() + line.y();
        const double baseline = top + line.ascent();
        painter->save();
        painter->setClipRect(QRectF(bounds.left() - reach, top, bounds.width() + 2 * reach, line.height()),
                             Qt::IntersectClip);
        painter->translate(0, baseline);
        painter->shear(-shear, 0);
        painter->translate(0, -baseline);
        QGraphicsTextItem::paint(painter, option, widget);
        painter->restore();
      }
    }
  }

  // The text takes the item's colour through its character formats, so the
  // palette's text colour is left to the caret, which stays black.
  void applyTextColor(const QColor& color, bool force = false) {
    if (!force && color == textColor_) return;
    textColor_ = color;
    // A colour is no edit of the text: it never becomes a step of undo.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    setDefaultTextColor(Qt::black);
    QTextCharFormat format;
    format.setForeground(color);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    all.mergeBlockCharFormat(format);
    QTextCursor caret = textCursor();
    caret.mergeCharFormat(format);
    setTextCursor(caret);
    document()->setUndoRedoEnabled(undo);
  }
  void reapplyTextColor() {
    if (textColor_.isValid()) applyTextColor(textColor_, true);
  }

  // Inserts plain text at the caret, refused when the text would pass the cap.
  void insertPlainText(const QString& raw, std::optional<QPointF> at = std::nullopt) {
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor = textCursor();
    if (at) {
      const int position = document()->documentLayout()->hitTest(*at, Qt::FuzzyHit);
      if (position >= 0) cursor.setPosition(position);
    }
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    if (text.isEmpty() || textEditWouldExceedCap(toPlainText().size(), selected, text.size())) return;
    cursor.insertText(text);
    setTextCursor(cursor);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Paste)) {
      insertPlainText(QApplication::clipboard()->text(QClipboard::Clipboard));
      event->accept();
      return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
      const QTextCursor cursor = textCursor();
      if (textEditWouldExceedCap(toPlainText().size(), cursor.selectionEnd() - cursor.selectionStart(), typed.size())) {
        event->accept();
        return;
      }
    }
    QGraphicsTextItem::keyPressEvent(event);
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    composing = !event->preeditString().isEmpty();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
      const QTextCursor cursor = textCursor();
      if (textEditWouldExceedCap(toPlainText().size(), cursor.selectionEnd() - cursor.selectionStart(), commit.size())) {
        QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
        QGraphicsTextItem::inputMethodEvent(&preeditOnly);
        return;
      }
    }
    QGraphicsTextItem::inputMethodEvent(event);
  }
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton) {
      // The primary selection goes in as plain text where the click is.
      insertPlainText(QApplication::clipboard()->text(QClipboard::Selection), event->pos());
      event->accept();
      return;
    }
    QGraphicsTextItem::mousePressEvent(event);
  }
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override { event->accept(); }

 private:
  QColor textColor_;

 protected:
  void dropEvent(QGraphicsSceneDragDropEvent* event) override {
    if (event->mimeData()->hasText()) insertPlainText(event->mimeData()->text(), event->pos());
    event->acceptProposedAction();
  }
};

InlineTextEditorWidget::InlineTextEditorWidget(QWidget* captureView)
    : QGraphicsView(captureView), scene_(new QGraphicsScene(this)), item_(new InlineEditorTextItem) {
  setObjectName(QStringLiteral("inlineTextEditor"));
  setScene(scene_);
  scene_->addItem(item_);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setBackgroundBrush(Qt::NoBrush);
  setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
  viewport()->setAutoFillBackground(false);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setCursor(Qt::IBeamCursor);
  viewport()->installEventFilter(this);
  // The capture window, not this widget, holds the keyboard: the scene counts
  // as active from the start so that the keys handed to it reach the text.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(scene_, &activate);
  scene_->setFocusItem(item_);
  connect(item_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (settingText_ || !onTextEdited) return;
    onTextEdited(item_->toPlainText());
  });
}

InlineTextEditorWidget::~InlineTextEditorWidget() = default;

void InlineTextEditorWidget::setText(const QString& text) {
  if (item_->toPlainText() == text) return;
  settingText_ = true;
  const int position = item_->textCursor().position();
  item_->setPlainText(text);
  item_->reapplyTextColor();
  QTextCursor cursor(item_->document());
  cursor.setPosition(std::min(position, static_cast<int>(text.size())));
  item_->setTextCursor(cursor);
  settingText_ = false;
}

QString InlineTextEditorWidget::text() const { return item_->toPlainText(); }

void InlineTextEditorWidget::setTextFont(const QFont& font) { item_->setFont(font); }

void InlineTextEditorWidget::setTextColor(const QColor& color) {
  settingText_ = true;
  item_->applyTextColor(color);
  settingText_ = false;
}

void InlineTextEditorWidget::setTextShear(double shear) {
  if (item_->shear == shear) return;
  item_->shear = shear;
  item_->update();
}

void InlineTextEditorWidget::setLineBreaker(std::function<std::vector<WrappedLine>(const QString&)> breaker) {
  item_->lines->setLineBreaker(std::move(breaker));
}

double InlineTextEditorWidget::textShear() const { return item_->shear; }

QColor InlineTextEditorWidget::caretColor() const { return item_->defaultTextColor(); }

void InlineTextEditorWidget::applyLayout(const InlineEditorLayout& layout, double viewHeight, double scale) {
  const double s = std::max(scale, 0.000001);
  const double w = layout.frameSize.width(), h = layout.frameSize.height();
  const QPointF centre(layout.centre.x(), viewHeight - layout.centre.y());  // widget space is y down
  // Counter-clockwise on the screen in y-up points is clockwise-negative here.
  const double degrees = -layout.rotationRadians * 180.0 / std::numbers::pi;
  QTransform around;
  around.translate(centre.x(), centre.y()).rotate(degrees);
  const QRectF frame(-w / 2, -h / 2, w, h);
  const QPolygonF framePolygon = around.map(QPolygonF(frame));
  // The widget covers the rotated frame; its scene is in capture-view coordinates.
  const QRect bounds = framePolygon.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
  setGeometry(bounds);
  setSceneRect(QRectF(bounds));
  item_->setTransformOriginPoint(QPointF(w / 2 - layout.containerInset, h / 2));
  item_->setPos(centre + QPointF(-w / 2 + layout.containerInset, -h / 2));
  item_->setRotation(degrees);
  // Clicks are taken inside the rotated frame, away from the six handles of
  // the item's box (which lies 5 pt and 4 pt outside the frame).
  QPainterPath clickable;
  clickable.addPolygon(framePolygon.translated(-bounds.topLeft()));
  const double bw = w / 2 + 5 * s, bh = h / 2 + 4 * s;
  const QPointF handles[6] = {{-bw, -bh}, {0, -bh}, {0, bh}, {bw, -bh}, {-bw, bh}, {bw, bh}};
  QPainterPath handleAreas;
  for (const QPointF& handle : handles) {
    handleAreas.addEllipse(around.map(handle) - QPointF(bounds.topLeft()), 13 * s, 13 * s);
  }
  clickable = clickable.subtracted(handleAreas);
  // Not a widget mask: a mask clips the painting too, and the letters under
  // the handles' reach would not show while they are typed.
  clickRegion_ = QRegion(clickable.toFillPolygon().toPolygon());
  raise();
  show();
}

// The pointer outside the click region (a handle's reach, the widget's margin)
// is the capture view's: its presses, the drags they start and its moves go
// there, with the view's own cursor.
bool InlineTextEditorWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport()) return QGraphicsView::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = viewport()->mapTo(this, mouse->position().toPoint());
      const bool pressing = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
      if (pressing && !passingPress_) passingPress_ = !clickRegion_.contains(at);
      const bool pass = passingPress_ || (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton &&
                                          !clickRegion_.contains(at));
      if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        if (pass) {
          unsetCursor();
        } else {
          setCursor(Qt::IBeamCursor);
        }
      }
      if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) {
        const bool wasPassing = passingPress_;
        passingPress_ = false;
        if (!wasPassing) return QGraphicsView::eventFilter(watched, event);
      } else if (!pass) {
        return QGraphicsView::eventFilter(watched, event);
      }
      QWidget* host = parentWidget();
      if (!host) return true;
      QMouseEvent forwarded(event->type(), mapTo(host, QPointF(at)), mouse->globalPosition(), mouse->button(),
                            mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
      forwarded.setTimestamp(mouse->timestamp());
      QApplication::sendEvent(host, &forwarded);
      return true;
    }
    default: return QGraphicsView::eventFilter(watched, event);
  }
}

void InlineTextEditorWidget::focusAtEnd() {
  QTextCursor cursor(item_->document());
  cursor.movePosition(QTextCursor::End);
  item_->setTextCursor(cursor);
  setFocus(Qt::OtherFocusReason);
  scene_->setFocusItem(item_, Qt::OtherFocusReason);
}

bool InlineTextEditorWidget::isComposing() const { return item_->composing; }

bool InlineTextEditorWidget::usesKey(const QKeyEvent& event) const {
  if (item_->composing) return true;
  const QTextDocument* document = item_->document();
  return textFieldUsesKey(event, {item_->textCursor().hasSelection(), document->isUndoAvailable(),
                                  document->isRedoAvailable(), false});
}

bool InlineTextEditorWidget::leavesKeyToHost(const QKeyEvent& event) const {
  return isHostShortcut && isHostShortcut(event) && !usesKey(event);
}

void InlineTextEditorWidget::keyReleaseEvent(QKeyEvent* event) {
  QApplication::sendEvent(scene_, event);
  event->accept();
}

void InlineTextEditorWidget::keyPressEvent(QKeyEvent* event) {
  if (leavesKeyToHost(*event)) {
    event->ignore();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    if (onCancel) onCancel();
  } else {
    // Straight to the text: the view itself never scrolls.
    QApplication::sendEvent(scene_, event);
  }
  // Keys typed into a text never act on the capture behind it.
  event->accept();
}

bool InlineTextEditorWidget::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Shortcuts of the capture (Ctrl+Z, Delete, letters) are the text's here,
    // while it has a use for them.
    if (leavesKeyToHost(*static_cast<QKeyEvent*>(event))) return QGraphicsView::event(event);
    event->accept();
    return true;
  }
  return QGraphicsView::event(event);
}

}  // namespace vex::annotation
