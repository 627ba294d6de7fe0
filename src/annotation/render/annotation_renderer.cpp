/*
 * Paints a capture's annotations, either over the live view or into a finished image. Both ways
 * run the same item loop in list order, so later items cover earlier ones, and both put the
 * watermark on top of the items. The live view adds handles, the text being edited, the shape
 * being dragged and a readout of the corner radius. The image way instead changes pixels directly
 * for pixel mosaics and smart removals, working from copies taken before any drawing. A
 * RenderMapping carries item coordinates to the painter's, and its scale m.s() sizes the handles.
 */
#include "annotation/render/annotation_renderer.h"

#include <QFontMetricsF>
#include <QSysInfo>
#include <cmath>

#include "annotation/model/annotation_codec.h"
#include "annotation/render/mosaic_drawing.h"
#include "annotation/render/shape_primitives.h"
#include "annotation/render/text_fonts.h"
#include "annotation/render/text_item_drawing.h"
#include "annotation/render/vector_path_painter.h"
#include "annotation/render/watermark_spotlight_drawing.h"

namespace vex::annotation {

namespace {

const QColor kChromeBlue = QColor::fromRgbF(0.18, 0.55, 1.0);

const std::vector<double> kNoRadii;
const PointList kNoPoints;

// The corners run round the box from start, so 0 and 2 are opposite and a corner index keeps its
// meaning even when the box was dragged backwards. An item without a frame body, or without
// points, gives zeros.
std::array<QPointF, 4> unrotatedCorners(const AnnotationValue& item) {
  const FrameBody* frame = item.frame();
  const QPointF s = frame ? frame->start.value_or(QPointF()) : QPointF();
  const QPointF e = frame ? frame->end.value_or(QPointF()) : QPointF();
  return {QPointF(s.x(), s.y()), QPointF(e.x(), s.y()), QPointF(e.x(), e.y()), QPointF(s.x(), e.y())};
}

// The square of handles stays at the unrotated corners, while the rotate knob follows the item's
// rotation. A corner being dragged wins over the hovered one, so the knob does not jump when the
// pointer passes another corner.
void drawFrameChrome(QPainter& p, const RenderMapping& m, const AnnotationValue& item, const RenderChrome& chrome) {
  for (const QPointF& corner : unrotatedCorners(item)) drawSelectionHandle(p, m.renderPoint(corner), m.s());
  const int corner = chrome.activeFrameRotateCorner >= 0 && chrome.activeFrameRotateCorner <= 3
                         ? chrome.activeFrameRotateCorner
                         : chrome.hoveredFrameRotateCorner;
  drawFrameRotateAffordance(p, m, item, corner);
}

}  // namespace

void drawSelectionHandle(QPainter& p, QPointF at, double s) {
  p.save();
  // Opacity is set back to 1 inside save() and restore(), so a handle stays solid whatever the
  // painter was last set to and the caller's settings survive.
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(kChromeBlue);
  pen.setWidthF(2 * s);
  p.setPen(pen);
  p.setBrush(Qt::white);
  p.drawEllipse(at, 6 * s, 6 * s);
  p.restore();
}

void drawCurveHandleDiamond(QPainter& p, QPointF at, double s) {
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(kChromeBlue);
  pen.setWidthF(2 * s);
  p.setPen(pen);
  p.setBrush(QColor::fromRgbF(1.0, 0.72, 0.18));
  // The four tips lie 7 * s from the centre, a little further out than the round handles' radius
  // of 6 * s.
  const double d = 7 * s;
  p.drawPolygon(QPolygonF({at + QPointF(-d, 0), at + QPointF(0, d), at + QPointF(d, 0), at + QPointF(0, -d)}));
  p.restore();
}

// Draws a round arrow outside one corner of a frame. A corner outside 0..3 means none is hovered
// or dragged, and nothing is drawn. The geometry is worked out in item coordinates and mapped only
// at the end.
void drawFrameRotateAffordance(QPainter& p, const RenderMapping& m, const AnnotationValue& item, int corner) {
  if (corner < 0 || corner > 3) return;
  const auto corners = unrotatedCorners(item);
  const QRectF rect = rectFromPoints(corners[0], corners[2]);
  const QPointF c = rect.center();
  const double theta = rotationOf(item);
  // Turns the corner about the box's centre by theta, the same pivot that the frame itself is
  // rotated about when drawn.
  const QPointF rel = corners[corner] - c;
  const QPointF turned = c + QPointF(rel.x() * std::cos(theta) - rel.y() * std::sin(theta),
                                     rel.x() * std::sin(theta) + rel.y() * std::cos(theta));
  const QPointF away = turned - c;
  const double distance = std::hypot(away.x(), away.y());
  // The knob sits 22 units beyond the corner, on the line from the centre. With the corner at (30,
  // 40) from the centre the distance is 50, so the knob is moved by 0.44 of that, (13.2, 17.6). A
  // box with almost no size would divide by nearly zero, so up to a distance of 1 the plain vector
  // is used.
  const QPointF knob = m.renderPoint(distance <= 1 ? turned + away : turned + away * (22 / distance));
  const double s = m.s();
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(kChromeBlue);
  pen.setWidthF(2.2 * s);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  QPainterPath arc;
  const double radius = 12 * s;
  // The open arc runs from 40 to 300 degrees in 52 steps of 5 degrees, which leaves a gap of 100
  // degrees between its two ends.
  for (int k = 0; k <= 52; ++k) {
    const double a = (40.0 + 260.0 * k / 52) * M_PI / 180;
    const QPointF pt = knob + QPointF(std::cos(a), std::sin(a)) * radius;
    if (k == 0) arc.moveTo(pt); else arc.lineTo(pt);
  }
  p.strokePath(arc, pen);
  // One arrowhead for each end of the arc, at the same angles as the loop's first and last point.
  // The sign turns the tangent t back along the arc at either end, so the tip lies on the arc's
  // end and the base 6.5 * s behind it, 8 * s wide.
  for (auto [degrees, sign] : {std::pair{40.0, -1.0}, std::pair{300.0, 1.0}}) {
    const double a = degrees * M_PI / 180;
    const QPointF at = knob + QPointF(std::cos(a), std::sin(a)) * radius;
    const QPointF t = sign * QPointF(std::sin(a), -std::cos(a));
    const QPointF n = sign * QPointF(std::cos(a), std::sin(a));
    QPainterPath head;
    head.addPolygon(QPolygonF({at, at + 6.5 * s * t - 4 * s * n, at + 6.5 * s * t + 4 * s * n}));
    head.closeSubpath();
    p.fillPath(head, kChromeBlue);
  }
  p.restore();
}

// Draws the label in a dark rounded box centred on the readout's origin. Only the offset is
// applied, with no scale, so its sizes are plain painter units.
void drawCornerRadiusReadout(QPainter& p, QPointF offset, const CornerReadout& readout) {
  if (!readout.visible || readout.label.isEmpty()) return;
  const QFont font = systemFont(13, true);
  // The label is measured on the reference device but painted with a font adapted to the painter's
  // device, so the box does not depend on where it is drawn.
  const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(referenceTextDevice()));
  const double w = metrics.horizontalAdvance(readout.label);
  const double h = metrics.height();
  const QRectF box(readout.origin - offset - QPointF(w / 2 + 8, h / 2 + 4), QSizeF(w + 16, h + 8));
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor::fromRgbF(1, 1, 1, 0.94));
  pen.setWidthF(1.2);
  p.setPen(pen);
  p.setBrush(QColor::fromRgbF(0.07, 0.07, 0.07, 0.9));
  p.drawRoundedRect(box, 6, 6);
  // With y running up, topLeft() is the box's lower left corner on screen. The flip makes the
  // glyphs upright, and the baseline is then lifted by the descent so that the tails of letters
  // stay inside the padding.
  p.translate(box.topLeft() + QPointF(8, 4));
  p.scale(1, -1);
  p.setFont(fontForDevice(font, p.device()));
  p.setPen(Qt::white);
  p.drawText(QPointF(0, -metrics.descent()), readout.label);
  p.restore();
}

