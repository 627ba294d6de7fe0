// How the caliper draws itself: arms with their gradient, stripes, ticks and
// numbers, the unit in the corner, the guide after a snap, hover highlights
// and the magnifier. All in the view's y-down coordinates, mostly in an arm's
// own frame (x along the arm from the corner, the outer edge at y = 0).
#include "desktop_tools/caliper_view.h"

#include "app/text/localized_text.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vex::desktop_tools {

namespace {

const QColor kAccentBlue = QColor::fromRgbF(0.06f, 0.45f, 0.88f);
const QColor kEndMarkerBlue = QColor::fromRgbF(0.0f, 95 / 255.0f, 0.8f);

QColor withAlpha(QColor c, double alpha) {
  // The given alpha replaces the colour's own; it is clamped because QColor takes only values from
  // 0 to 1.
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

}  // namespace

// Runs draw with the painter's origin at the corner and x along the chosen arm. The extra quarter
// turn points the short arm's y against the long arm's direction, so the long arm's band lies at y
// from 0 to width and the short arm's from -width to 0. Save and restore keep pens, brushes and
// transform set in draw from leaking out.
void VexmoraCaliperView::withArmTransform(QPainter& p, bool longArm, const std::function<void()>& draw) {
  p.save();
  p.translate(state_.model.origin.x, state_.model.origin.y);
  p.rotate((state_.model.angle + (longArm ? 0 : M_PI / 2)) * 180 / M_PI);
  draw();
  p.restore();
}

void VexmoraCaliperView::drawArm(QPainter& p, bool longArm) {
  const CaliperModel& m = state_.model;
  const double len = longArm ? m.longLength : m.shortLength;
  const double y0 = longArm ? 0 : -m.width;
  // The long arm already paints the corner square, so the short arm starts one width in; painted
  // twice, the square would look denser than the rest below full opacity.
  const double start = longArm ? 0 : m.width;
  const double opacity = state_.opacityPercent / 100.0;
  const RgbaF base = rgbaFromArgb(state_.rulerColor);
  // Opacity applies to the body and its stripes only; ticks and numbers keep the plain foreground
  // and stay legible on a faded body.
  const QColor fill = withAlpha(colorFromRgba(blendColor(base, -0.24)), opacity);
  const QColor light = withAlpha(colorFromRgba(blendColor(base, 0.58)), opacity);
  const QColor foreground = caliperForegroundIsBlack(state_.rulerColor) ? Qt::black : Qt::white;
  withArmTransform(p, longArm, [&] {
    QLinearGradient gradient(QPointF(0, y0), QPointF(0, y0 + m.width));
    gradient.setColorAt(0, fill);
    gradient.setColorAt(0.5, light);
    gradient.setColorAt(1, fill);
    p.fillRect(QRectF(start, y0, std::max(len - start, 0.0), m.width), gradient);
    for (double y = y0 + 4; y < y0 + m.width; y += 6) {
      // The test is != 0 because the short arm's y is negative and the remainder keeps that sign:
      // at width 60, y = -56 gives -9 % 2 = -1, still dark.
      const bool dark = (static_cast<int>(y) / 6) % 2 != 0;
      p.setPen(QPen(dark ? QColor::fromRgbF(0, 0, 0, static_cast<float>(0.06 * opacity))
                         : QColor::fromRgbF(1, 1, 1, static_cast<float>(0.08 * opacity)),
                    1));
      p.drawLine(QPointF(start, y), QPointF(len, y));
    }
    const TickSpacing spacing = caliperTickSpacing(state_.unit, state_.dpi);
    const double outer = longArm ? y0 : y0 + m.width;
    const double inner = longArm ? y0 + m.width : y0;
    const double intoBand = longArm ? 1 : -1;  // from the outer edge into the band
    QPainterPath ticks;
    for (const Tick& tick : caliperArmTicks(len, m.width, spacing)) {
      ticks.moveTo(tick.x, outer);
      ticks.lineTo(tick.x, outer + intoBand * tick.length);
      if (tick.hasInner) {
        ticks.moveTo(tick.x, inner);
        ticks.lineTo(tick.x, inner - intoBand * tick.length);
      }
    }
    // The same formula as the longest tick in caliperArmTicks, so both rows of numbers clear the
    // tick ends by one point: at width 60, u is 18 and the rows begin 19 in from either edge.
    // Change the two together.
    const double u = clampValue(m.width * 0.3, 16, 26);
    const QFont font = toolFont(10);
    p.setFont(font);
    p.setPen(foreground);
    const QFontMetricsF metrics(font);
    for (const TickNumber& number : caliperArmNumbers(len, m.width, spacing, state_.unit, state_.dpi)) {
      const QString text = QString::fromStdString(number.text);
      const double w = metrics.horizontalAdvance(text), h = metrics.height();
      p.drawText(QRectF(number.x - w / 2, y0 + u + 1, w, h), Qt::AlignCenter, text);
      p.drawText(QRectF(number.x - w / 2, y0 + m.width - u - 1 - h, w, h), Qt::AlignCenter, text);
    }
    p.setPen(QPen(foreground, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ticks);
  });
}

void VexmoraCaliperView::drawJunctionUnit(QPainter& p) {
  const RulerUnitInfo& info = rulerUnitInfo(state_.unit);
  const double w = state_.model.width;
  const QColor foreground = caliperForegroundIsBlack(state_.rulerColor) ? Qt::black : Qt::white;
  struct Line {
    QString text;
    double size;
    bool bold;
    double centre;
  };
  // The unit's name in the UI language over its symbol ("像素" over "px"):
  // a Chinese user reads no English name there.
  const char* name = app::uiLanguageIsEnglish() ? info.englishName : info.chineseName;
  // The last value is the line's centre as a share of the width: at width 60 the lines centre on
  // 24 and 37.2. No number gets in their way, as caliperArmNumbers starts 30 past the square.
  const std::vector<Line> lines = {{QString::fromUtf8(name), 11, true, 0.40},
                                   {QString::fromUtf8(info.suffix), 10, true, 0.62}};
  withArmTransform(p, true, [&] {
    p.setPen(foreground);
    for (const Line& line : lines) {
      const QFont font = toolFont(line.size, false, line.bold);
      p.setFont(font);
      const double h = QFontMetricsF(font).height();
      p.drawText(QRectF(0, w * line.centre - h / 2, w, h), Qt::AlignCenter, line.text);
    }
  });
}

void VexmoraCaliperView::drawAlignmentGuide(QPainter& p) {
  if (!state_.guideVisible) return;
  // From an origin inside the view no corner is further than about 1.42 times the longer side, so
  // twice that side takes both lines past the edges at any angle.
  const double e = 2 * std::max(width(), height());
  const Vec2 o = state_.model.origin;
  QPen pen(kAccentBlue, 1.2);
  // Qt counts dash lengths in pen widths; dividing by 1.2 turns them into 5 and 4 points.
  pen.setDashPattern({5 / 1.2, 4 / 1.2});
  p.setPen(pen);
  for (const Vec2 d : {caliperLongDirection(state_.model), caliperShortDirection(state_.model)}) {
    p.drawLine(QPointF(o.x - e * d.x, o.y - e * d.y), QPointF(o.x + e * d.x, o.y + e * d.y));
  }
}

void VexmoraCaliperView::drawHoverFeedback(QPainter& p) {
  if (state_.hoverArm == CaliperArmNone) return;
  const bool longArm = state_.hoverArm == CaliperArmLong;
  const CaliperModel& m = state_.model;
  const double len = longArm ? m.longLength : m.shortLength;
  const double y0 = longArm ? 0 : -m.width;
  withArmTransform(p, longArm, [&] {
    if (state_.hoverGrip == (longArm ? CaliperGripLongRotate : CaliperGripShortRotate)) {
      const GripSpan span = rotationGripSpan(len, m.width, rotationGripLength(state_.dpi));
      // The last 6 points stay unpainted because the end grip wins there in caliperGripAtPoint. On
      // an arm too short for a rotation grip the width falls to 0.
      p.fillRect(QRectF(span.start, y0, std::max(len - 6 - span.start, 0.0), m.width), withAlpha(kAccentBlue, 0.36));
    }
    p.setPen(QPen(kAccentBlue, 1));
    p.drawLine(QPointF(state_.hoverValuePixels, y0), QPointF(state_.hoverValuePixels, y0 + m.width));
    if (state_.hoverGrip == (longArm ? CaliperGripLongEnd : CaliperGripShortEnd)) {
      p.setPen(QPen(kEndMarkerBlue, 3));
      p.drawLine(QPointF(len, y0), QPointF(len, y0 + m.width));
    }
  });
  drawMagnifier(p, longArm);
}

void VexmoraCaliperView::drawMagnifier(QPainter& p, bool longArm) {
  const CaliperModel& m = state_.model;
  const double len = longArm ? m.longLength : m.shortLength;
  const double y0 = longArm ? 0 : -m.width;
  const double pos = clampValue(state_.hoverValuePixels, 0, len);
  const Vec2 along = longArm ? caliperLongDirection(m) : caliperShortDirection(m);
  const Vec2 normal{-along.y, along.x};
  // The circle's radius is 43, so 51 leaves a gap of 8 to the outer edge. If that spot comes
  // within 4 points of the view's border, the circle moves across the arm, 8 points beyond the
  // inner edge.
  double centreY = longArm ? -51 : 51;
  const Vec2 c = m.origin + along * pos + normal * centreY;
  if (c.x - 43 < 4 || c.y - 43 < 4 || c.x + 43 > width() - 4 || c.y + 43 > height() - 4) {
    centreY = longArm ? m.width + 51 : -m.width - 51;
  }
  const RgbaF base = rgbaFromArgb(state_.rulerColor);
  const QColor foreground = caliperForegroundIsBlack(state_.rulerColor) ? Qt::black : Qt::white;
  // The direction from the magnifier towards the arm: ticks grow that way and the reading goes on
  // the other side of the baseline.
  const double s = centreY < y0 ? 1 : -1;
  withArmTransform(p, longArm, [&] {
    const QRectF circle(pos - 43, centreY - 43, 86, 86);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip);
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    gradient.setColorAt(0, colorFromRgba(blendColor(base, 0.58)));
    gradient.setColorAt(1, colorFromRgba(blendColor(base, -0.24)));
    p.fillRect(circle, gradient);
    const double baseline = centreY - 0.12 * 43 * s;
    QPainterPath ticks;
    ticks.moveTo(pos - 43, baseline);
    ticks.lineTo(pos + 43, baseline);
    const TickSpacing spacing = caliperTickSpacing(state_.unit, state_.dpi);
    const double minor = spacing.minor;
    const double v = state_.hoverValuePixels;
    // 20 points each way, enlarged 2.35 times, cover 47, just past the radius of 43, so ticks
    // reach the rim and the clip trims them. With v = 100 and minor = 10, i runs from 8 to 12 and
    // tick 10 falls at pos.
    for (long long i = static_cast<long long>(std::floor((v - 20) / minor));
         i <= static_cast<long long>(std::ceil((v + 20) / minor)); ++i) {
      const double x = pos + (static_cast<double>(i) * minor - v) * 2.35;
      const double tick = (i % 10 == 0) ? 27 : (i % 5 == 0 ? 19 : 11);
      ticks.moveTo(x, baseline);
      ticks.lineTo(x, baseline + s * tick);
    }
    p.setPen(QPen(foreground, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ticks);
    // Ends the clip before the rim is drawn, or the outer half of its 2-point line would be cut
    // off.
    p.restore();
    p.setPen(QPen(kAccentBlue, 2));
    p.drawEllipse(circle);
    p.drawLine(QPointF(pos, centreY - 31), QPointF(pos, centreY + 31));
    const QString reading = QString::fromStdString(formatRulerLength(state_.unit, v, state_.dpi));
    const QFont font = toolFont(12, false, true);
    p.setFont(font);
    p.setPen(foreground);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(reading), h = metrics.height();
    const double top = s > 0 ? centreY - 26.66 : centreY + 10.75;
    p.drawText(QRectF(pos - w / 2, top, w, h), Qt::AlignCenter, reading);
  });
}

}  // namespace vex::desktop_tools
