/*
 * Draws text, badge and sticker items inside a frame of their own. Each draw function saves the
 * painter, lets enterBoxFrame move the origin to the box centre and turn the axes, and gets the
 * box size back in render units. The content is drawn in a nested save with the item's opacity and
 * a flipped y axis, since text, digits and images run top-down while the frame is y up. That
 * nested state is dropped before drawControls runs, so the handles share the box's rotation but
 * not its flip or opacity.
 */
#include "annotation/render/text_item_drawing.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "annotation/model/annotation_codec.h"
#include "annotation/render/text_fonts.h"

namespace vex::annotation {

namespace {

// Box size in render units, for a frame whose origin is the box centre: x runs from -w/2 to w/2, y
// from -h/2 to h/2.
struct BoxFrame {
  double w = 0, h = 0;
};

// Translates to the render point of the centre and turns by the rotation (y up).
const BoxBody& boxOf(const AnnotationValue& item) {
  // Static, so the returned reference stays valid for an item without a box; its unset fields then
  // fall to each caller's value_or default.
  static const BoxBody none;
  const BoxBody* box = item.box();
  return box ? *box : none;
}

// Leaves the painter moved and turned, so the caller must save before the call and restore once
// the controls are drawn. A missing width or height gives a zero size.
BoxFrame enterBoxFrame(QPainter& p, const RenderMapping& m, const AnnotationValue& item) {
  const BoxBody& box = boxOf(item);
  const QPointF centre = m.renderPoint(box.center.value_or(QPointF()));
  p.translate(centre);
  const double rotation = rotationOf(item);
  // QPainter::rotate takes degrees, while the item stores radians.
  if (rotation != 0.0) p.rotate(rotation * 180.0 / M_PI);
  return {box.width.value_or(0) * m.scaleX, box.height.value_or(0) * m.scaleY};
}

// A missing or non-finite opacity counts as opaque; the test comes first because a NaN would pass
// through std::clamp unchanged. The floor keeps faint items visible: 0.1 is drawn at 0.3.
double contentOpacity(const AnnotationValue& item) {
  const auto& opacity = item.common.opacity;
  if (!opacity || !std::isfinite(*opacity)) return 1.0;
  return std::clamp(*opacity, 0.3, 1.0);
}

// Expects the origin at the handle's centre with y up. The strokes have fixed sizes that stay
// within the disc of radius 9 drawn by drawControls.
void drawHandleIcon(QPainter& p, int handle) {
  QPen pen(QColor::fromRgbF(1, 1, 1, 0.96));
  pen.setWidthF(1.4);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (handle) {
    case 2:
    case 3:
      p.drawLine(QPointF(-4.5, 0), QPointF(4.5, 0));
      p.drawLine(QPointF(0, -4.5), QPointF(0, 4.5));
      break;
    case 6: {
      p.drawLine(QPointF(-4, 4), QPointF(4, -4));
      p.drawPolyline(QPolygonF({QPointF(0, -4), QPointF(4, -4), QPointF(4, 0)}));
      break;
    }
    case 5:
      p.drawRect(QRectF(-4, -2, 6, 6));
      p.drawRect(QRectF(-1, -5, 6, 6));
      break;
    case 4:
      p.drawLine(QPointF(-3.5, -3.5), QPointF(3.5, 3.5));
      p.drawLine(QPointF(3.5, -3.5), QPointF(-3.5, 3.5));
      break;
    case 1: {
      // The arc runs from 0.25 to 5.2 radians in 24 chords, leaving a gap of about 1.33 radians.
      // It starts near (4.07, 1.04), where the arrowhead's last point (4.3, 1) meets it.
      QPainterPath arc;
      arc.moveTo(4.2 * std::cos(0.25), 4.2 * std::sin(0.25));
      for (int k = 1; k <= 24; ++k) {
        const double a = 0.25 + (5.2 - 0.25) * k / 24.0;
        arc.lineTo(4.2 * std::cos(a), 4.2 * std::sin(a));
      }
      p.drawPath(arc);
      p.drawPolyline(QPolygonF({QPointF(2.2, 4), QPointF(5, 3.6), QPointF(4.3, 1)}));
      break;
    }
    default: break;
  }
}

// Must run in the frame set by enterBoxFrame, after the content's flip is undone. Opacity is reset
// to 1 so the controls do not fade with the painter's opacity.
void drawControls(QPainter& p, const BoxFrame& box, const TextControls& controls) {
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen outline(QColor::fromRgbF(0.25, 0.68, 1.0, 0.98));
  outline.setWidthF(0.75);
  // Qt counts dash lengths in pen widths, so 3 / 0.75 = 4 widths gives dashes and gaps of 3 units.
  outline.setDashPattern({3 / 0.75, 3 / 0.75});
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(-box.w / 2, -box.h / 2, box.w, box.h));
  const double w = box.w / 2, h = box.h / 2;
  // Indexed by handle number, with entry 0 as filler. These are the places textHandleOffset gives
  // with the sign of y turned, so the two must change together: handle 1 is (-w, h) here and (-w,
  // -h) there.
  const QPointF positions[7] = {{}, {-w, h}, {0, h}, {0, -h}, {w, h}, {-w, -h}, {w, -h}};
  for (int handle : {1, 4, 2, 3, 5, 6}) {
    // The top and bottom handles appear only while hovered or active; the four corners are drawn
    // regardless.
    if ((handle == 2 || handle == 3) && handle != controls.hoveredHandle && handle != controls.activeHandle) continue;
    p.save();
    p.translate(positions[handle]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.08, 0.10, 0.14, 0.96));
    p.drawEllipse(QPointF(0, 0), 9, 9);
    drawHandleIcon(p, handle);
    p.restore();
  }
  p.restore();
}