QColor mosaicBoxOutlineColor(int captureMode) {
  switch (captureMode) {
    case 2: return QColor::fromRgbF(1.0, 0.5, 0.0);
    case 3: return QColor::fromRgbF(0.8, 0.2, 0.8);
    case 4: return QColor::fromRgbF(0.0, 0.75, 0.45);
    default: return QColor::fromRgbF(0.2, 0.6, 1.0);
  }
}

namespace {

// Draws the items in list order. inOutput separates the two uses: on screen, selection chrome is
// added and mosaics come from previews; in an image, no handles are drawn and mosaics and removals
// go into target.bitmap. The report is handed on only by smart removals in output.
void drawItems(const RenderTarget& target, const RenderSnapshot& snapshot, const QList<AnnotationItem>& items,
               bool inOutput, RenderReport* report) {
  QPainter& p = *target.painter;
  const RenderMapping& m = target.mapping;
  const RenderChrome& chrome = snapshot.chrome;
  const double s = m.s();
  qint64 badge_count = 0;
  bool spotlights_drawn = false;
  for (size_t index = 0; index < static_cast<size_t>(items.size()); ++index) {
    const qint64 i = static_cast<qint64>(index);
    if (!inOutput) {
      // The text under the editor is left out here because its current state is drawn after the
      // loop; drawing both would show the old text under the new. A line being continued is left
      // out likewise, as its points are kept in the chrome meanwhile.
      if (chrome.textEditorOpen && i == chrome.editingTextIndex) continue;
      if (chrome.lineDrawing && i == chrome.lineContinuationIndex) continue;
    }
    const AnnotationValue& item = items[index];
    // Several branches below dereference the body that belongs to the kind without a check, so an
    // item's kind and its body must agree.
    const AnnotationKind k = item.kind;
    const double opacity = renderOpacity(item);
    const QColor color = colorFromARGB(colorValue(item));
    const double stroke = strokeWidthOr(item, 3.0);
    // In output the first value is false for every item, so no text, sticker or badge is drawn as
    // selected.
    const TextControls controls{!inOutput && i == chrome.selectedTextIndex, chrome.hoveredTextHandle,
                                chrome.activeTextHandle};
    if (k == AnnotationKind::Mosaic) {
      // A pattern mosaic (1 or more) is painted the same way on screen and in output. Pixelation
      // (0 or unset) depends on the captured pixels: the screen uses the previews, output works on
      // the bitmap and is skipped if the target has none.
      if (item.mosaic()->mosaicPattern.value_or(0) >= 1) {
        drawPatternMosaicItem(p, m, item, snapshot.patternCache.get());
      } else if (!inOutput) {
        drawMosaicItem(p, m, item, snapshot.previews, snapshot.selectedRect);
      } else if (target.bitmap) {
        applyMosaicAnnotations(*target.bitmap, m, items, &item, target.captured);
      }
    } else if (k == AnnotationKind::SmartRemoval) {
      if (!inOutput) {
        drawMosaicItem(p, m, item, snapshot.previews, snapshot.selectedRect);
      } else if (target.bitmap) {
        applySmartRemovalAnnotations(*target.bitmap, m, items, &item, report, snapshot.smartRemovalResults.get(),
                                     target.removals);
      }
    } else if (k == AnnotationKind::Arrow) {
      const ArrowBody& arrow = *item.arrow();
      const QPointF start = arrow.start.value_or(QPointF());
      const QPointF end = arrow.end.value_or(QPointF());
      const QPointF control = arrowControlPoint(arrow);
      p.save();
      p.setOpacity(opacity);
      drawArrow(p, m, start, end, control, stroke, static_cast<int>(arrow.arrowStyle.value_or(0)), color);
      p.restore();
      if (!inOutput) {
        if (i == chrome.selectedArrowIndex) {
          drawSelectionHandle(p, m.renderPoint(start), s);
          drawSelectionHandle(p, m.renderPoint(end), s);
        }
        // The curve handle shows on the hovered arrow, and stays on the selected one while handle
        // 3 is active, so it does not vanish when the pointer leaves the arrow during a drag.
        if (i == chrome.hoveredArrowIndex || (i == chrome.selectedArrowIndex && chrome.activeArrowHandle == 3)) {
          drawCurveHandleDiamond(p, m.renderPoint(control), s);
        }
      }
    } else if (k == AnnotationKind::Line) {
      const LineBody& line = *item.line();
      const PointList& points = line.points ? *line.points : kNoPoints;
      p.save();
      p.setOpacity(opacity);
      drawLinePoints(p, m, points, line.cornerRadii ? *line.cornerRadii : kNoRadii, stroke,
                     static_cast<int>(line.lineStyle.value_or(0)), color);
      p.restore();
      if (!inOutput && i == chrome.selectedLineIndex) {
        for (const QPointF& pt : points) drawSelectionHandle(p, m.renderPoint(pt), s);
      }
    } else if (k == AnnotationKind::Brush) {
      const BrushBody& brush = *item.brush();
      p.save();
      p.setOpacity(opacity);
      // Segments take precedence over the plain point list. Each is drawn by its own call, so the
      // end of one is not joined to the start of the next.
      if (brush.segments) {
        for (const auto& segment : *brush.segments) drawBrushPoints(p, m, segment, stroke, color);
      } else {
        drawBrushPoints(p, m, brush.points ? *brush.points : kNoPoints, stroke, color);
      }
      p.restore();
    } else if (isSpotlightKind(k)) {
      // The mask is drawn once for the whole list, since one per spotlight would dim the picture
      // again and again. It takes the place and the opacity of the first spotlight in the list;
      // later ones add only their handles.
      if (!spotlights_drawn) {
        drawSpotlightMask(p, m, snapshot, items, opacity, !inOutput);
        drawSpotlightOuterBorder(p, m, snapshot, items, !inOutput);
        spotlights_drawn = true;
      }
      if (!inOutput && i == chrome.selectedFrameIndex) drawFrameChrome(p, m, item, chrome);
    } else if (k == AnnotationKind::Frame || k == AnnotationKind::Ellipse) {
      const FrameBody& frame = *item.frame();
      const QPointF start = frame.start.value_or(QPointF());
      const QPointF end = frame.end.value_or(QPointF());
      const int style = static_cast<int>(frame.frameStyle.value_or(0));
      p.save();
      p.setOpacity(opacity);
      const double rotation = rotationOf(item);
      // Rotation is stored in radians and QPainter wants degrees. The painter is moved to the
      // box's centre, turned and moved back, so the shape turns in place. Angles up to 0.0001 skip
      // this and draw upright.
      if (std::abs(rotation) > 0.0001) {
        const QPointF pivot = m.renderPoint((start + end) / 2);
        p.translate(pivot);
        p.rotate(rotation * 180 / M_PI);
        p.translate(-pivot);
      }
      if (k == AnnotationKind::Ellipse) {
        drawEllipse(p, m, start, end, stroke, style, color);
      } else {
        drawFrame(p, m, start, end, normalizedCornerRadii(frame), stroke, style, color);
      }
      p.restore();
      // Comes after restore(), so the handles are not turned or faded with the shape.
      if (!inOutput && i == chrome.selectedFrameIndex) drawFrameChrome(p, m, item, chrome);
    } else if (k == AnnotationKind::Text) {
      drawTextAnnotation(p, m, item, controls);
    } else if (k == AnnotationKind::Sticker) {
      drawStickerAnnotation(p, m, item, controls);
    } else if (k == AnnotationKind::Badge) {
      // Badges take their number from their order in the list: the third badge reached here is
      // drawn as 3, whatever other items stand between.
      drawStepBadgeAnnotation(p, m, item, badge_count + 1, controls);
      ++badge_count;
    }
  }
  // The text being edited is painted last, over all the items, and always with its controls,
  // whatever index is selected.
  if (!inOutput && chrome.editingTextAnnotation) {
    drawTextAnnotation(p, m, (*chrome.editingTextAnnotation),
                       TextControls{true, chrome.hoveredTextHandle, chrome.activeTextHandle}, true);
  }
}

}  // namespace

