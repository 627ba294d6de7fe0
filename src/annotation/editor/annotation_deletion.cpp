// Deleting annotations as one undo record: a text, badge or sticker (a badge
// with its caption), or whatever item is selected (an arrow with its caption).
#include <algorithm>

#include "annotation/editor/annotation_editor.h"

namespace vex::annotation {

// Takes out the items at the given indices and records them as one deletion, so a badge or arrow
// and its caption go in a single undo step.
void AnnotationEditor::removeIndicesAndRecord(QList<qint64> indices, qint64 replacedIndex,
                                              const std::optional<AnnotationItem>& replacement) {
  // Highest index first: removing an item shifts those after it, so with {2, 5} taking out 5
  // leaves 2 still right, and each record holds the item's index from before the deletion.
  std::sort(indices.begin(), indices.end(), [](qint64 a, qint64 b) { return b < a; });
  // Sorting put equal indices side by side. A repeated one would otherwise also remove the
  // neighbour that slid into the gap.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  QList<RemovedAnnotation> removed;
  for (qint64 k : indices) {
    if (k < 0 || k >= model.annotations.size()) continue;
    // The replacement goes only into the record, in place of what the list holds at replacedIndex.
    const AnnotationItem item = (replacement && k == replacedIndex) ? *replacement : model.annotations[k];
    model.annotations.removeAt(k);
    removed.append({k, item});
  }
  if (removed.isEmpty()) return;
  model.recordTransaction(AnnotationTransaction::deletion(std::move(removed)));
}

void AnnotationEditor::deleteTextAnnotationAtIndex(qint64 index, const std::optional<AnnotationItem>& replacement) {
  if (index < 0 || index >= model.annotations.size() || !isTextLikeKind(model.annotations[index].kind)) return;
  QList<qint64> indices{index};
  if (model.annotations[index].kind == AnnotationKind::Badge) {
    // The caption is looked up while the badge is still in the list, since the search needs the
    // badge itself.
    const qint64 caption = model.linkedCaptionIndexForOwner(model.annotations[index]);
    if (caption != kNoIndex) indices.append(caption);
  }
  removeIndicesAndRecord(indices, index, replacement);
  interaction.selection.clear(SelectedItem::Text);
  interaction.textDrag.reset();
  interaction.hoveredTextHandle = 0;
  host_.annotationCanvasNeedsDisplay();
}

bool AnnotationEditor::deleteSelectedAnnotation() {
  // Refuses while a stroke, a polyline or the text editor is in progress.
  if (live.isAnnotating || interaction.lineDraw || interaction.textEditorOpen()) return false;
  const qint64 text = interaction.selection.text();
  if (text >= 0 && text < model.annotations.size() && isTextLikeKind(model.annotations[text].kind)) {
    deleteTextAnnotationAtIndex(text, std::nullopt);
    interaction.selection.clear();
    return true;
  }
  // Without a text-like selection, an arrow is tried first, then a polyline, then the frame
  // family. An index that is out of range or names another kind is passed over.
  qint64 target = kNoIndex;
  if (validIndexOfKind(interaction.selection.arrow(), AnnotationKind::Arrow)) {
    target = interaction.selection.arrow();
  } else if (validIndexOfKind(interaction.selection.line(), AnnotationKind::Line)) {
    target = interaction.selection.line();
  } else {
    const qint64 frame = interaction.selection.frame();
    if (frame >= 0 && frame < model.annotations.size() && isFrameFamilyKind(model.annotations[frame].kind))
      target = frame;
  }
  if (target == kNoIndex) return false;
  QList<qint64> indices{target};
  if (model.annotations[target].kind == AnnotationKind::Arrow) {
    const qint64 caption = model.linkedCaptionIndexForOwner(model.annotations[target]);
    if (caption != kNoIndex) indices.append(caption);
  }
  removeIndicesAndRecord(indices, kNoIndex, std::nullopt);
  interaction.selection.clear();
  interaction.lineAnchorDrag.reset();
  interaction.textDrag.reset();
  interaction.hoveredTextHandle = 0;
  interaction.arrowDrag.reset();
  interaction.frameDrag.reset();
  invalidateMosaicPreview();
  ensureMosaicPreviewIfNeeded();
  host_.selectionChromeNeedsDisplay();
  host_.annotationCanvasNeedsDisplay();
  return true;
}

}  // namespace vex::annotation