// The stroke is centred on the path, so an outlined shape reaches half the line width beyond it: 2
// units for a width of 4.
void fillShapePath(QPainter& p, const QPainterPath& path, bool outlined, const QColor& color, double lineWidth) {
  if (outlined) {
    QPen pen(color);
    pen.setWidthF(lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, pen);
  } else {
    p.fillPath(path, color);
  }
}

// `start` must lie on the edge between the last corner and the first. It stands in as the point
// before corner 0, and closeSubpath draws the final stretch back to it.
QPainterPath roundedPolygon(const std::vector<QPointF>& corners, double radius, QPointF start) {
  // Each corner is rounded by a circular arc tangent to both edges (radius capped by the edges).
  QPainterPath path;
  path.moveTo(start);
  const size_t n = corners.size();
  for (size_t k = 0; k < n; ++k) {
    const QPointF c = corners[k];
    const QPointF prev = k == 0 ? start : corners[k - 1];
    const QPointF next = corners[(k + 1) % n];
    const QPointF a = prev - c, b = next - c;
    const double la = std::hypot(a.x(), a.y()), lb = std::hypot(b.x(), b.y());
    // A zero-length edge has no direction to divide out, so such a corner stays sharp.
    if (la <= 0 || lb <= 0 || radius <= 0) {
      path.lineTo(c);
      continue;
    }
    const QPointF ua = a / la, ub = b / lb;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    const double cos_angle = std::clamp(ua.x() * ub.x() + ua.y() * ub.y(), -1.0, 1.0);
    const double half = std::acos(cos_angle) / 2;
    // Distance from the corner to where the curve begins: at a right angle tan(45°) = 1, so it
    // equals the radius. Capping it at half of each edge keeps the curves of neighbouring corners
    // from overlapping.
    double tangent = radius / std::tan(half);
    tangent = std::min({tangent, la / 2, lb / 2});
    path.lineTo(c + ua * tangent);
    path.quadTo(c, c + ub * tangent);
  }
  path.closeSubpath();
  return path;
}

// The text's lines are the box's (textBoxLines: one paragraph per "\n",
// wrapped where the box was measured narrower than a paragraph), decided in
// the item's own units, so that every scale shows the same lines; each is
// laid out on its own, unwrapped, and the lines follow one another at the
// font's line spacing from the frame's top. A text that measures within its
// box is drawn whole (the frame's insets do not scale with the text, and a
// font's line spacing may round up at a scale). A box lower than its text (a
// stored item whose font this machine lacks) cuts what does not fit at the
// bottom. `shear` slants each line about its own baseline.
struct TextLines {
  QString text;
  QString family;
  bool bold = false, italic = false;
  // Both in the item's own units, unlike the scaled font and frame handed to drawTextLines.
  double fontSize = 18, boxWidth = 0;
  bool asMeasured = true;
};