void drawAnnotations(const RenderTarget& target, const RenderSnapshot& snapshot, bool inOutput, RenderReport* report) {
  drawItems(target, snapshot, (snapshot.items), inOutput, report);
}

namespace {

// Draws the shape in progress, which is not in the item list yet, from the live points and the
// tool settings. The outer save() and restore() contain the opacity and pen changes of all the
// cases.
void drawLivePreview(QPainter& p, const RenderMapping& m, const RenderSnapshot& snapshot,
                     const QList<AnnotationItem>& items) {
  const ToolState& t = snapshot.tools;
  const LivePreview& live = snapshot.live;
  const QColor color = colorFromARGB(t.annotationColor);
  p.save();
  switch (t.activeTool) {
    case kToolArrow:
      p.setOpacity(t.annotationOpacity);
      // The control point is put halfway between the ends, so a new arrow starts out straight.
      drawArrow(p, m, live.annotationStartPoint, live.annotationCurrentPoint,
                (live.annotationStartPoint + live.annotationCurrentPoint) / 2, t.arrowStrokeWidth, t.arrowStyle, color);
      break;
    case kToolLine: {
      p.setOpacity(t.annotationOpacity);
      std::vector<QPointF> points = snapshot.chrome.linePoints;
      std::vector<double> radii = snapshot.chrome.lineCornerRadii;
      // The pointer's position serves as the next vertex unless it already is the last point.
      // Resizing first keeps one radius for each point: with two points and one radius, the new
      // point makes three, the radii are filled up to two, and the last zero makes three.
      if (points.empty() || points.back() != live.annotationCurrentPoint) {
        points.push_back(live.annotationCurrentPoint);
        radii.resize(points.size() - 1, 0.0);
        radii.push_back(0.0);
      }
      drawLinePoints(p, m, points, radii, t.lineStrokeWidth, t.lineStyle, color);
      break;
    }
    case kToolBrush:
      p.setOpacity(t.annotationOpacity);
      drawBrushPoints(p, m, live.currentBrushPoints, t.brushStrokeWidth, color);
      break;
    case kToolSpotlightRect:
    case kToolSpotlightEllipse: {
      // If the list holds a spotlight, drawItems has already drawn the mask and border, and a
      // second pass would darken the view twice. Only the first spotlight, still being dragged,
      // needs them here.
      bool listed = false;
      for (const AnnotationValue& item : items) listed = listed || isSpotlightKind(item.kind);
      if (!listed) {
        drawSpotlightMask(p, m, snapshot, items, t.spotlightOpacity, true);
        drawSpotlightOuterBorder(p, m, snapshot, items, true);
      }
      break;
    }
    case kToolFrame: {
      p.setOpacity(t.annotationOpacity);
      const double r = t.frameCornerRadius;
      drawFrame(p, m, live.annotationStartPoint, live.annotationCurrentPoint, {r, r, r, r}, t.frameStrokeWidth,
                t.frameStyle, color);
      break;
    }
    case kToolEllipse:
      p.setOpacity(t.annotationOpacity);
      drawEllipse(p, m, live.annotationStartPoint, live.annotationCurrentPoint, t.frameStrokeWidth, t.ellipseStyle,
                  color);
      break;
    case kToolMosaic: {
      const bool box = t.mosaicMode == 1 || t.mosaicMode == 3;
      // Builds a temporary item from the tool settings, so that the preview goes through the same
      // drawing functions as a finished mosaic.
      AnnotationValue item;
      item.kind = AnnotationKind::Mosaic;
      MosaicBody body;
      body.mosaicPattern = t.mosaicPattern;
      body.mosaicColorMask = static_cast<quint64>(t.mosaicColorMask);
      body.mosaicSeed = static_cast<quint64>(t.currentMosaicSeed);
      body.brushDiameter = t.mosaicBrushDiameter;
      // A box is stored as its two opposite corners, a smear as the whole trail of the pointer.
      if (box) {
        body.mode = QStringLiteral("rect");
        body.points = PointList{live.annotationStartPoint, live.annotationCurrentPoint};
      } else {
        body.mode = QStringLiteral("smear");
        body.points = PointList(live.currentMosaicPoints.begin(), live.currentMosaicPoints.end());
      }
      item.body = std::move(body);
      // Modes 2 and 3, the smart removals, get no mosaic preview. Mode 3 still shows the box
      // outline below; mode 2 draws nothing here.
      if (t.mosaicMode <= 1) {
        if (t.mosaicPattern < 1) {
          drawMosaicItem(p, m, item, snapshot.previews, snapshot.selectedRect);
        } else {
          // The box being dragged keeps its cells while its grid stays the same.
          drawPatternMosaicItem(p, m, item, snapshot.patternCache.get());
        }
      }
      if (box) {
        const QRectF rect = m.renderRect(rectFromPoints(live.annotationStartPoint, live.annotationCurrentPoint));
        if (rect.width() > 1 && rect.height() > 1) {
          // The outline is two device pixels wide: at a backing scale of 2 the width is 1. Qt
          // counts dashes in pen widths, so dividing by the width keeps them at 4 and 3 units: a
          // width of 2 gives the pattern 2 and 1.5.
          const double b = std::max(snapshot.backingScale, 1.0);
          const double width = 2 / b;
          QPen pen(mosaicBoxOutlineColor(snapshot.captureMode));
          pen.setWidthF(width);
          pen.setDashPattern({4 / width, 3 / width});
          p.setOpacity(1.0);
          p.setPen(pen);
          p.setBrush(Qt::NoBrush);
          // Moved inwards by half the pen width, so the stroke stays within the box; boxes of 1
          // unit or less were left out above.
          p.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        }
      }
      break;
    }
    default: break;
  }
  p.restore();
}

}  // namespace

