/*
 * Changes the state of an edit in progress as captures, tools and the pointer come and go.
 * Starting afresh replaces the gesture and preview state wholesale, while switching or putting
 * away a tool clears chosen parts of it. Both ways advance the mosaic ring's generation, a counter
 * that outlives the state around it. The watermark settings stand apart, and the edit resets leave
 * them alone.
 */
#include "annotation/model/edit_session.h"

namespace vex::annotation {

void EditSession::clearEditInProgress() {
  const bool colorPicking = interaction_.annotationColorPicking;
  // Read before the reset, which would set the counter back to 0 and let it repeat earlier values.
  // A session at 5 goes on at 6, so a hide still holding 5 finds no match.
  const quint64 ringGeneration = interaction_.mosaicIndicatorGeneration + 1;
  interaction_ = InteractionState{};
  interaction_.annotationColorPicking = colorPicking;
  interaction_.mosaicIndicatorGeneration = ringGeneration;
  live_ = LivePreview{};
}

void EditSession::dropStrokesBeingDrawn() {
  live_.currentBrushPoints.clear();
  live_.currentMosaicPoints.clear();
}

void EditSession::letGoOfOtherTools(int tool, bool keepPickedFrame) {
  if (tool != kToolArrow) {
    interaction_.selection.clear(SelectedItem::Arrow);
    interaction_.arrowDrag.reset();
  }
  if (tool != kToolLine) {
    interaction_.selection.clear(SelectedItem::Line);
    interaction_.lineAnchorDrag.reset();
    interaction_.lineDraw.reset();
  }
  if (!keepPickedFrame) {
    interaction_.selection.clear(SelectedItem::Frame);
    interaction_.frameDrag.reset();
  }
  if (tool != kToolEraser) interaction_.eraserPointerInsideSelection = false;
  if (tool != kToolMosaic) {
    interaction_.mosaicPointerInsideSelection = false;
    interaction_.mosaicIndicatorGeneration += 1;
  }
}

void EditSession::putToolAway() {
  stopPickingColor();
  cancelItemBeingDrawn();
  interaction_.selection.clear();
  interaction_.frameDrag.reset();
  interaction_.arrowDrag.reset();
  interaction_.lineAnchorDrag.reset();
  interaction_.textDrag.reset();
  interaction_.hoveredTextHandle = 0;
  retireBrushRings();
}

void EditSession::cancelItemBeingDrawn() {
  // The start point and stroke points stay in live_; just the flag and the polyline gesture go.
  live_.isAnnotating = false;
  interaction_.lineDraw.reset();
}

void EditSession::forgetHoveredHandles() {
  interaction_.hoveredTextHandle = 0;
  interaction_.hoveredArrowIndex = kNoIndex;
}

void EditSession::showBrushRing(bool eraser) {
  (eraser ? interaction_.eraserPointerInsideSelection : interaction_.mosaicPointerInsideSelection) = true;
}

void EditSession::hideBrushRings() {
  interaction_.mosaicPointerInsideSelection = false;
  interaction_.eraserPointerInsideSelection = false;
}

void EditSession::retireBrushRings() {
  hideBrushRings();
  interaction_.mosaicIndicatorGeneration += 1;
}

void EditSession::setUpWatermark(bool enabled, const QList<VexmoraWatermarkPreset>& presets) {
  watermark_.enabled = enabled;
  watermark_.presets = presets;  // value records: a deep copy
  watermark_.presetIndex = 0;
  watermark_.scale = 1;
}

void EditSession::restoreWatermarkPreset(qint64 index) {
  const qint64 count = watermark_.presets.size();
  // With three presets a kept index of 7 becomes 2; with none it becomes 0, as there is no last
  // preset to fall back on.
  if (count == 0) {
    index = 0;
  } else if (index >= count) {
    index = count - 1;
  }
  watermark_.presetIndex = index;
}

bool EditSession::pickWatermarkPreset(qint64 index) {
  if (index < 0 || index >= watermark_.presets.size() || index == watermark_.presetIndex) return false;
  watermark_.presetIndex = index;
  return true;
}

}  // namespace vex::annotation
