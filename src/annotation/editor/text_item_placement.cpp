// Placing new texts, numbered badges and stickers where the user clicks.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {

// The centre along one axis for an item of size s inside min..max; when the
// range is narrower than the item the upper bound wins.
double clampCentre(double value, double size, double min, double max) {
  // In a range of 0 to 100, an item of size 40 keeps its centre within 20 to 80. One of size 120
  // always gets 40, which puts its far edge on 100.
  return std::min(std::max(value, min + size / 2), max - size / 2);
}

// A new upright box of `kind` at `centre`; only the fields set are stored.
AnnotationItem newBoxItem(AnnotationKind kind, AnnotationCommon common, BoxBody body, QPointF centre, double width,
                          double height, double fontSize, double opacity) {
  // Replaces these fields whatever the caller set; the id, colour and text passed in stay.
  common.rotationRadians = 0.0;
  common.opacity = opacity;
  body.center = centre;
  body.width = width;
  body.height = height;
  body.fontSize = fontSize;
  return (AnnotationValue{kind, common, std::move(body), {}});
}

}  // namespace

// Nothing is added to the model here: the item goes to the editor with kNoIndex, which marks it as
// not stored yet.
void AnnotationEditor::beginTextAnnotationAtPoint(QPointF point) {
  commitTextEditor();
  const QRectF r = host_.annotationWorkingRect();
  if (r.width() < 60 || r.height() < 40) {
    showMessage(QStringLiteral("选区过小，无法添加文字"));
    return;
  }
  // Leaves 6 on each side within fixed limits: a rectangle 100 wide gives 88, one 1000 wide gives
  // 200.
  const double width = std::clamp(r.width() - 12, 48.0, 200.0);
  const double height = std::clamp(r.height() - 12, 28.0, 56.0);
  // The click is where the text starts: the left edge, kept far enough inside
  // for an empty text.
  const double u = measureTextBlock(QString(), tools.textFontFamily, tools.textBold, tools.textItalic,
                                    tools.textFontSize).width();
  double left = point.x();
  if (left > r.right() - u)
    left = r.right() - u;
  else if (left < r.left())
    left = r.left();
  // Across, the click fixes the left edge, so the box may reach past the right side. Up and down,
  // the whole box is kept inside.
  const QPointF centre(left + width / 2, clampCentre(point.y(), height, r.top(), r.bottom()));
  AnnotationCommon common;
  common.color = tools.annotationColor;
  BoxBody body;
  body.text = QString(QLatin1String(""));
  body.fontFamily = tools.textFontFamily.isNull() ? QString(QLatin1String("")) : tools.textFontFamily;
  body.bold = tools.textBold;
  body.italic = tools.textItalic;
  const AnnotationItem text = newBoxItem(AnnotationKind::Text, common, body, centre, width, height,
                                         tools.textFontSize, tools.annotationOpacity);
  openTextEditorForAnnotation(text, kNoIndex);
}

void AnnotationEditor::addStepBadgeAtPoint(QPointF point) {
  commitTextEditor();
  const QRectF r = host_.selectedRect();
  const qint64 shape = tools.stepBadgeShape;
  const double k = isLabelShape(shape) ? 1.24 : 1.0;
  // The largest height that fits with its width. For a label with size 60 in a selection 62 wide
  // and 100 high, 62 / 1.24 gives a height of 50 and a width of 62.
  const double h = std::min({tools.stepBadgeSize, r.width() / k, r.height()});
  // Written as a negated comparison so that a height that is not a number is refused too.
  if (!(h >= 16)) {
    showMessage(QStringLiteral("选区过小，无法添加步骤徽章"));
    return;
  }
  const double w = h * k;
  const QPointF centre(clampCentre(point.x(), w, r.left(), r.right()), clampCentre(point.y(), h, r.top(), r.bottom()));
  AnnotationCommon common;
  // Allocated before the caption is made, so the badge handed to createLinkedCaptionForOwner
  // already carries its id.
  common.annotationId = model.allocateAnnotationID();
  common.color = tools.annotationColor;
  BoxBody body;
  body.badgeShape = shape;
  const AnnotationItem badge =
      newBoxItem(AnnotationKind::Badge, common, body, centre, w, h, std::max(h / 2, 8.0), tools.annotationOpacity);
  const AnnotationItem caption = model.createLinkedCaptionForOwner(badge, tools);
  // The order matters: the lines below take the badge as second from the end and the caption as
  // last.
  model.appendAnnotationsAndRecord({badge, caption});
  const qint64 count = model.annotations.size();
  interaction.selection.selectText(count - 2);
  interaction.hoveredTextHandle = 0;
  host_.selectionChromeNeedsDisplay();
  // The badge stays selected while its caption opens for typing, so one click places the badge and
  // starts its text.
  openTextEditorForAnnotation(model.annotations[count - 1], count - 1);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::addStickerAtPoint(QPointF point) {
  const QImage image = host_.selectedStickerImage();
  // With no sticker chosen the click opens the picker and places nothing.
  if (image.isNull()) {
    host_.setStickerPickerVisible(true);
    return;
  }
  if (image.width() <= 0 || image.height() <= 0) return;
  const QRectF r = host_.selectedRect();
  // At most 120, with 6 free on each side: a selection of 100 by 80 gives 68.
  const double s = std::min({r.width() - 12, r.height() - 12, 120.0});
  if (!(s >= 32)) {
    showMessage(QStringLiteral("选区过小，无法添加贴纸"));
    return;
  }
  // Stickers keep their aspect: the longer side becomes s (in points).
  const QSizeF imageSize = image.deviceIndependentSize();
  // An image of 200 by 100 with s at 120 is scaled by 0.6 to 120 by 60. Images smaller than s are
  // enlarged.
  const double scale = s / std::max(imageSize.width(), imageSize.height());
  const double w = imageSize.width() * scale, h = imageSize.height() * scale;
  const QPointF centre(clampCentre(point.x(), w, r.left(), r.right()), clampCentre(point.y(), h, r.top(), r.bottom()));
  BoxBody body;
  body.stickerImage = image;
  model.appendAnnotationAndRecord(
      newBoxItem(AnnotationKind::Sticker, AnnotationCommon{}, body, centre, w, h, 1.0, tools.stickerOpacity));
  // A sticker has no caption, so the new item is the last one.
  interaction.selection.selectText(model.annotations.size() - 1);
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