// Paints the live view: items, then the shape in progress, then the watermark, all held inside the
// clip path. Without a clip path nothing is drawn, the readout included.
void drawAnnotationPreview(QPainter& p, QPointF offset, const RenderSnapshot& snapshot,
                           const std::optional<VectorPath>& clipPath) {
  if (!clipPath) return;
  const RenderMapping m{offset, 1.0, 1.0};
  p.save();
  // The path is moved by the offset to match the mapping, whose scale is 1. IntersectClip keeps a
  // clip the caller has already set.
  p.setClipPath(toPainterPath(clipPath->translated(-offset.x(), -offset.y()), Qt::OddEvenFill), Qt::IntersectClip);
  const QList<AnnotationItem>& items = snapshot.items;
  drawItems(RenderTarget{&p, nullptr, m}, snapshot, items, false, nullptr);
  if (snapshot.live.isAnnotating) drawLivePreview(p, m, snapshot, items);
  drawActiveWatermark(p, m, snapshot.watermark);
  p.restore();
  // Drawn after restore() so that the label may reach beyond the selection's edge.
  drawCornerRadiusReadout(p, offset, snapshot.cornerReadout);
}

// Draws into the given bitmap itself and leaves it in RGBA8888 premultiplied, whatever format it
// came in. A null bitmap is left alone and gives an empty report.
RenderReport renderAnnotationsIntoImage(QImage& bitmap, const RenderSnapshot& snapshot, QPointF offset, double scaleX,
                                        double scaleY) {
  RenderReport report;
  if (bitmap.isNull()) return report;
  // Qt paints many times faster into its native premultiplied format than into
  // RGBA8888 (which it converts span by span), so the drawing happens in the
  // native format and the result is handed back as R, G, B, A premultiplied.
  // The pixel engines are told the channel order; nothing is lost either way.
  const bool native = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
  bitmap.convertTo(native ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied);
  // Mosaics and smart removals show the captured pixels (pixelated, or with
  // holes filled from them), as the screen's previews do, whatever was drawn
  // before them: kept aside before anything is drawn.
  const QList<AnnotationItem>& items = snapshot.items;
  bool pixelMosaic = false, smartRemoval = false;
  // Finds out which copies are needed, as each costs a full image. Pattern mosaics do not count,
  // because they are painted without the captured pixels.
  for (const AnnotationValue& item : items) {
    pixelMosaic = pixelMosaic || (item.kind == AnnotationKind::Mosaic && item.mosaic()->mosaicPattern.value_or(0) < 1);
    smartRemoval = smartRemoval || item.kind == AnnotationKind::SmartRemoval;
  }
  const QImage captured = pixelMosaic ? bitmap.copy() : QImage();
  // Passed on as a writable image, unlike the mosaics' copy, which is passed as const.
  QImage removals = smartRemoval ? bitmap.copy() : QImage();
  {
    // The inner scope ends the painter before the bitmap is converted below; an image must not
    // change its format while a painter is still active on it.
    QPainter p(&bitmap);
    beginYUpPainting(p, bitmap.height());
    const RenderTarget target{&p, &bitmap, RenderMapping{offset, scaleX, scaleY}, pixelMosaic ? &captured : nullptr,
                              smartRemoval ? &removals : nullptr};
    drawItems(target, snapshot, items, true, &report);
    drawActiveWatermark(p, target.mapping, snapshot.watermark);
  }
  bitmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
  return report;
}

}  // namespace vex::annotation
