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
  int hoveredTextHandle = 0;
  int hoveredFrameRotateCorner = -1;
  std::optional<TextItemDrag> textDrag;  // from the press on a text-like item to the release
  std::optional<ArrowHandleDrag> arrowDrag;  // from the press on a handle to the release
  std::optional<FrameDrag> frameDrag;        // from the press on a picked frame to the release
  std::optional<LineAnchorDrag> lineAnchorDrag;  // from the press on a polyline vertex to the release
  std::optional<LineDraw> lineDraw;  // from the first click of a polyline to the click that ends it
  WheelAccumulators wheel;
  std::optional<TextEditing> textEditing;  // from the inline text editor's opening to its commit or cancel
  // Wheel editing of frames and polylines.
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
  // The frame being moved, resized by a corner (0 to 3, -1 when none is) or
  // turned by the ring outside a corner (0 to 3, -1 when none is).
  bool frameMoving() const { return frameDrag && frameDrag->kind() == FrameDrag::Kind::Move; }
  int activeFrameCorner() const {
    return frameDrag && frameDrag->kind() == FrameDrag::Kind::Resize ? frameDrag->corner() : -1;
  }
  bool frameRotating() const { return frameDrag && frameDrag->kind() == FrameDrag::Kind::Rotate; }
  int activeFrameRotateCorner() const { return frameRotating() ? frameDrag->corner() : -1; }
  // The text handle being dragged (kTextHandle*), 0 when none is.
  int activeTextHandle() const { return textDrag ? textDrag->handle() : 0; }
  // The polyline vertex being dragged, kNoIndex when none is.
  qint64 activeLineAnchorIndex() const { return lineAnchorDrag ? lineAnchorDrag->vertex() : kNoIndex; }
  // Whether a polyline is being drawn, and the one it goes on from (kNoIndex
  // for a new one or none).
  bool lineDrawing() const { return lineDraw.has_value(); }
  qint64 lineContinuationIndex() const { return lineDraw ? lineDraw->continuedIndex() : kNoIndex; }
  // Whether the inline text editor is open, the item it edits (its working
  // copy, null when none) and where that item is (kNoIndex for a new text).
  bool textEditorOpen() const { return textEditing && textEditing->isOpen(); }
  const AnnotationItem* editingTextAnnotation() const { return textEditing ? &textEditing->item() : nullptr; }
  qint64 editingTextIndex() const { return textEditing ? textEditing->index() : kNoIndex; }
};

struct CornerReadoutState {
  bool visible = false;
  QString label;
  QPointF origin;
};

// The editor works on the parts in place; everything else reads them and
// changes the session through the operations below only.
class EditSession {
 public:
  const LivePreview& live() const { return live_; }  // the item being drawn
  const InteractionState& interaction() const { return interaction_; }  // picked items, gestures, wheel, brush rings
  const WatermarkSettingsState& watermark() const { return watermark_; }
  const CornerReadoutState& cornerReadout() const { return cornerReadout_; }

  // --- a new selection, a closed capture ---
  // Forgets the edit in progress: nothing drawn, picked or dragged stays. The
  // eyedropper stays as it was, and a timed hide of a ring still pending no
  // longer matches a later ring.
  void clearEditInProgress();
  // The freehand strokes being drawn (brush, mosaic) go with a closed capture.
  void dropStrokesBeingDrawn();

  // --- tools ---
  // Choosing `tool` lets go of what the other tools held: their picked item,
  // its gesture, a line being drawn, the brush rings of mosaic and eraser. A
  // picked frame-family item stays when `keepPickedFrame` says it is the
  // chosen tool's kind.
  void letGoOfOtherTools(int tool, bool keepPickedFrame);
  // Putting the tool away: no eyedropper, nothing being drawn, nothing picked
  // or dragged, no hovered handle, no brush ring.
  void putToolAway();
  // Cancels the item being drawn, a line being drawn with it.
  void cancelItemBeingDrawn();

  // The eyedropper that picks the annotation colour from the screen.
  void startPickingColor() { interaction_.annotationColorPicking = true; }
  void stopPickingColor() { interaction_.annotationColorPicking = false; }

  // The open end of the line being drawn follows the pointer.
  void moveLineEndTo(QPointF point) { live_.annotationCurrentPoint = point; }

  // --- hover ---
  void hoverTextHandle(int handle) { interaction_.hoveredTextHandle = handle; }
  void hoverFrameRotateCorner(int corner) { interaction_.hoveredFrameRotateCorner = corner; }
  // The pointer left the capture: no text handle nor arrow shows as hovered.
  void forgetHoveredHandles();

  // --- brush rings ---
  // The mosaic's (or the eraser's) ring shows at the pointer inside the selection.
  void showBrushRing(bool eraser);
  bool brushRingShown() const {
    return interaction_.mosaicPointerInsideSelection || interaction_.eraserPointerInsideSelection;
  }
  // The pointer is out of the brush's reach: no ring shows.
  void hideBrushRings();
  // As hideBrushRings, and a timed hide still pending no longer matches a later ring.
  void retireBrushRings();

  // --- watermark ---
  // The watermark a new capture starts with: its first preset at full scale.
  void setUpWatermark(bool enabled, const QList<VexmoraWatermarkPreset>& presets);
  // The preset kept from last time, held to the presets there are.
  void restoreWatermarkPreset(qint64 index);
  // Picks watermark preset `index`; false (and no change) when there is no
  // such preset or it is the picked one already.
  bool pickWatermarkPreset(qint64 index);

 private:
  friend class AnnotationEditor;
  friend struct EditSessionTestAccess;  // tests that set up a session's state directly

  LivePreview live_;
  InteractionState interaction_;
  WatermarkSettingsState watermark_;
  CornerReadoutState cornerReadout_;
};

}  // namespace vex::annotation
