/*
 * Pure functions over the values they are given: which key presses a text field takes, whether an
 * edit fits a length cap, and how a text box is placed on screen, resized and limited in width.
 * Nothing is kept between calls, so they can be used in any order. The box functions share one
 * frame, with y growing downward and the rotation in radians about the centre.
 */
#include "annotation/editor/text_editing_rules.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vex::annotation {

bool textFieldUsesKey(const QKeyEvent& event, const TextFieldKeyState& state) {
  // These four return at once, so a refused one, such as Copy with nothing selected, never reaches
  // the broader rules below.
  if (event.matches(QKeySequence::Copy)) return state.hasSelection;
  if (event.matches(QKeySequence::Cut)) return state.hasSelection && !state.readOnly;
  if (event.matches(QKeySequence::Undo)) return state.canUndo && !state.readOnly;
  if (event.matches(QKeySequence::Redo)) return state.canRedo && !state.readOnly;
  const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
  // A character typed (AltGr gives characters too), or a plain editing and moving key.
  if (!(chord & (Qt::ControlModifier | Qt::MetaModifier)) && !event.text().isEmpty() && event.text().at(0).isPrint())
    return !state.readOnly;
  // Shift is not in the mask, so Shift+Left counts as a plain key. Such keys are taken in a
  // read-only field too.
  if (!chord) return true;
  // Chords the field's own editing takes.
  static const QKeySequence::StandardKey kEditing[] = {
      QKeySequence::Paste,           QKeySequence::SelectAll,          QKeySequence::DeleteStartOfWord,
      QKeySequence::DeleteEndOfWord, QKeySequence::DeleteCompleteLine, QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,  QKeySequence::SelectPreviousWord,
      QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
      QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument};
  for (const QKeySequence::StandardKey key : kEditing)
    if (event.matches(key)) return true;
  return false;
}

bool textEditWouldExceedCap(qsizetype currentLength, qsizetype replacedLength, qsizetype replacementLength,
                            qsizetype cap) {
  // Exactly reaching the cap is allowed: at length 10 with cap 10, replacing 3 units by 3 passes,
  // by 4 does not.
  return currentLength - replacedLength + replacementLength > cap;
}

QString capTextLength(const QString& text, qsizetype cap) {
  if (text.size() <= cap) return text;
  qsizetype n = std::max<qsizetype>(cap, 0);
  // Reading at n stays in range because the text is longer than the cap here. With cap 3 and two
  // letters before a pair, n drops from 3 to 2.
  if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) --n;
  return text.left(n);
}

InlineEditorLayout inlineEditorLayout(const TextBox& box, QPointF viewCentre, double scale) {
  // Keeps a zero or negative zoom from giving a zero font size or a mirrored frame.
  const double s = std::max(scale, 0.000001);
  InlineEditorLayout layout;
  // The frame is the box inset by 5 pt left and right and 4 pt top and bottom, at the zoom.
  layout.centre = viewCentre;
  // A 200 by 56 box at zoom 2 gives 380 by 96.
  layout.frameSize = QSizeF(std::max(s * (box.width - 10), 1.0), std::max(s * (box.height - 8), 1.0));
  layout.fontSize = box.fontSize * s;
  layout.containerInset = s;
  // The sign turns because the box's y axis runs down and the view's runs up.
  layout.rotationRadians = -box.rotation;
  return layout;
}

TextBox resizeTextBoxKeepingTopLeft(const TextBox& box, double width, double height) {
  TextBox out = box;
  // The centre moves by half the growth, turned into the box's axes. Upright, a width from 100 to
  // 140 moves it 20 right and the left edge stays.
  const double dx = (width - box.width) / 2, dy = (height - box.height) / 2;
  const double c = std::cos(box.rotation), s = std::sin(box.rotation);
  out.centerX += dx * c - dy * s;
  out.centerY += dx * s + dy * c;
  out.width = width;
  out.height = height;
  return out;
}

double textBoxWidthLimit(const TextBox& box, const QRectF& area, double least) {
  const double c = std::cos(box.rotation), s = std::sin(box.rotation);
  const double hw = box.width / 2, hh = box.height / 2;
  const QPointF corner(box.centerX - hw * c + hh * s, box.centerY - hw * s - hh * c);
  constexpr double kSlack = 1e-6;
  if (corner.x() < area.left() - kSlack || corner.x() > area.right() + kSlack || corner.y() < area.top() - kSlack ||
      corner.y() > area.bottom() + kSlack)
    return std::numeric_limits<double>::infinity();
  // Where the ray from the corner along the box's x axis leaves the area.
  double reach = std::numeric_limits<double>::infinity();
  // A direction within the slack of zero counts as parallel to that edge, which avoids dividing by
  // almost nothing.
  if (c > kSlack) reach = std::min(reach, (area.right() - corner.x()) / c);
  if (c < -kSlack) reach = std::min(reach, (area.left() - corner.x()) / c);
  if (s > kSlack) reach = std::min(reach, (area.bottom() - corner.y()) / s);
  if (s < -kSlack) reach = std::min(reach, (area.top() - corner.y()) / s);
  // The minimum wins even where it passes the edge of the area.
  return std::max(reach, least);
}

}  // namespace vex::annotation
