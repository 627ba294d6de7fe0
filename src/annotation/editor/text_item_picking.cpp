// The press on texts, badges and stickers: the handles of the picked item
// (rotate, move, delete, duplicate, resize), picking an item by its body, and
// placing a new one with the active tool where nothing is hit.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/hit_testing/annotation_hit_testing.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

// The bounds are tested before the item is read, so an index left over from a longer list gives
// false.
bool AnnotationEditor::validIndexOfKind(qint64 index, AnnotationKind k) const {
  return index >= 0 && index < model.annotations.size() && model.annotations[index].kind == k;
}

// Ends the drags of arrows, lines and frames too, so that none of them goes on beside a text drag.
void AnnotationEditor::clearOtherSelectionsForText() {
  interaction.selection.keepOnly(SelectedItem::Text);
  interaction.arrowDrag.reset();
  interaction.lineAnchorDrag.reset();
  interaction.frameDrag.reset();
}

void AnnotationEditor::takeOverBadgeToolState(const AnnotationItem& badge) {
  const BoxBody box = *withBodyFamily(badge, AnnotationKind::Badge).box();
  const qint64 shape = box.badgeShape.value_or(0);
  tools.stepBadgeShape = static_cast<int>(shape);
  const double height = box.height.value_or(0);
  // A label badge is placed wider than high, so its height is the size to keep: one of 62 by 50
  // gives 50, from which addStepBadgeAtPoint derives the width of 62 again.
  tools.stepBadgeSize = (isLabelShape(shape) && height > 0) ? height : box.width.value_or(0);
  host_.toolStateChanged();
}

void AnnotationEditor::takeOverColor(const AnnotationItem& item) {
  tools.annotationColor = colorValue(item);
  host_.toolStateChanged();
  host_.setColorPaletteVisible(true);
}

