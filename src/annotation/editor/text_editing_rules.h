#pragma once
// Plain rules of the inline text editor: the length cap of a text and where
// the editor widget goes over an item's box (on a zoomed whiteboard too).

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "annotation/render/text_fonts.h"

class QKeyEvent;

namespace vex::annotation {

// The longest text an item holds, in UTF-16 units.
inline constexpr qsizetype kTextLengthCap = 524288;

// True when replacing `replacedLength` units of a text of `currentLength` by
// `replacementLength` units would pass the cap.
bool textEditWouldExceedCap(qsizetype currentLength, qsizetype replacedLength, qsizetype replacementLength,
                            qsizetype cap = kTextLengthCap);
// The text cut to the cap; a cut never splits a surrogate pair (the cut moves
// back to the start of the pair).
QString capTextLength(const QString& text, qsizetype cap = kTextLengthCap);

// What a text field can do at the moment, for the keys it shares with the
// capture around it.
struct TextFieldKeyState {
  bool hasSelection = false;
  bool canUndo = false;
  bool canRedo = false;
  bool readOnly = false;
};
// Whether a text field has a use for the key now: typing, moving and editing
// keys always; copy and cut only with text selected, undo and redo only with
// something to undo or redo. A key it has no use for (Ctrl+S, Ctrl+C with
// nothing selected) is left to the capture's shortcuts.
bool textFieldUsesKey(const QKeyEvent& event, const TextFieldKeyState& state);

// The editor widget over a text box: a frame (view points, y up, its origin
// at the bottom-left) before rotation, the font size it draws at, the inset of
// its text container and the rotation about the frame's centre (radians,
// counter-clockwise as the item's rotation).
struct InlineEditorLayout {
  QPointF centre;       // view point
  QSizeF frameSize;     // view points
  double fontSize = 0;  // view points
  double containerInset = 1;
  double rotationRadians = 0;
};
// `viewCentre` is the box centre in view points (the whiteboard maps it);
// `scale` is 1 outside the whiteboard, the whiteboard's zoom on it.
InlineEditorLayout inlineEditorLayout(const TextBox& box, QPointF viewCentre, double scale);

// The box keeps its top-left corner (in its own rotated frame) when it takes
// a new width and height.
TextBox resizeTextBoxKeepingTopLeft(const TextBox& box, double width, double height);

// How wide a text box may grow, its top-left corner kept, before its lines
// wrap: from that corner along the box's own x axis to the edge of `area`
// (both in the y-down working frame), at least `least`. Unlimited (infinity)
// when the corner lies outside the area.
double textBoxWidthLimit(const TextBox& box, const QRectF& area, double least = 48);

}  // namespace vex::annotation
