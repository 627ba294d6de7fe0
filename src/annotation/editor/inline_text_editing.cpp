// The edit state of the inline text editor: a working copy of the edited text
// item that grows with its text, written back to the list as one record only
// when the edit is committed. The widget itself is the host's.
#include <algorithm>
#include <limits>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/text_editing_rules.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {
constexpr int kWhiteboardCaptureMode = 6;

// The edited item read as a text box, whatever its dictionary holds.
AnnotationValue textValue(const AnnotationItem& item) { return withBodyFamily(item, AnnotationKind::Text); }
}  // namespace

void AnnotationEditor::openTextEditorForAnnotation(AnnotationItem item, qint64 index) {
  const AnnotationValue value = textValue(item);
  if (value.kind != AnnotationKind::Text) return;
  const BoxBody& text = *value.box();
  // An editor already open on another item stays open while it turns to this one.
  const bool alreadyOpen = interaction.textEditorOpen();
  interaction.textEditing.emplace(index, item);
  if (alreadyOpen) interaction.textEditing->markOpen();
  interaction.selection.selectText(index);
  tools.annotationColor = colorValue(item);
  host_.toolStateChanged();
  // A text typed on the whiteboard keeps the board's own controls in reach.
  if (host_.currentMode() == kWhiteboardCaptureMode) host_.showWhiteboardControls();
  host_.setColorPaletteVisible(true);
  tools.textFontSize = text.fontSize.value_or(tools.textFontSize);
  tools.textFontFamily = text.fontFamily.value_or(QString());
  tools.textBold = text.bold.value_or(false);
  tools.textItalic = text.italic.value_or(false);
  host_.toolStateChanged();
  interaction.textEditing->markOpen();
  interaction.hoveredTextHandle = 0;
  host_.presentInlineTextEditor(item);
  host_.selectionChromeNeedsDisplay();
  updateTextEditorHeight();
  host_.annotationCanvasNeedsDisplay();
}

QString AnnotationEditor::textDidChange(const QString& text) {
  const QString kept = capTextLength(text);
  if (!interaction.textEditing) return kept;
  AnnotationValue edited = textValue(interaction.textEditing->item());
  edited.box()->text = kept;
  interaction.textEditing->item() = (edited);
  updateTextEditorHeight();
  return kept;
}

QSizeF AnnotationEditor::measureTextInItsRoom(const AnnotationValue& value, const TextBox& box, double fontSize) const {
  const BoxBody& text = *value.box();
  // A text keeps every word inside the selection: it wraps at the selection's
  // edge. A caption its arrow or badge places, and a text on the whiteboard,
  // have no edge to keep to.
  double limit = std::numeric_limits<double>::infinity();
  const qint64 owner = model.annotationIndexForID(value.common.captionOwnerId.value_or(0));
  const bool placedByOwner = owner != kNoIndex && !text.captionManuallyPositioned.value_or(false);
  if (!placedByOwner && !host_.whiteboardConfigured()) {
    const QRectF area = host_.annotationWorkingRect();
    limit = textBoxWidthLimit(box, QRectF(area.left(), -area.bottom(), area.width(), area.height()));
  }
  return measureTextBlock(text.text.value_or(QString()), text.fontFamily.value_or(QString()), text.bold.value_or(false),
                          text.italic.value_or(false), fontSize, limit);
}

void AnnotationEditor::updateTextEditorHeight() {
  if (!interaction.textEditorOpen()) return;
  AnnotationItem& edited = interaction.textEditing->item();
  AnnotationValue value = textValue(edited);
  const TextBox box = textBoxGeometry(value);
  const QSizeF measured = measureTextInItsRoom(value, box, box.fontSize);
  storeTextBoxGeometry(
      resizeTextBoxKeepingTopLeft(box, std::max(measured.width(), 48.0), std::max(measured.height(), 28.0)), value);
  edited = (value);
  const qint64 owner = model.annotationIndexForID(value.common.captionOwnerId.value_or(0));
  if (owner != kNoIndex) AnnotationModel::positionLinkedCaption(edited, model.annotations[owner]);
  host_.layoutInlineTextEditor(edited);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::closeInlineEditorWidget() {
  host_.dismissInlineTextEditor();
  interaction.textEditing.reset();
}

void AnnotationEditor::commitTextEditor() {
  if (!interaction.textEditorOpen()) return;
  if (const auto typed = host_.inlineTextEditorText()) textDidChange(*typed);
  // The editor goes before the list changes; the edit finishes after it.
  const TextEditing edit = *interaction.textEditing;
  closeInlineEditorWidget();
  const qint64 index = edit.finish(model);
  if (index != kNoIndex) {
    interaction.selection.selectText(index);
  } else {
    interaction.selection.clear(SelectedItem::Text);
  }
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::cancelTextEditor() {
  const qint64 index = interaction.editingTextIndex();
  closeInlineEditorWidget();
  interaction.selection.selectText(index);
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
