// Drawing gestures that create items, and the eraser that cuts brush strokes.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/geometry/mosaic_pixels.h"
#include "annotation/geometry/polyline_geometry.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

namespace {

// The qualified call is needed: inside this unnamed namespace the bare name finds this very
// function, which would then call itself without end.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  return vex::annotation::distanceToSegment({p.x(), p.y()}, {a.x(), a.y()}, {b.x(), b.y()});
}

// Twice the signed area of triangle o, a, b. The sign tells on which side of the line from o to a
// the point b lies, and zero means all three are in line: o (0,0), a (10,0), b (5,2) gives 10 * 2
// - 0 = 20.
double cross(QPointF o, QPointF a, QPointF b) {
  return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const double d = distanceToSegment(p, a, b);
  return d * d;
}

// Whether the brush pair A-B comes within r of the eraser segment P0-P1.
bool pairNearEraser(QPointF a, QPointF b, QPointF p0, QPointF p1, double r) {
  constexpr double kEps = 1e-6;
  // d1 and d2 place the brush ends relative to the eraser's line, d3 and d4 the eraser's ends
  // relative to the brush line. The segments properly cross only when both pairs lie on opposite
  // sides.
  const double d1 = cross(p0, p1, a), d2 = cross(p0, p1, b);
  const double d3 = cross(a, b, p0), d4 = cross(a, b, p1);
  const bool opposite12 = (d1 > kEps && d2 < -kEps) || (d1 < -kEps && d2 > kEps);
  const bool opposite34 = (d3 > kEps && d4 < -kEps) || (d3 < -kEps && d4 > kEps);
  // A crossing must be caught here because the end distances below can miss it: brush
  // (0,0)-(100,0) and eraser (50,-50)-(50,50) cross, yet each end is 50 from the other segment.
  if (opposite12 && opposite34) return true;
  // Handles an end that touches the other segment. A near-zero cross product only says the point
  // is on the infinite line, so the distance is checked too. With P0 equal to P1, d1 and d2 are
  // both zero and the distance alone decides.
  if ((std::abs(d1) <= kEps && squaredDistanceToSegment(a, p0, p1) <= kEps) ||
      (std::abs(d2) <= kEps && squaredDistanceToSegment(b, p0, p1) <= kEps) ||
      (std::abs(d3) <= kEps && squaredDistanceToSegment(p0, a, b) <= kEps) ||
      (std::abs(d4) <= kEps && squaredDistanceToSegment(p1, a, b) <= kEps)) {
    return true;
  }
  // Segments that don't cross are nearest to each other at an end of one of them, so four end
  // distances suffice.
  const double nearest = std::min({distanceToSegment(a, p0, p1), distanceToSegment(b, p0, p1),
                                   distanceToSegment(p0, a, b), distanceToSegment(p1, a, b)});
  return nearest <= r;
}

// A new item's dictionary: only the fields set here are stored.
AnnotationItem newItem(AnnotationKind kind, const AnnotationCommon& common, AnnotationBody body) {
  return (AnnotationValue{kind, common, std::move(body), {}});
}

AnnotationCommon drawnStyle(double strokeWidth, double opacity, uint32_t color) {
  AnnotationCommon common;
  common.strokeWidth = strokeWidth;
  common.opacity = opacity;
  common.color = color;
  return common;
}

}  // namespace

// Compares with the last point only, so a path may still return to an earlier place.
void AnnotationEditor::appendPointIfNew(std::vector<QPointF>& points, QPointF point) {
  if (!points.empty() && points.back() == point) return;
  points.push_back(point);
}

bool AnnotationEditor::shouldCopyOnDoubleClickAtPoint(QPointF point) const {
  if (host_.captureBusyForDoubleClick() || live.isAnnotating) return false;
  if (tools.activeTool != kToolNone || interaction.textEditorOpen()) return false;
  if (interaction.selection.text() != kNoIndex) return false;
  return host_.selectionContainsPoint(point);
}