// Expects a y-down painter. Line breaks come from the unscaled values in `text`, while `font` and
// `frame` set the size and place of what is drawn.
void drawTextLines(QPainter& p, const TextLines& text, const QFont& font, double shear, const QRectF& frame) {
  const QFontMetricsF metrics(font, p.device());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  double y = 0;
  for (const QString& paragraph : text.text.split(QLatin1Char('\n'))) {
    for (const WrappedLine& piece :
         textBoxLines(paragraph, text.family, text.bold, text.italic, text.fontSize, text.boxWidth)) {
      // Ends the whole text, as y only grows. With a spacing of 18 and a frame 40 high, lines end
      // at 18 and 36 and the third, ending at 54, is dropped; 0.01 absorbs rounding.
      if (!text.asMeasured && y + metrics.lineSpacing() > frame.height() + 0.01) return;
      const QString words = paragraph.mid(piece.start, piece.length);
      // An empty line draws nothing but still advances y below.
      if (!words.isEmpty()) {
        QTextLayout layout(words, font, p.device());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, y));
        layout.endLayout();
        if (shear == 0) {
          line.draw(&p, frame.topLeft());
        } else {
          // Moving the origin to the baseline and back keeps the baseline fixed. In y-down
          // coordinates a point 10 above it has y = -10, so a shear of 0.23 moves it 2.3 to the
          // right. The `true` combines the shear with the box frame instead of replacing it.
          const QPointF baseline = frame.topLeft() + QPointF(0, line.y() + line.ascent());
          p.save();
          p.translate(baseline);
          p.setTransform(QTransform(1, 0, -shear, 1, 0, 0), true);  // rows above the baseline lean right
          p.translate(-baseline);
          line.draw(&p, frame.topLeft());
          p.restore();
        }
      }
      y += metrics.lineSpacing();
    }
  }
}

}  // namespace

// Shapes from 4 up have no fill behind the digits, so these take the item's colour. On a filled
// badge the weighted brightness decides: pure green gives 584 and white digits, yellow gives 882
// and near-black ones.
QColor badgeNumberColor(uint32_t argb, int shape) {
  if (shape < 0 || shape > 8) shape = 2;
  if (shape >= 4) return colorFromARGB(argb);
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  if ((299 * r + 587 * g + 114 * b) / 256 <= 624) return Qt::white;
  return QColor::fromRgbF(0.09, 0.09, 0.11);
}

// Nine percent of the shorter side within limits: 24 gives 2.16, 10 is raised to 1.5 and 60 is cut
// to 4.
double badgeLineWidth(double w, double h) { return std::clamp(std::min(w, h) * 0.09, 1.5, 4.0); }

QImage stickerImageOf(const AnnotationValue& item) { return boxOf(item).stickerImage.value_or(QImage()); }

// With skipText the controls are still drawn, so a text being edited keeps its handles.
void drawTextAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item, const TextControls& controls,
                        bool skipText) {
  p.save();
  const BoxFrame box = enterBoxFrame(p, m, item);
  const BoxBody& body = boxOf(item);
  const QString text = body.text.value_or(QString());
  if (!text.isEmpty() && !skipText) {
    p.save();
    // Multiplied, so an opacity the caller has set still counts.
    p.setOpacity(p.opacity() * contentOpacity(item));
    p.scale(1, -1);  // text is laid out top-down
    const QString family = body.fontFamily.value_or(QString());
    const bool bold = body.bold.value_or(false), italic = body.italic.value_or(false);
    const double fontSize = body.fontSize.value_or(18);
    const TextAnnotationFont resolved =
        resolveTextAnnotationFont(family, bold, italic, fontSize * std::min(m.scaleX, m.scaleY));
    // The insets of 6 and 4 match the 12 and 8 that measureTextBlock adds to a text's size. They
    // are not scaled, and a tiny box still leaves a frame of 1 x 1.
    const QRectF frame(-box.w / 2 + 6, -box.h / 2 + 4, std::max(box.w - 12, 1.0), std::max(box.h - 8, 1.0));
    p.setPen(colorFromARGB(colorValue(item)));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double width = body.width.value_or(0), height = body.height.value_or(0);
    drawTextLines(p, {text, family, bold, italic, fontSize, width,
                      textFitsItsBox(text, family, bold, italic, fontSize, width, height)},
                  fontForDevice(resolved.font, p.device()), resolved.shear, frame);
    p.restore();
  }
  if (controls.show) drawControls(p, box, controls);
  p.restore();
}

void drawStepBadgeAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item, qint64 displayNumber,
                             const TextControls& controls) {
  p.save();
  const BoxFrame box = enterBoxFrame(p, m, item);
  p.save();
  p.setOpacity(p.opacity() * contentOpacity(item));
  p.setRenderHint(QPainter::Antialiasing, true);
  const uint32_t argb = colorValue(item);
  const QColor color = colorFromARGB(argb);
  // 0 to 3 are filled, 4 to 7 are the same outlines stroked, and 8 has digits alone; 5 is thus
  // shape 1 stroked. Out-of-range values become 2, as in badgeNumberColor.
  int shape = static_cast<int>(boxOf(item).badgeShape.value_or(0));
  if (shape < 0 || shape > 8) shape = 2;
  const double w = box.w, h = box.h;
  const double line_width = badgeLineWidth(w, h);
  const bool outlined = shape >= 4 && shape <= 7;
  const int base = outlined ? shape - 4 : shape;
  QPainterPath path;
  if (shape != 8) {
    switch (base) {
      case 0: path.addEllipse(QRectF(-w / 2, -h / 2, w, h)); break;
      case 1: {
        // Turned by 45 degrees, a square of this side has a diagonal equal to the shorter box
        // side: 40 gives a side of about 28.3.
        const double side = std::min(w, h) / std::sqrt(2.0);
        QPainterPath square;
        square.addRoundedRect(QRectF(-side / 2, -side / 2, side, side), side * 0.125, side * 0.125);
        QTransform turn;
        turn.rotate(45);
        path = turn.map(square);
        break;
      }
      case 2: {
        const double r = std::min(w, h) * 0.125;
        path.addRoundedRect(QRectF(-w / 2, -h / 2, w, h), r, r);
        break;
      }
      // A tag pointing to +x: its tip is at mid-height and its shoulders are a fifth of the width
      // back. The path starts halfway up the left edge, as roundedPolygon requires.
      case 3: {
        const double min_x = -w / 2, max_x = w / 2, min_y = -h / 2, max_y = h / 2;
        path = roundedPolygon({{min_x, min_y}, {max_x - 0.2 * w, min_y}, {max_x, 0}, {max_x - 0.2 * w, max_y}, {min_x, max_y}},
                              0.12 * h, QPointF(min_x, 0));
        break;
      }
    }
    fillShapePath(p, path, outlined, color, line_width);
  }
  // The number, centred by its ink bounds, upright.
  p.scale(1, -1);
  QPainterPath digits;
  // Glyph outlines take a pixel size, so the result does not depend on any device's DPI.
  QFont font = emphasizedSystemFont(12);
  // This replaces the design size of 12 given above. Qt requires a pixel size above zero, hence
  // the minimum of 1.
  font.setPixelSize(std::max(
      1, static_cast<int>(std::lround(boxOf(item).fontSize.value_or(12) * std::min(m.scaleX, m.scaleY)))));
  digits.addText(QPointF(0, 0), font, QString::number(displayNumber));
  const QRectF ink = digits.boundingRect();
  // Centres on the glyphs' outline rather than their advance and line height, which would leave
  // the digits looking off-centre.
  digits.translate(-ink.center());
  p.fillPath(digits, badgeNumberColor(argb, shape));
  p.restore();
  if (controls.show) drawControls(p, box, controls);
  p.restore();
}

void drawStickerAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item,
                           const TextControls& controls) {
  // Without an image nothing is drawn, not even the controls; returning before the first save
  // keeps the painter's state balanced.
  const QImage image = stickerImageOf(item);
  if (image.isNull()) return;
  p.save();
  const BoxFrame box = enterBoxFrame(p, m, item);
  p.save();
  p.setOpacity(p.opacity() * contentOpacity(item));
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.scale(1, -1);  // images are stored top row first
  // The image is stretched to the box, whatever its own proportions.
  p.drawImage(QRectF(-box.w / 2, -box.h / 2, box.w, box.h), image);
  p.restore();
  if (controls.show) drawControls(p, box, controls);
  p.restore();
}

}  // namespace vex::annotation
