// The edit state of the inline text editor: a working copy of the edited text
// item that grows with its text, written back to the list as one record only
// when the edit is committed. The widget itself is the host's.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/text_editing_rules.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {
constexpr int kWhiteboardCaptureMode = 6;

// The edited item read as a text box, whatever its dictionary holds.
AnnotationValue textValue(const AnnotationItem& item) { return withBodyFamily(item, AnnotationKind::Text); }
}  // namespace

void AnnotationEditor::openTextEditorForAnnotation(const AnnotationItem& item, qint64 index) {
  const AnnotationValue value = textValue(item);
  if (value.kind != AnnotationKind::Text) return;
  const BoxBody& text = *value.box();
  interaction.editingTextAnnotation = item;
  interaction.editingTextIndex = index;
  interaction.editingTextBefore = index == kNoIndex ? std::nullopt : std::optional<AnnotationItem>(item);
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
  interaction.textEditorOpen = true;
  interaction.hoveredTextHandle = 0;
  host_.presentInlineTextEditor(item);
  host_.selectionChromeNeedsDisplay();
  updateTextEditorHeight();
  host_.annotationCanvasNeedsDisplay();
}

QString AnnotationEditor::textDidChange(const QString& text) {
  const QString kept = capTextLength(text);
  if (!interaction.editingTextAnnotation) return kept;
  AnnotationValue edited = textValue(*interaction.editingTextAnnotation);
  edited.box()->text = kept;
  *interaction.editingTextAnnotation = (edited);
  updateTextEditorHeight();
  return kept;
}

void AnnotationEditor::updateTextEditorHeight() {
  if (!interaction.textEditorOpen || !interaction.editingTextAnnotation) return;
  AnnotationItem& edited = *interaction.editingTextAnnotation;
  AnnotationValue value = textValue(edited);
  const BoxBody& text = *value.box();
  const TextBox box = textBoxGeometry(value);
  const QSizeF measured = measureTextBlock(text.text.value_or(QString()), text.fontFamily.value_or(QString()),
                                           text.bold.value_or(false), text.italic.value_or(false), box.fontSize);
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
  interaction.textEditorOpen = false;
  interaction.editingTextAnnotation.reset();
  interaction.editingTextIndex = kNoIndex;
  interaction.editingTextBefore.reset();
}

void AnnotationEditor::commitTextEditor() {
  if (!interaction.textEditorOpen || !interaction.editingTextAnnotation) return;
  if (const auto typed = host_.inlineTextEditorText()) textDidChange(*typed);
  AnnotationValue value = textValue(*interaction.editingTextAnnotation);
  const QString text = value.box()->text.value_or(QString());
  value.box()->text = text;
  const AnnotationItem committed = (value);
  const quint64 id = value.common.annotationId.value_or(0);
  const std::optional<AnnotationItem> before = interaction.editingTextBefore;
  closeInlineEditorWidget();
  if (before) {
    // An item already in the list is found again by its identifier: the list
    // may have changed under the open editor. A vanished item drops the edit.
    const qint64 index = id == 0 ? kNoIndex : model.annotationIndexForID(id);
    if (index != kNoIndex) {
      const bool caption = value.common.captionOwnerId.value_or(0) != 0;
      if (!text.isEmpty() || caption) {
        model.annotations[index] = committed;
        if (*before != committed) {
          model.recordTransaction(AnnotationModel::modifyRecord({AnnotationModel::changeEntry(index, *before, committed)}));
        }
      }
      interaction.selection.selectText(index);
    } else {
      interaction.selection.clear(SelectedItem::Text);
    }
  } else if (!text.isEmpty()) {
    model.appendAnnotationAndRecord(committed);
    interaction.selection.selectText(model.annotations.size() - 1);
  } else {
    interaction.selection.clear(SelectedItem::Text);
  }
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::cancelTextEditor() {
  const qint64 index = interaction.editingTextIndex;
  closeInlineEditorWidget();
  interaction.selection.selectText(index);
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
