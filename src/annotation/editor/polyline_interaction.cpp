// The polyline tool: lines drawn click by click and ended by a right-click,
// picked by a vertex or a segment, vertices dragged, and drawing resumed from
// the last vertex.
#include <algorithm>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {

// Turns mouse presses, moves and releases into polylines, using two pieces of state: lineDraw
// while a line is being drawn and lineAnchorDrag while a vertex is held. A press adds a vertex to
// the line in progress or else picks an existing line. Moves shift the loose end or the held
// vertex, and a release stores the drag as an undo record or resumes drawing. While lineDraw is
// set, vertex dragging does nothing.
constexpr int kModeWhiteboard = 6;

}  // namespace

// The line in progress is tested first, so a click on an existing vertex adds a point there
// instead of picking that line. Returning false means no line was hit, and any picked line has
// then been let go.
bool AnnotationEditor::handleLineMouseDownAtPoint(QPointF p) {
  if (interaction.lineDraw && tools.activeTool == kToolLine) {
    beginOrAppendLineAtPoint(p);
    return true;
  }
  const AnnotationPick pick = pickLineAtPoint(model.annotations, interaction.selection.line(), toPlanePoint(p));
  if (!pick) {
    if (interaction.selection.line() != kNoIndex) {
      interaction.selection.clear(SelectedItem::Line);
      host_.annotationCanvasNeedsDisplay();
    }
    return false;
  }
  const AnnotationItem& line = model.annotations[pick.index];
  interaction.selection.select(SelectedItem::Line, pick.index);
  interaction.arrowDrag.reset();
  interaction.frameDrag.reset();
  tools.activeTool = kToolLine;
  const AnnotationValue picked = (line);
  // The toolbar takes over the picked line's style, width and colour, with solid style and width 3
  // standing in for values the item lacks.
  tools.lineStyle = static_cast<int>(picked.line()->lineStyle.value_or(0));
  tools.lineStrokeWidth = strokeWidthOr(picked, 3);
  tools.annotationColor = colorValue(picked);
  tools.activeAction = ToolbarActionId::Line;
  host_.toolStateChanged();
  host_.setColorPaletteVisible(true);
  resetAnnotationScrollAccumulators();
  // Only a vertex can be dragged; a hit on a segment just selects the line.
  if (pick.part == kPolylinePartVertex) {
    interaction.lineAnchorDrag.emplace(pick.index, pick.vertex, line, p);
  } else {
    interaction.lineAnchorDrag.reset();
  }
  host_.annotationCanvasNeedsDisplay();
  return true;
}

void AnnotationEditor::beginOrAppendLineAtPoint(QPointF point) {
  const QPointF p = clampInto(point, host_.annotationWorkingRect());
  if (interaction.lineDraw) {
    interaction.lineDraw->append(p);
  } else {
    interaction.lineDraw = LineDraw::fresh(p);
    live.isAnnotating = true;
    live.annotationStartPoint = p;
  }
  live.annotationCurrentPoint = p;
  host_.selectionChromeNeedsDisplay();
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::updateLineDrawingPointer(QPointF point) {
  if (!interaction.lineDraw) return;
  live.annotationCurrentPoint = clampInto(point, host_.annotationWorkingRect());
  host_.annotationCanvasNeedsDisplay();
}

// The line gets its look from the toolbar now, not at the first click, so style changes made while
// drawing count. The result kNoIndex means nothing was stored, and the selection then stays as it
// was.
void AnnotationEditor::finishLineDrawing() {
  if (!interaction.lineDraw) return;
  AnnotationItem newLine = newAnnotation(AnnotationKind::Line);
  newLine.common.opacity = tools.annotationOpacity;
  const qint64 stored = interaction.lineDraw->finish(model, std::move(newLine), [this](AnnotationItem& line) {
    line.line()->lineStyle = tools.lineStyle;
    line.common.strokeWidth = tools.lineStrokeWidth;
    line.common.color = tools.annotationColor;
  });
  if (stored != kNoIndex) interaction.selection.select(SelectedItem::Line, stored);
  interaction.lineDraw.reset();
  live.isAnnotating = false;
  host_.selectionChromeNeedsDisplay();
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::updateLineInteractionAtPoint(QPointF point) {
  if (interaction.lineDraw) return;
  // Undo and redo let go of the picked polyline: a drag of it goes no further.
  if (!interaction.lineAnchorDrag || interaction.lineAnchorDrag->index() != interaction.selection.line()) return;
  LineAnchorDrag& drag = *interaction.lineAnchorDrag;
  const qint64 index = drag.index();
  const qint64 vertex = drag.vertex();
  if (!validIndexOfKind(index, AnnotationKind::Line)) return;
  const QPointF p = clampInto(point, host_.annotationWorkingRect());
  // Each move starts again from the line as it was at the press and replaces one vertex, so
  // nothing builds up between moves. The model is changed without an undo record;
  // finishLineInteractionAtPoint adds a single one for the whole drag.
  AnnotationValue line = drag.before();
  if (!line.line()) return;
  PointList points = line.line()->points.value_or(PointList{});
  if (vertex >= 0 && vertex < static_cast<qint64>(points.size())) points[vertex] = p;
  line.line()->points = std::move(points);
  model.annotations[index] = (line);
  drag.pointerAt(p);
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishLineInteractionAtPoint(QPointF point) {
  updateLineInteractionAtPoint(point);
  const qint64 index = interaction.lineAnchorDrag ? interaction.lineAnchorDrag->index() : kNoIndex;
  // With no drag and no picked line both indexes are kNoIndex and compare equal, so the kind check
  // is what keeps the code below from reading an empty lineAnchorDrag.
  if (index != interaction.selection.line() || !validIndexOfKind(index, AnnotationKind::Line)) {
    interaction.lineAnchorDrag.reset();
    return;
  }
  const LineAnchorDrag& drag = *interaction.lineAnchorDrag;
  const AnnotationItem line = model.annotations[index];
  const AnnotationValue value = (line);
  const PointList points = value.line()->points.value_or(PointList{});
  // For a line of three points this is vertex 2. The empty test comes first as such a list has no
  // last vertex.
  const bool lastVertex = !points.empty() && drag.vertex() == static_cast<qint64>(points.size()) - 1;
  if (host_.currentMode() != kModeWhiteboard && !drag.moved() && lastVertex) {
    // A click on the last vertex goes on drawing from there.
    interaction.lineDraw = LineDraw::continuing(index, line);
    live.isAnnotating = true;
    // The loose end starts on the last vertex, so no stray segment shows before the pointer moves.
    live.annotationCurrentPoint = points.back();
  } else if (const auto record = drag.finish(model)) {
    model.recordTransaction(*record);
  }
  interaction.lineAnchorDrag.reset();
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
