// The edit state of the inline text editor: a working copy of the edited text
// item that grows with its text, written back to the list as one record only
// when the edit is committed. The widget itself is the host's.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/text_editing_rules.h"

namespace vex::annotation {

namespace {
constexpr int kWhiteboardCaptureMode = 6;
}  // namespace

void AnnotationEditor::openTextEditorForAnnotation(const AnnotationItem& item, qint64 index) {
  if (itemKind(item) != kind::kText) return;
  interaction.editingTextAnnotation = item;
  interaction.editingTextIndex = index;
  interaction.editingTextBefore = index == kNoIndex ? std::nullopt : std::optional<AnnotationItem>(item);
  interaction.selectedTextIndex = index;
  tools.annotationColor = annotationColorValue(item);
  host_.setToolbarAnnotationColor(tools.annotationColor);
  // A text typed on the whiteboard keeps the board's own controls in reach.
  if (host_.currentMode() == kWhiteboardCaptureMode) host_.showWhiteboardControls();
  host_.setColorPaletteVisible(true);
  tools.textFontSize = itemNumberOr(item, QStringLiteral("fontSize"), tools.textFontSize);
  tools.textFontFamily = annotationFontFamily(item);
  tools.textBold = itemBool(item, QStringLiteral("bold"));
  tools.textItalic = itemBool(item, QStringLiteral("italic"));
  host_.mirrorToolStylesOnToolbar();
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
  interaction.editingTextAnnotation->insert(QStringLiteral("text"), kept);
  updateTextEditorHeight();
  return kept;
}

void AnnotationEditor::updateTextEditorHeight() {
  if (!interaction.textEditorOpen || !interaction.editingTextAnnotation) return;
  AnnotationItem& edited = *interaction.editingTextAnnotation;
  const TextBox box = textBoxGeometry(edited);
  const QSizeF measured = measureTextBlock(itemString(edited, QStringLiteral("text")), annotationFontFamily(edited),
                                           itemBool(edited, QStringLiteral("bold")),
                                           itemBool(edited, QStringLiteral("italic")), box.fontSize);
  storeTextBoxGeometry(
      resizeTextBoxKeepingTopLeft(box, std::max(measured.width(), 48.0), std::max(measured.height(), 28.0)), edited);
  const qint64 owner = model.annotationIndexForID(itemIdentifier(edited, QStringLiteral("captionOwnerId")));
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
  AnnotationItem committed = *interaction.editingTextAnnotation;
  const QString text = itemString(committed, QStringLiteral("text"));
  committed.insert(QStringLiteral("text"), text);
  const std::optional<AnnotationItem> before = interaction.editingTextBefore;
  closeInlineEditorWidget();
  if (before) {
    // An item already in the list is found again by its identifier: the list
    // may have changed under the open editor. A vanished item drops the edit.
    qint64 index = model.annotationIndexForID(itemIdentifier(committed));
    if (itemIdentifier(committed) == 0) index = kNoIndex;
    if (index != kNoIndex) {
      const bool caption = itemIdentifier(committed, QStringLiteral("captionOwnerId")) != 0;
      if (!text.isEmpty() || caption) {
        model.annotations[index] = committed;
        if (*before != committed) {
          model.recordTransaction(AnnotationModel::modifyRecord({AnnotationModel::changeEntry(index, *before, committed)}));
        }
      }
      interaction.selectedTextIndex = index;
    } else {
      interaction.selectedTextIndex = kNoIndex;
    }
  } else if (!text.isEmpty()) {
    model.appendAnnotationAndRecord(committed);
    interaction.selectedTextIndex = model.annotations.size() - 1;
  } else {
    interaction.selectedTextIndex = kNoIndex;
  }
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::cancelTextEditor() {
  const qint64 index = interaction.editingTextIndex;
  closeInlineEditorWidget();
  interaction.selectedTextIndex = index;
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