// The seed depends on the start and on the number of items already present, so it is taken at the
// press, before this gesture appends its own item.
void AnnotationEditor::setCurrentMosaicSeed(QPointF start) {
  tools.currentMosaicSeed =
      mosaicStrokeSeed(start.x(), start.y(), static_cast<uint64_t>(model.annotations.size()), tools.mosaicPattern);
}

void AnnotationEditor::beginAnnotationAtPoint(QPointF point) {
  // Checked before any live state changes: on failure isAnnotating stays as it was and no drag
  // begins.
  if (tools.activeTool == kToolMosaic && tools.mosaicPattern == 0 && !ensureMosaicPreview()) {
    showMessage(QStringLiteral("无法生成马赛克预览"));
    return;
  }
  const QRectF working = host_.annotationWorkingRect();
  live.isAnnotating = true;
  // A press outside the working rectangle starts at its nearest edge point, so later steps can
  // rely on a start inside it.
  live.annotationStartPoint = clampInto(point, working);
  live.annotationCurrentPoint = live.annotationStartPoint;
  const QPointF start = live.annotationStartPoint;
  if (tools.activeTool == kToolMosaic) setCurrentMosaicSeed(start);
  // The eraser shares currentBrushPoints with the brush, as the trail from which the next sweep
  // starts.
  if (tools.activeTool == kToolBrush || tools.activeTool == kToolEraser) {
    live.currentBrushPoints = {start};
    if (tools.activeTool == kToolEraser) {
      // Leftovers of an earlier gesture would otherwise end up in this gesture's record.
      model.currentEraserChanges.clear();
      // A segment of zero length lets a plain click erase, without waiting for a move.
      eraseBrushesFromPoint(start, start);
      showEraserIndicatorAtPoint(start);
    }
  }
  if (tools.activeTool == kToolMosaic && (tools.mosaicMode == 0 || tools.mosaicMode == 2)) live.currentMosaicPoints = {start};
  host_.selectionChromeNeedsDisplay();
  // Half the side of the square repainted around the start. A brush 10 wide gives max(5, 10 / 2 +
  // 3) = 8, hence a 16 by 16 square.
  double d = 5;
  switch (tools.activeTool) {
    case kToolArrow: d = std::max(16.0, tools.arrowStrokeWidth + 12); break;
    case kToolBrush: d = std::max(5.0, tools.brushStrokeWidth / 2 + 3); break;
    case kToolMosaic: d = tools.mosaicBrushDiameter / 2 + 2; break;
    case kToolFrame:
    case kToolEllipse: d = tools.frameStrokeWidth / 2 + 3; break;
    case kToolEraser: d = tools.eraserDiameter / 2 + 3; break;
    default: break;
  }
  host_.annotationCanvasNeedsDisplayInRect(QRectF(start.x() - d, start.y() - d, 2 * d, 2 * d));
}

// The order is the priority: the first handler to return true claims the press and the later ones
// don't run, so their side effects, such as clearing a selection on a miss, don't happen either.
bool AnnotationEditor::handleItemMouseDownAtPoint(QPointF point) {
  return handleTextMouseDownAtPoint(point) || handleArrowMouseDownAtPoint(point) ||
         handleLineMouseDownAtPoint(point) || handleFrameMouseDownAtPoint(point);
}

