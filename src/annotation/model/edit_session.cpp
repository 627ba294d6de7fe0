#include "annotation/model/edit_session.h"

namespace vex::annotation {

void EditSession::clearEditInProgress() {
  const bool colorPicking = interaction.annotationColorPicking;
  const quint64 ringGeneration = interaction.mosaicIndicatorGeneration + 1;
  interaction = InteractionState{};
  interaction.annotationColorPicking = colorPicking;
  interaction.mosaicIndicatorGeneration = ringGeneration;
  live = LivePreview{};
}

void EditSession::dropStrokesBeingDrawn() {
  live.currentBrushPoints.clear();
  live.currentMosaicPoints.clear();
}

void EditSession::letGoOfOtherTools(int tool, bool keepPickedFrame) {
  if (tool != kToolArrow) {
    interaction.selection.clear(SelectedItem::Arrow);
    interaction.arrowDrag.reset();
  }
  if (tool != kToolLine) {
    interaction.selection.clear(SelectedItem::Line);
    interaction.lineAnchorDrag.reset();
    interaction.lineDraw.reset();
  }
  if (!keepPickedFrame) {
    interaction.selection.clear(SelectedItem::Frame);
    interaction.frameDrag.reset();
  }
  if (tool != kToolEraser) interaction.eraserPointerInsideSelection = false;
  if (tool != kToolMosaic) {
    interaction.mosaicPointerInsideSelection = false;
    interaction.mosaicIndicatorGeneration += 1;
  }
}

void EditSession::putToolAway() {
  stopPickingColor();
  cancelItemBeingDrawn();
  interaction.selection.clear();
  interaction.frameDrag.reset();
  interaction.arrowDrag.reset();
  interaction.lineAnchorDrag.reset();
  interaction.textDrag.reset();
  interaction.hoveredTextHandle = 0;
  retireBrushRings();
}

void EditSession::cancelItemBeingDrawn() {
  live.isAnnotating = false;
  interaction.lineDraw.reset();
}

void EditSession::forgetHoveredHandles() {
  interaction.hoveredTextHandle = 0;
  interaction.hoveredArrowIndex = kNoIndex;
}

void EditSession::showBrushRing(bool eraser) {
  (eraser ? interaction.eraserPointerInsideSelection : interaction.mosaicPointerInsideSelection) = true;
}

void EditSession::hideBrushRings() {
  interaction.mosaicPointerInsideSelection = false;
  interaction.eraserPointerInsideSelection = false;
}

void EditSession::retireBrushRings() {
  hideBrushRings();
  interaction.mosaicIndicatorGeneration += 1;
}

void EditSession::setUpWatermark(bool enabled, const QList<VexmoraWatermarkPreset>& presets) {
  watermark.enabled = enabled;
  watermark.presets = presets;  // value records: a deep copy
  watermark.presetIndex = 0;
  watermark.scale = 1;
}

void EditSession::restoreWatermarkPreset(qint64 index) {
  const qint64 count = watermark.presets.size();
  if (count == 0) {
    index = 0;
  } else if (index >= count) {
    index = count - 1;
  }
  watermark.presetIndex = index;
}

bool EditSession::pickWatermarkPreset(qint64 index) {
  if (index < 0 || index >= watermark.presets.size() || index == watermark.presetIndex) return false;
  watermark.presetIndex = index;
  return true;
}

}  // namespace vex::annotation