// The numbered steps run in order and the first that takes the press returns true. False leaves
// the press to the caller, which is how a selected arrow gets it in step 2.
bool AnnotationEditor::handleTextMouseDownAtPoint(QPointF p) {
  const PlanePoint point = toPlanePoint(p);
  // 1: the open editor's own handles; a press anywhere else commits it.
  if (interaction.textEditorOpen()) {
    const int handle = textHandleAtPoint(textBoxGeometry(*interaction.editingTextAnnotation()), point);
    if (handle == kTextHandleDelete) {
      // The typed item, whether it existed before and its index are all read before the widget
      // closes; nothing after that reads the editing state.
      const AnnotationItem typed = *interaction.editingTextAnnotation();
      const bool existing = interaction.textEditing->before().has_value();
      qint64 index = existing ? model.annotationIndexForID(identifierOf(typed)) : kNoIndex;
      // The id is looked up first because positions in the list can shift; the index noted by the
      // editor is the fallback.
      if (existing && index == kNoIndex) index = interaction.editingTextIndex();
      closeInlineEditorWidget();
      // A new text has not been added to the model yet, so there is nothing to delete or record
      // and dropping the selection is enough.
      if (!existing) {
        interaction.selection.clear(SelectedItem::Text);
        interaction.hoveredTextHandle = 0;
        host_.annotationCanvasNeedsDisplay();
      } else {
        // The record keeps the text as typed, so undo brings that back.
        deleteTextAnnotationAtIndex(index, typed);
      }
      return true;
    }
    // The selection is read below only after this call, so the indices are those the commit leaves
    // behind.
    commitTextEditor();
  }
  // 2: the ends and bend of a selected arrow win over a text box beneath them.
  if (validIndexOfKind(interaction.selection.arrow(), AnnotationKind::Arrow)) {
    const ArrowBody arrow = *(model.annotations[interaction.selection.arrow()]).arrow();
    const PlanePoint s = toPlanePoint(arrow.start.value_or(QPointF()));
    const PlanePoint e = toPlanePoint(arrow.end.value_or(QPointF()));
    const PlanePoint c = toPlanePoint(arrowControlPoint(arrow));
    // Squared distances: the ends react within 6 and the bend within 7. A press 5 right and 3 down
    // of an end gives 34 and hits it.
    if (squaredDistance(point, s) <= 36 || squaredDistance(point, e) <= 36 || squaredDistance(point, c) <= 49)
      return false;
  }
  // 3: the selected text-like item.
  const qint64 selected = interaction.selection.text();
  if (selected >= 0 && selected < model.annotations.size() &&
      isTextLikeKind(model.annotations[selected].kind)) {
    const AnnotationItem item = model.annotations[selected];
    const AnnotationValue value = (item);
    const AnnotationKind k = value.kind;
    // The tool settings follow the selected item on each press that gets this far, even when no
    // handle is hit.
    if (k == AnnotationKind::Badge) takeOverBadgeToolState(item);
    if (k == AnnotationKind::Sticker) tools.stickerOpacity = value.common.opacity.value_or(1.0);
    if (k == AnnotationKind::Text || k == AnnotationKind::Badge) takeOverColor(item);
    const TextBox box = textBoxGeometry(value);
    const int handle = textHandleAtPoint(box, point);
    if (handle == kTextHandleDuplicate) {
      duplicateTextLikeItem(selected);
      return true;
    }
    if (handle == kTextHandleDelete) {
      deleteTextAnnotationAtIndex(selected, std::nullopt);
      return true;
    }
    if (handle != 0) {
      double rotationPointerOffset = 0;
      if (handle == kTextHandleRotate) {
        const QPointF centre = value.box()->center.value_or(QPointF());
        // The angle from the pointer to the item's rotation, with y upward. For an upright item
        // pressed straight above its centre it is 0 minus a quarter turn; the first update
        // measures minus a quarter turn with y downward, subtracts this and gets 0 again.
        rotationPointerOffset = rotationOf(value) - std::atan2(p.y() - centre.y(), p.x() - centre.x());
      }
      interaction.textDrag.emplace(selected, handle, item, p, rotationPointerOffset);
      return true;
    }
    // A selected badge or sticker moves even when another item lies over it. A selected text goes
    // on to step 4, where pressing a text opens its editor instead of dragging it.
    if (k != AnnotationKind::Text && textBoxContainsPoint(box, point)) {
      interaction.textDrag.emplace(selected, kTextHandleMoveTop, item, p);
      return true;
    }
  }
  // 4: an item by its body, topmost first.
  qint64 found = kNoIndex;
  for (qint64 i = model.annotations.size() - 1; i >= 0; --i) {
    const AnnotationItem& item = model.annotations[i];
    if (isTextLikeKind(item.kind) && textBoxContainsPoint(textBoxGeometry((item)), point)) {
      found = i;
      break;
    }
  }
  if (found == kNoIndex) {
    // A new item is placed only inside the capture's selection and with one of these three tools;
    // otherwise the text selection is cleared and the press passed on.
    if (host_.selectionContainsPoint(p)) {
      switch (tools.activeTool) {
        case kToolText: beginTextAnnotationAtPoint(p); return true;
        case kToolBadge: addStepBadgeAtPoint(p); return true;
        case kToolSticker: addStickerAtPoint(p); return true;
        default: break;
      }
    }
    if (interaction.selection.text() != kNoIndex) {
      interaction.selection.clear(SelectedItem::Text);
      interaction.hoveredTextHandle = 0;
      host_.annotationCanvasNeedsDisplay();
    }
    return false;
  }
  clearOtherSelectionsForText();
  const AnnotationItem item = model.annotations[found];
  const AnnotationKind k = item.kind;
  if (k == AnnotationKind::Text) {
    tools.activeTool = kToolText;
    tools.activeAction = ToolbarActionId::Text;
    host_.toolStateChanged();
    // Drops the part steps gathered for the previous subject, so they don't count towards this
    // item.
    resetAnnotationScrollAccumulators();
    openTextEditorForAnnotation(item, found);
    return true;
  }
  if (k == AnnotationKind::Sticker) {
    tools.activeTool = kToolSticker;
    tools.stickerOpacity = (item).common.opacity.value_or(1.0);
  } else {
    tools.activeTool = kToolBadge;
    takeOverColor(item);
    takeOverBadgeToolState(item);
  }
  tools.activeAction = k == AnnotationKind::Sticker ? ToolbarActionId::Sticker : ToolbarActionId::Badge;
  host_.toolStateChanged();
  interaction.selection.selectText(found);
  resetAnnotationScrollAccumulators();
  // The press that picks a badge or sticker also starts moving it, so no second press is needed.
  interaction.textDrag.emplace(found, kTextHandleMoveTop, item, p);
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::duplicateTextLikeItem(qint64 index) {
  const AnnotationItem original = model.annotations[index];
  AnnotationValue value = (original);
  TextBox box = textBoxGeometry(value);
  // 16 pt right and 16 pt down on the screen.
  box.centerX += 16;
  box.centerY += 16;
  storeTextBoxGeometry(box, value);
  value.common.annotationId = model.allocateAnnotationID();
  // The copy of a caption stands alone: without an owner it no longer follows the original's badge
  // or arrow.
  value.common.captionOwnerId.reset();
  const AnnotationItem copy = (value);
  if (value.kind == AnnotationKind::Badge) {
    // A duplicated badge gets a caption in either case: a copy of the original's, or a new one
    // when the original has none.
    const qint64 captionIndex = model.linkedCaptionIndexForOwner(original);
    AnnotationValue captionValue = (
        captionIndex != kNoIndex ? model.annotations[captionIndex] : model.createLinkedCaptionForOwner(copy, tools));
    captionValue.common.annotationId = model.allocateAnnotationID();
    // Points the caption at the copied badge; a copied caption still names the original as its
    // owner until here.
    captionValue.common.captionOwnerId = value.common.annotationId;
    AnnotationItem caption = (captionValue);
    // A copied caption still has its old place, so it is positioned against the shifted badge
    // before it is stored.
    AnnotationModel::positionLinkedCaption(caption, copy);
    model.appendAnnotationsAndRecord({copy, caption});
    // The badge was appended before its caption, so it is second from the end.
    interaction.selection.selectText(model.annotations.size() - 2);
  } else {
    model.appendAnnotationAndRecord(copy);
    interaction.selection.selectText(model.annotations.size() - 1);
  }
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