void AnnotationEditor::updateAnnotationAtPoint(QPointF point) {
  const QPointF previous = live.annotationCurrentPoint;
  live.annotationCurrentPoint = clampInto(point, host_.annotationWorkingRect());
  const QPointF current = live.annotationCurrentPoint;
  const QPointF start = live.annotationStartPoint;
  const int tool = tools.activeTool;
  const bool brushed_mosaic = tool == kToolMosaic && (tools.mosaicMode == 0 || tools.mosaicMode == 2);
  if (tool == kToolBrush) {
    const QPointF last = live.currentBrushPoints.empty() ? start : live.currentBrushPoints.back();
    // Moves under half a point from the last stored point are dropped, which keeps tiny jitter out
    // of the stroke.
    if (pointDistance(current, last) >= 0.5) live.currentBrushPoints.push_back(current);
  } else if (tool == kToolEraser) {
    const QPointF last = live.currentBrushPoints.empty() ? start : live.currentBrushPoints.back();
    if (current != last) {
      // Erases along the whole segment since the last position, so a fast move leaves no gaps
      // between mouse events.
      eraseBrushesFromPoint(last, current);
      appendPointIfNew(live.currentBrushPoints, current);
    }
  } else if (brushed_mosaic) {
    const QPointF last = live.currentMosaicPoints.empty() ? start : live.currentMosaicPoints.back();
    // Spacing grows with the brush: a diameter of 20 needs 2.4 between points, while 10 would give
    // 1.2 and is raised to 1.5.
    if (pointDistance(current, last) >= std::max(1.5, 0.12 * tools.mosaicBrushDiameter)) live.currentMosaicPoints.push_back(current);
  }
  double e = 5;
  switch (tool) {
    case kToolArrow: e = std::max(16.0, tools.arrowStrokeWidth + 12); break;
    case kToolBrush: e = std::max(5.0, tools.brushStrokeWidth / 2 + 3); break;
    case kToolMosaic: e = tools.mosaicBrushDiameter / 2 + 3; break;
    case kToolFrame:
    case kToolEllipse:
    case kToolSpotlightRect:
    case kToolSpotlightEllipse: e = std::max(16.0, tools.frameStrokeWidth / 2 + 3); break;
    case kToolEraser: e = tools.eraserDiameter / 2 + 3; break;
    default: break;
  }
  QRectF area;
  if (tool == kToolSpotlightRect || tool == kToolSpotlightEllipse) {
    area = host_.annotationWorkingRect();
  } else if (tool == kToolArrow || tool == kToolFrame || tool == kToolEllipse ||
             (tool == kToolMosaic && (tools.mosaicMode == 1 || tools.mosaicMode == 3))) {
    // These shapes are redrawn whole from the start, so the area joins the old and the new extent.
    // Shrinking from 100 by 100 to 60 by 60 must still repaint the 100 by 100 to wipe the old
    // outline.
    area = rectFromPoints(start, previous) | rectFromPoints(start, current);
  } else {
    area = rectFromPoints(previous, current);
  }
  host_.annotationCanvasNeedsDisplayInRect(area.adjusted(-e, -e, e, e));
  if (brushed_mosaic) showMosaicBrushIndicatorAtDocumentPoint(current, false);
  if (tool == kToolEraser) {
    showEraserIndicatorAtPoint(current);
    host_.annotationCanvasNeedsDisplay();
  }
}

