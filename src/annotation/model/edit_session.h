#pragma once
// The capture's edit session: the one copy of what an edit in progress holds
// besides the items (AnnotationModel) and the tool state (ToolState): the item
// being drawn, which item is picked and how it is being changed, the wheel's
// leftovers, the brush rings, the watermark settings and the corner-radius
// readout. The capture view keeps one beside its items and tools; the editor
// works on it in place and the view draws from it.

#include <QPointF>
#include <QString>
#include <optional>

#include "annotation/model/annotation_item.h"
#include "annotation/model/edit_gestures.h"
#include "annotation/model/item_selection.h"
#include "annotation/model/watermark_preset.h"

#include <QList>
#include <vector>

namespace vex::annotation {

// The item being drawn right now.
struct LivePreview {
  bool isAnnotating = false;
  QPointF annotationStartPoint;
  QPointF annotationCurrentPoint;
  std::vector<QPointF> currentLinePoints;
  std::vector<double> currentLineCornerRadii;
  std::vector<QPointF> currentBrushPoints;
  std::vector<QPointF> currentMosaicPoints;
};

struct WatermarkSettingsState {
  bool enabled = false;
  double scale = 1.0;
  qint64 presetIndex = 0;
  QList<vex::annotation::VexmoraWatermarkPreset> presets;
};

// Fractional wheel steps left over between the events of a precise gesture,
// one per sized action, and one for opacity.
struct WheelAccumulators {
  double badge = 0, arrow = 0, line = 0, brush = 0, mosaic = 0, frame = 0, eraser = 0, text = 0, sticker = 0,
         watermark = 0;
  double opacity = 0;
};

struct InteractionState {
  ItemSelection selection;  // the picked item, written through its operations only
  qint64 hoveredArrowIndex = kNoIndex;
  qint64 lineContinuationIndex = kNoIndex;
  int activeFrameCorner = -1;
  int hoveredTextHandle = 0;
  int hoveredFrameRotateCorner = -1;
  bool frameMoving = false;
  bool lineDrawing = false;
  std::optional<AnnotationItem> frameInteractionBefore;
  std::optional<TextItemDrag> textDrag;  // from the press on a text-like item to the release
  std::optional<ArrowHandleDrag> arrowDrag;  // from the press on a handle to the release
  std::optional<LineAnchorDrag> lineAnchorDrag;  // from the press on a polyline vertex to the release
  bool frameDragActive = false;
  QPointF frameInteractionStartPoint;
  WheelAccumulators wheel;
  std::optional<AnnotationItem> lineContinuationBefore;
  // Inline text editor (opened and closed by the text-editing code).
  bool textEditorOpen = false;
  qint64 editingTextIndex = kNoIndex;
  std::optional<AnnotationItem> editingTextAnnotation;
  std::optional<AnnotationItem> editingTextBefore;
  // Rotation and wheel editing of frames and polylines.
  bool frameRotating = false;
  int activeFrameRotateCorner = -1;
  double frameRotationPointerOffset = 0;
  double frameCanvasScrollAccumulator = 0;
  qint64 frameCanvasScrollTarget = -1;
  double lineCanvasScrollAccumulator = 0;
  qint64 lineCanvasScrollTarget = kNoIndex;
  // Brush rings.
  bool mosaicPointerInsideSelection = false;
  bool eraserPointerInsideSelection = false;
  std::optional<QPointF> lastMosaicPoint;
  std::optional<QPointF> lastEraserPoint;
  quint64 mosaicIndicatorGeneration = 0;
  bool annotationColorPicking = false;

  // The arrow handle being dragged (kArrowPart*), 0 when none is.
  int activeArrowHandle() const { return arrowDrag ? arrowDrag->handle() : 0; }
  // The text handle being dragged (kTextHandle*), 0 when none is.
  int activeTextHandle() const { return textDrag ? textDrag->handle() : 0; }
  // The polyline vertex being dragged, kNoIndex when none is.
  qint64 activeLineAnchorIndex() const { return lineAnchorDrag ? lineAnchorDrag->vertex() : kNoIndex; }
};

struct CornerReadoutState {
  bool visible = false;
  QString label;
  QPointF origin;
};

struct EditSession {
  LivePreview live;               // the item being drawn
  InteractionState interaction;   // picked items, gestures, wheel, brush rings
  WatermarkSettingsState watermark;
  CornerReadoutState cornerReadout;
};

}  // namespace vex::annotation
