// Drawing gestures that create items, and the eraser that cuts brush strokes.
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/geometry/mosaic_pixels.h"
#include "annotation/geometry/polyline_geometry.h"

namespace vex::annotation {

namespace {

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  return vex::annotation::distanceToSegment({p.x(), p.y()}, {a.x(), a.y()}, {b.x(), b.y()});
}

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
  const double d1 = cross(p0, p1, a), d2 = cross(p0, p1, b);
  const double d3 = cross(a, b, p0), d4 = cross(a, b, p1);
  const bool opposite12 = (d1 > kEps && d2 < -kEps) || (d1 < -kEps && d2 > kEps);
  const bool opposite34 = (d3 > kEps && d4 < -kEps) || (d3 < -kEps && d4 > kEps);
  if (opposite12 && opposite34) return true;
  if ((std::abs(d1) <= kEps && squaredDistanceToSegment(a, p0, p1) <= kEps) ||
      (std::abs(d2) <= kEps && squaredDistanceToSegment(b, p0, p1) <= kEps) ||
      (std::abs(d3) <= kEps && squaredDistanceToSegment(p0, a, b) <= kEps) ||
      (std::abs(d4) <= kEps && squaredDistanceToSegment(p1, a, b) <= kEps)) {
    return true;
  }
  const double nearest = std::min({distanceToSegment(a, p0, p1), distanceToSegment(b, p0, p1),
                                   distanceToSegment(p0, a, b), distanceToSegment(p1, a, b)});
  return nearest <= r;
}

QVariantList strokesToVariant(const std::vector<std::vector<QPointF>>& strokes) {
  QVariantList list;
  for (const auto& stroke : strokes) list.append(QVariant(pointList(stroke)));
  return list;
}

}  // namespace

void AnnotationEditor::appendPointIfNew(std::vector<QPointF>& points, QPointF point) {
  if (!points.empty() && points.back() == point) return;
  points.push_back(point);
}

bool AnnotationEditor::shouldCopyOnDoubleClickAtPoint(QPointF point) const {
  if (host_.captureBusyForDoubleClick() || live.isAnnotating) return false;
  if (tools.activeTool != kToolNone || interaction.textEditorOpen) return false;
  if (interaction.selectedTextIndex != kNoIndex) return false;
  return host_.selectionContainsPoint(point);
}

void AnnotationEditor::setCurrentMosaicSeed(QPointF start) {
  tools.currentMosaicSeed =
      mosaicStrokeSeed(start.x(), start.y(), static_cast<uint64_t>(model.annotations.size()), tools.mosaicPattern);
}