void AnnotationEditor::finishAnnotationAtPoint(QPointF point) {
  // The release point counts as a last move, so the shape ends there and an eraser sweep reaches
  // it before the changes are recorded.
  updateAnnotationAtPoint(point);
  live.isAnnotating = false;
  const QPointF start = live.annotationStartPoint;
  const QPointF current = live.annotationCurrentPoint;
  const QRectF clipped = rectFromPoints(start, current) & host_.annotationWorkingRect();
  // Both sides must reach 2, so a click or a 100 by 1 sliver creates no box item.
  const bool big_enough = clipped.width() >= 2 && clipped.height() >= 2;
  const quint64 color = tools.annotationColor;
  switch (tools.activeTool) {
    case kToolArrow: {
      AnnotationCommon common = drawnStyle(tools.arrowStrokeWidth, tools.annotationOpacity, color);
      // The id is set before the item is built, so that the arrow handed to the caption builder
      // already carries it.
      common.annotationId = model.allocateAnnotationID();
      const AnnotationItem arrow = newItem(AnnotationKind::Arrow, common,
                                           ArrowBody{start, current, (start + current) / 2, tools.arrowStyle});
      const AnnotationItem caption = model.createLinkedCaptionForOwner(arrow, tools);
      // The order matters for the indexes below: with 3 items before, the size becomes 5, the
      // arrow is at 3 and its caption at 4.
      model.appendAnnotationsAndRecord({arrow, caption});
      interaction.selection.select(SelectedItem::Arrow, model.annotations.size() - 2);
      openTextEditorForAnnotation(model.annotations.last(), model.annotations.size() - 1);
      break;
    }
    case kToolBrush:
      // The press stores one point, so a click without a real move adds no stroke.
      if (live.currentBrushPoints.size() >= 2) {
        model.appendAnnotationAndRecord(
            newItem(AnnotationKind::Brush, drawnStyle(tools.brushStrokeWidth, tools.annotationOpacity, color),
                    BrushBody{live.currentBrushPoints, std::nullopt}));
      }
      live.currentBrushPoints.clear();
      break;
    case kToolFrame:
    case kToolEllipse:
      if (big_enough) {
        const bool frame = tools.activeTool == kToolFrame;
        FrameBody body{clipped.topLeft(), clipped.bottomRight(), frame ? tools.frameStyle : tools.ellipseStyle,
                       std::nullopt, std::nullopt};
        if (frame) {
          const double r = tools.frameCornerRadius;
          body.cornerRadius = r;
          body.cornerRadii = std::vector<double>{r, r, r, r};
        }
        model.appendAnnotationAndRecord(newItem(frame ? AnnotationKind::Frame : AnnotationKind::Ellipse,
                                                drawnStyle(tools.frameStrokeWidth, tools.annotationOpacity, color),
                                                body));
        interaction.selection.select(SelectedItem::Frame, model.annotations.size() - 1);
      }
      break;
    case kToolSpotlightRect:
    case kToolSpotlightEllipse:
      if (big_enough) {
        const double r = tools.frameCornerRadius;
        const AnnotationKind kind =
            tools.activeTool == kToolSpotlightRect ? AnnotationKind::SpotlightRect : AnnotationKind::SpotlightEllipse;
        model.appendAnnotationAndRecord(
            newItem(kind, drawnStyle(tools.frameStrokeWidth, tools.spotlightOpacity, color),
                    FrameBody{clipped.topLeft(), clipped.bottomRight(), std::nullopt, r, std::vector<double>{r, r, r, r}}));
        interaction.selection.select(SelectedItem::Frame, model.annotations.size() - 1);
      }
      break;
    case kToolMosaic: {
      // The mode combines two choices: 0 smears and 1 boxes a mosaic, 2 smears and 3 boxes a smart
      // removal.
      const bool smart = tools.mosaicMode == 2 || tools.mosaicMode == 3;
      const bool box = tools.mosaicMode == 1 || tools.mosaicMode == 3;
      MosaicBody body;
      body.mosaicPattern = tools.mosaicPattern;
      body.mosaicColorMask = tools.mosaicColorMask;
      body.mosaicSeed = tools.currentMosaicSeed;
      body.brushDiameter = tools.mosaicBrushDiameter;
      bool append = false;
      if (box && big_enough) {
        body.mode = QStringLiteral("rect");
        body.start = clipped.topLeft();
        body.end = clipped.bottomRight();
        body.points = PointList{clipped.topLeft(), clipped.bottomRight()};
        append = true;
      } else if (!box && !live.currentMosaicPoints.empty()) {
        // One point is enough here, unlike for the brush, so a click leaves a dab.
        body.mode = QStringLiteral("smear");
        body.points = live.currentMosaicPoints;
        append = true;
      }
      if (append) {
        model.appendAnnotationAndRecord(
            newItem(smart ? AnnotationKind::SmartRemoval : AnnotationKind::Mosaic, AnnotationCommon{}, body));
      }
      if (smart) {
        // Runs after the append, so the preview is requested with the new item already in the
        // model.
        previews.smartRemovalPreviewImage = QImage();
        ensureSmartRemovalPreview();
      }
      live.currentMosaicPoints.clear();
      break;
    }
    case kToolEraser:
      // The whole drag becomes one record; a drag that cut nothing records nothing.
      if (!model.currentEraserChanges.isEmpty()) {
        model.recordTransaction(AnnotationModel::modifyRecord(model.currentEraserChanges));
      }
      model.currentEraserChanges.clear();
      live.currentBrushPoints.clear();
      break;
    default: break;
  }
  host_.selectionChromeNeedsDisplay();
  if (tools.activeTool == kToolMosaic && host_.whiteboardConfigured()) host_.annotationCanvasNeedsDisplay();
  host_.bringCaptureWindowForward();
}

