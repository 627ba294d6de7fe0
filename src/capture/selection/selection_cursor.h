#pragma once
// The pointer cursor over a capture: the first rule that applies, from a
// dragged whiteboard down to the selection's handles, decides. Pure over the
// view's state and the annotation list; the view applies the cursor and the
// side effects it reports (the frame rotate-ring hover, the brush indicators).

#include <QList>
#include <cstdint>
#include <optional>

#include "annotation/hit_testing/annotation_hit_testing.h"
#include "capture/selection/selection_shape.h"

namespace vex::capture {

enum class SelectionCursor {
  Arrow,
  OpenHand,
  ClosedHand,
  IBeam,
  PointingHand,
  Crosshair,
  ResizeUpDown,
  ResizeLeftRight,
};

struct SelectionCursorInput {
  const SelectionShapeState* shape = nullptr;  // required
  const QList<annotation::AnnotationItem>* annotations = nullptr;
  PlanePoint documentPoint;
  bool whiteboardConfigured = false;
  bool draggingWhiteboardSource = false;
  bool ocrToolActive = false;
  bool hasOcrRegions = false;
  std::optional<annotation::AnnotationItem> editingTextAnnotation;
  qint64 selectedTextIndex = annotation::kNoIndex;
  qint64 hoveredArrowIndex = annotation::kNoIndex;
  bool frameMoving = false;
  bool frameRotating = false;
  qint64 selectedFrameIndex = annotation::kNoIndex;
  int hoveredFrameRotateCorner = -1;
  int64_t activeTool = 0;
  int64_t mosaicMode = 0;
  bool resizeHandlesShown = false;
};

enum class BrushIndicator {
  Unchanged,
  ShowMosaic,  // mosaic brush outline at the point, pointer inside the selection
  ShowEraser,  // eraser outline at the point
  Clear,       // hide a shown mosaic or eraser indicator
};

struct SelectionCursorDecision {
  SelectionCursor cursor = SelectionCursor::Arrow;
  // Set when hoveredFrameRotateCorner changes (the canvas redraws its ring).
  std::optional<int> hoveredFrameRotateCorner;
  BrushIndicator indicator = BrushIndicator::Unchanged;
};

SelectionCursorDecision selectionCursorAtDocumentPoint(const SelectionCursorInput& input);

}  // namespace vex::capture