void AnnotationEditor::beginAnnotationAtPoint(QPointF point) {
  if (tools.activeTool == kToolMosaic && tools.mosaicPattern == 0 && !ensureMosaicPreview()) {
    showMessage(QStringLiteral("无法生成马赛克预览"));
    return;
  }
  const QRectF working = host_.annotationWorkingRect();
  live.isAnnotating = true;
  live.annotationStartPoint = clampInto(point, working);
  live.annotationCurrentPoint = live.annotationStartPoint;
  const QPointF start = live.annotationStartPoint;
  if (tools.activeTool == kToolMosaic) setCurrentMosaicSeed(start);
  if (tools.activeTool == kToolBrush || tools.activeTool == kToolEraser) {
    live.currentBrushPoints = {start};
    if (tools.activeTool == kToolEraser) {
      model.currentEraserChanges.clear();
      eraseBrushesFromPoint(start, start);
      showEraserIndicatorAtPoint(start);
    }
  }
  if (tools.activeTool == kToolMosaic && (tools.mosaicMode == 0 || tools.mosaicMode == 2)) live.currentMosaicPoints = {start};
  host_.selectionChromeNeedsDisplay();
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

void AnnotationEditor::updateAnnotationAtPoint(QPointF point) {
  const QPointF previous = live.annotationCurrentPoint;
  live.annotationCurrentPoint = clampInto(point, host_.annotationWorkingRect());
  const QPointF current = live.annotationCurrentPoint;
  const QPointF start = live.annotationStartPoint;
  const int tool = tools.activeTool;
  const bool brushed_mosaic = tool == kToolMosaic && (tools.mosaicMode == 0 || tools.mosaicMode == 2);
  if (tool == kToolBrush) {
    const QPointF last = live.currentBrushPoints.empty() ? start : live.currentBrushPoints.back();
    if (pointDistance(current, last) >= 0.5) live.currentBrushPoints.push_back(current);
  } else if (tool == kToolEraser) {
    const QPointF last = live.currentBrushPoints.empty() ? start : live.currentBrushPoints.back();
    if (current != last) {
      eraseBrushesFromPoint(last, current);
      appendPointIfNew(live.currentBrushPoints, current);
    }
  } else if (brushed_mosaic) {
    const QPointF last = live.currentMosaicPoints.empty() ? start : live.currentMosaicPoints.back();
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
  updateAnnotationAtPoint(point);
  live.isAnnotating = false;
  const QPointF start = live.annotationStartPoint;
  const QPointF current = live.annotationCurrentPoint;
  const QRectF clipped = rectFromPoints(start, current) & host_.annotationWorkingRect();
  const bool big_enough = clipped.width() >= 2 && clipped.height() >= 2;
  const quint64 color = tools.annotationColor;
  switch (tools.activeTool) {
    case kToolArrow: {
      const AnnotationItem arrow{{QStringLiteral("tool"), kind::kArrow},
                                 {QStringLiteral("annotationId"), model.allocateAnnotationID()},
                                 {QStringLiteral("start"), pointDictionary(start)},
                                 {QStringLiteral("end"), pointDictionary(current)},
                                 {QStringLiteral("curveAnchor"), pointDictionary((start + current) / 2)},
                                 {QStringLiteral("strokeWidth"), tools.arrowStrokeWidth},
                                 {QStringLiteral("arrowStyle"), tools.arrowStyle},
                                 {QStringLiteral("opacity"), tools.annotationOpacity},
                                 {QStringLiteral("color"), color}};
      const AnnotationItem caption = model.createLinkedCaptionForOwner(arrow, tools);
      model.appendAnnotationsAndRecord({arrow, caption});
      interaction.selectedArrowIndex = model.annotations.size() - 2;
      openTextEditorForAnnotation(model.annotations.last(), model.annotations.size() - 1);
      break;
    }
    case kToolBrush:
      if (live.currentBrushPoints.size() >= 2) {
        model.appendAnnotationAndRecord({{QStringLiteral("tool"), kind::kBrush},
                                         {QStringLiteral("points"), pointList(live.currentBrushPoints)},
                                         {QStringLiteral("strokeWidth"), tools.brushStrokeWidth},
                                         {QStringLiteral("opacity"), tools.annotationOpacity},
                                         {QStringLiteral("color"), color}});
      }
      live.currentBrushPoints.clear();
      break;
    case kToolFrame:
    case kToolEllipse:
      if (big_enough) {
        const bool frame = tools.activeTool == kToolFrame;
        AnnotationItem item{{QStringLiteral("tool"), frame ? kind::kFrame : kind::kEllipse},
                            {QStringLiteral("start"), pointDictionary(clipped.topLeft())},
                            {QStringLiteral("end"), pointDictionary(clipped.bottomRight())},
                            {QStringLiteral("strokeWidth"), tools.frameStrokeWidth},
                            {QStringLiteral("frameStyle"), frame ? tools.frameStyle : tools.ellipseStyle},
                            {QStringLiteral("opacity"), tools.annotationOpacity},
                            {QStringLiteral("color"), color}};
        if (frame) {
          const double r = tools.frameCornerRadius;
          item.insert(QStringLiteral("cornerRadius"), r);
          item.insert(QStringLiteral("cornerRadii"), QVariantList{r, r, r, r});
        }
        model.appendAnnotationAndRecord(item);
        interaction.selectedFrameIndex = model.annotations.size() - 1;
      }
      break;
    case kToolSpotlightRect:
    case kToolSpotlightEllipse:
      if (big_enough) {
        const double r = tools.frameCornerRadius;
        model.appendAnnotationAndRecord(
            {{QStringLiteral("tool"), tools.activeTool == kToolSpotlightRect ? kind::kSpotlightRect : kind::kSpotlightEllipse},
             {QStringLiteral("start"), pointDictionary(clipped.topLeft())},
             {QStringLiteral("end"), pointDictionary(clipped.bottomRight())},
             {QStringLiteral("strokeWidth"), tools.frameStrokeWidth},
             {QStringLiteral("cornerRadius"), r},
             {QStringLiteral("cornerRadii"), QVariantList{r, r, r, r}},
             {QStringLiteral("opacity"), tools.spotlightOpacity},
             {QStringLiteral("color"), color}});
        interaction.selectedFrameIndex = model.annotations.size() - 1;
      }
      break;
    case kToolMosaic: {
      const bool smart = tools.mosaicMode == 2 || tools.mosaicMode == 3;
      const bool box = tools.mosaicMode == 1 || tools.mosaicMode == 3;
      AnnotationItem item{{QStringLiteral("tool"), smart ? kind::kSmartRemoval : kind::kMosaic},
                          {QStringLiteral("mosaicPattern"), tools.mosaicPattern},
                          {QStringLiteral("mosaicColorMask"), static_cast<quint64>(tools.mosaicColorMask)},
                          {QStringLiteral("mosaicSeed"), static_cast<quint64>(tools.currentMosaicSeed)},
                          {QStringLiteral("brushDiameter"), tools.mosaicBrushDiameter}};
      bool append = false;
      if (box && big_enough) {
        item.insert(QStringLiteral("mode"), QStringLiteral("rect"));
        item.insert(QStringLiteral("start"), pointDictionary(clipped.topLeft()));
        item.insert(QStringLiteral("end"), pointDictionary(clipped.bottomRight()));
        item.insert(QStringLiteral("points"), pointList({clipped.topLeft(), clipped.bottomRight()}));
        append = true;
      } else if (!box && !live.currentMosaicPoints.empty()) {
        item.insert(QStringLiteral("mode"), QStringLiteral("smear"));
        item.insert(QStringLiteral("points"), pointList(live.currentMosaicPoints));
        append = true;
      }
      if (append) model.appendAnnotationAndRecord(item);
      if (smart) {
        previews.smartRemovalPreviewImage = QImage();
        ensureSmartRemovalPreview();
      }
      live.currentMosaicPoints.clear();
      break;
    }
    case kToolEraser:
      if (!model.currentEraserChanges.isEmpty()) {
        QVariantList changes;
        for (const QVariantMap& entry : model.currentEraserChanges) changes.append(entry);
        model.recordTransaction(AnnotationModel::modifyRecord(changes));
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

bool AnnotationEditor::eraseBrushesFromPoint(QPointF p0, QPointF p1) {
  bool any_changed = false;
  for (qsizetype index = 0; index < model.annotations.size(); ++index) {
    const AnnotationItem item = model.annotations[index];
    if (itemKind(item) != kind::kBrush) continue;
    std::vector<std::vector<QPointF>> strokes;
    if (const auto segments = itemSegments(item)) {
      strokes = *segments;
    } else {
      const auto points = itemPoints(item);
      if (points.size() < 2) continue;
      strokes.push_back(points);
    }
    const double half_width = itemNumberOr(item, QStringLiteral("strokeWidth"), 3.0) / 2;
    const double r = tools.eraserDiameter / 2 + half_width;
    const double step = r < 6 ? 1 : std::min(r / 4, 3.0);
    std::vector<std::vector<QPointF>> result;
    bool erased = false;
    for (const auto& stroke : strokes) {
      if (stroke.size() < 2) continue;
      std::vector<QPointF> piece;
      if (r > 0 && distanceToSegment(stroke[0], p0, p1) <= r) {
        erased = true;
      } else {
        piece.push_back(stroke[0]);
      }
      for (size_t i = 1; i < stroke.size(); ++i) {
        const QPointF a = stroke[i - 1], b = stroke[i];
        if (!pairNearEraser(a, b, p0, p1, r)) {
          if (piece.empty()) appendPointIfNew(piece, a);
          appendPointIfNew(piece, b);
          continue;
        }
        const int n = std::max(1, static_cast<int>(std::ceil(pointDistance(a, b) / step)));
        for (int k = 1; k <= n; ++k) {
          const QPointF q = a + (b - a) * (static_cast<double>(k) / n);
          if (r > 0 && distanceToSegment(q, p0, p1) <= r) {
            erased = true;
            if (piece.size() > 1) result.push_back(piece);
            piece.clear();
          } else {
            piece.push_back(q);
          }
        }
      }
      if (piece.size() > 1) result.push_back(piece);
    }
    if (!erased && result.size() == strokes.size()) continue;
    AnnotationItem after = item;
    after.remove(QStringLiteral("points"));
    after.insert(QStringLiteral("segments"), strokesToVariant(result));
    model.annotations[index] = after;
    bool found = false;
    for (QVariantMap& entry : model.currentEraserChanges) {
      if (integerValue(entry.value(QStringLiteral("index"))).value_or(-1) == index) {
        entry.insert(QStringLiteral("after"), after);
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