// Cuts each brush item along the segment P0-P1 and stores what survives as segments. Items are
// edited in place and never removed, even when no piece is left, so the indexes kept in
// currentEraserChanges stay valid during the drag.
bool AnnotationEditor::eraseBrushesFromPoint(QPointF p0, QPointF p1) {
  bool any_changed = false;
  for (qsizetype index = 0; index < model.annotations.size(); ++index) {
    const AnnotationItem item = model.annotations[index];
    if (item.kind != AnnotationKind::Brush) continue;
    AnnotationValue value = (item);
    BrushBody& brush = *value.brush();
    std::vector<std::vector<QPointF>> strokes;
    // A stroke that was cut before has its geometry in segments; an uncut one is treated as a
    // single stroke.
    if (brush.segments) {
      strokes = *brush.segments;
    } else {
      if (!brush.points || brush.points->size() < 2) continue;
      strokes.push_back(*brush.points);
    }
    const double half_width = strokeWidthOr(value, 3.0) / 2;
    // The reach includes half the stroke's width, so touching the painted edge erases: eraser 20
    // and stroke 6 give 10 + 3 = 13.
    const double r = tools.eraserDiameter / 2 + half_width;
    // Sampling distance along a pair: 1 below a reach of 6, then a quarter of the reach up to 3. A
    // reach of 8 gives 2, and 13 gives 3.
    const double step = r < 6 ? 1 : std::min(r / 4, 3.0);
    std::vector<std::vector<QPointF>> result;
    bool erased = false;
    for (const auto& stroke : strokes) {
      if (stroke.size() < 2) continue;
      std::vector<QPointF> piece;
      // The first point is tested on its own because the sampling below starts at k = 1 and skips
      // each pair's first end.
      if (r > 0 && distanceToSegment(stroke[0], p0, p1) <= r) {
        erased = true;
      } else {
        piece.push_back(stroke[0]);
      }
      for (size_t i = 1; i < stroke.size(); ++i) {
        const QPointF a = stroke[i - 1], b = stroke[i];
        // Pairs out of reach are kept as they are, without extra points.
        if (!pairNearEraser(a, b, p0, p1, r)) {
          if (piece.empty()) appendPointIfNew(piece, a);
          appendPointIfNew(piece, b);
          continue;
        }
        // A pair 10 long with step 3 gets 4 samples, 2.5 apart. The minimum of 1 avoids dividing
        // by zero when both points coincide.
        const int n = std::max(1, static_cast<int>(std::ceil(pointDistance(a, b) / step)));
        for (int k = 1; k <= n; ++k) {
          const QPointF q = a + (b - a) * (static_cast<double>(k) / n);
          if (r > 0 && distanceToSegment(q, p0, p1) <= r) {
            erased = true;
            // A hit ends the current piece. A lone point makes no line and is dropped.
            if (piece.size() > 1) result.push_back(piece);
            piece.clear();
          } else {
            piece.push_back(q);
          }
        }
      }
      if (piece.size() > 1) result.push_back(piece);
    }
    // Leaves an untouched item alone, so samples taken near a miss don't swell its point list.
    if (!erased && result.size() == strokes.size()) continue;
    brush.points.reset();
    brush.segments = std::move(result);
    const AnnotationItem after = (value);
    model.annotations[index] = after;
    bool found = false;
    // Repeated hits on one item update its existing entry: the first "before" stays and only
    // "after" moves on, so the record spans the whole drag.
    for (AnnotationChange& change : model.currentEraserChanges) {
      if (change.index == index) {
        change.after = after;
        found = true;
        break;
      }
    }
    if (!found) model.currentEraserChanges.append(AnnotationModel::changeEntry(index, item, after));
    any_changed = true;
  }
  return any_changed;
}

}  // namespace vex::annotation
