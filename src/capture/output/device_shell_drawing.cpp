/*
 * Paints the frames and composites a capture into one. applyDeviceShell sizes a canvas from
 * shellFrameGeometry and works back to front: drawShellChrome, the black screen, the fitted image
 * clipped to that screen, then drawShellOverlay, so that the notch ends up above the picture.
 * drawShellChrome picks a painter by style range: phones and tablets, desktop windows, or the
 * card. The painters share no state beyond the QPainter; they work out bezels and feature sizes
 * from the outer and screen rectangles, which must be in the same coordinate space.
 */
#include <QLinearGradient>

#include <algorithm>
#include <cmath>

#include "capture/output/device_shell.h"

namespace vex::capture {

namespace {

// Control point distance, as a fraction of the radius, at which one cubic Bézier closely follows a
// quarter circle.
constexpr double kCircleControl = 0.5522848;

QColor rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

void fillPath(QPainter& p, const QPainterPath& path, const QColor& colour) { p.fillPath(path, colour); }

// The stroke is centred on the path, so half the width falls outside it. Pen and brush are
// restored, so callers can mix strokes and fills freely.
void strokePath(QPainter& p, const QPainterPath& path, const QColor& colour, double width) {
  p.save();
  p.setPen(QPen(colour, width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

QPainterPath ellipse(const QRectF& rect) {
  QPainterPath path;
  path.addEllipse(rect);
  return path;
}

// The radius is just under half the shorter side, 1.44 for a 3.2 wide phone button, which gives
// almost semicircular ends. The last fill is a highlight over the top 35% of the button, inset by
// 0.5 on each side, so the button must be wider than 1.
void drawSideButton(QPainter& p, bool dark, const QRectF& r) {
  const double radius = 0.45 * std::min(r.width(), r.height());
  const QPainterPath body = roundedRectPath(r, radius);
  fillPath(p, body, dark ? rgb(58, 58, 64) : rgb(140, 140, 148));
  strokePath(p, body, dark ? rgb(28, 28, 32) : rgb(96, 96, 104), 0.8);
  fillPath(p, roundedRectPath(QRectF(r.x() + 0.5, r.y() + 0.4, r.width() - 1, 0.35 * r.height()),
                              std::max(radius - 0.5, 0.5)),
           rgb(255, 255, 255, dark ? 90 : 140));
}

void drawSideButtons(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  const bool phone = isPhoneShell(style), dark = isDarkShell(style);
  const double leftBezel = screen.left() - outer.left(), rightBezel = outer.right() - screen.right();
  // Too little bezel on both sides leaves no edge to attach buttons to. One wide enough side is
  // sufficient to continue.
  if (leftBezel < 2 && rightBezel < 2) return;
  const double T = phone ? 3.2 : 3.8, H = outer.height();
  // Both sides stick out of the body by 0.55 T, 1.76 for phones and 2.09 for tablets.
  // applyDeviceShell has to keep a margin around the outer rectangle for this.
  const double leftX = outer.left() - 0.55 * T, rightX = outer.right() - 0.45 * T;
  auto button = [&](double x, double y, double length) { drawSideButton(p, dark, QRectF(x, y, T, length)); };
  // These styles carry both buttons on one edge: the right one, or the left when the right bezel
  // is under 2. For a phone 800 high on the right, the first button starts 192 down and is 112
  // long; after a gap of 12 the second starts at 316 and is 48 long.
  if (style == 3 || style == 4 || style == 9 || style == 10) {
    const bool right = rightBezel >= 2;
    const double x = right ? rightX : leftX;
    const double y = outer.top() + (right ? (phone ? 0.24 : 0.3) : 0.26) * H;
    const double first = (phone ? 0.14 : 0.08) * H;
    const double gap = (right ? (phone ? 0.015 : 0.012) : 0.015) * H;
    button(x, y, first);
    button(x, y + first + gap, (phone ? 0.06 : 0.045) * H);
    return;
  }
  // The remaining styles have two buttons on the left and a longer one on the right. Positions and
  // lengths are fractions of the outer height, so they scale with the frame.
  const double y = outer.top() + (phone ? 0.22 : 0.28) * H;
  const double first = (phone ? 0.055 : 0.04) * H;
  button(leftX, y, first);
  button(leftX, y + first + (phone ? 0.012 : 0.01) * H, (phone ? 0.085 : 0.055) * H);
  button(rightX, outer.top() + (phone ? 0.3 : 0.32) * H, (phone ? 0.11 : 0.06) * H);
}

void drawTopFeature(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  const double B = screen.top() - outer.top();
  const double centreX = outer.left() + outer.width() / 2;
  if (style == 1 || style == 2) {
    // Sizes follow the screen and the top bezel up to a cap. With a screen 300 wide and a bezel of
    // 40 the pill is 102 by 16.8, and the factor 0.55 puts it 12.76 down, a little below the
    // middle of the bezel.
    const double P = std::min(0.34 * screen.width(), 120.0), O = std::min(0.42 * B, 28.0);
    const QRectF pill(centreX - P / 2, outer.top() + 0.55 * (B - O), P, O);
    fillPath(p, roundedRectPath(pill, O / 2), Qt::black);
    fillPath(p, ellipse(QRectF(pill.x() + 0.72 * P, pill.y() + 0.22 * O, 0.55 * O, 0.55 * O)), rgb(28, 36, 48));
    fillPath(p, ellipse(QRectF(pill.x() + 0.76 * P, pill.y() + 0.28 * O, 0.22 * O, 0.18 * O)),
             rgb(180, 200, 255, 140));
  } else if (style == 3 || style == 4) {
    const double O = std::min(0.48 * B, 22.0);
    const QRectF hole(centreX - O / 2, outer.top() + 0.55 * (B - O), O, O);
    fillPath(p, ellipse(hole), Qt::black);
    fillPath(p, ellipse(QRectF(hole.x() + 0.18 * O, hole.y() + 0.18 * O, 0.64 * O, 0.64 * O)), rgb(40, 48, 60));
    fillPath(p, ellipse(QRectF(hole.x() + 0.32 * O, hole.y() + 0.28 * O, 0.22 * O, 0.18 * O)),
             rgb(180, 200, 255, 150));
  } else if (style >= 7 && style <= 10) {
    const double d = style <= 8 ? 11 : 13;
    const QPointF c(centreX, outer.top() + B / 2);
    fillPath(p, ellipse(QRectF(c.x() - d / 2, c.y() - d / 2, d, d)), rgb(20, 20, 24));
    fillPath(p, ellipse(QRectF(c.x() - 1, c.y() - 1.5, 2.5, 2)), rgb(200, 210, 255, 160));
  } else {
    // Called with styles 1..12, this branch is left with the notch styles. The notch reaches into
    // the screen, so callers that paint or clear the screen afterwards have to draw the overlay
    // again.
    drawShellOverlay(p, style, outer, screen);
  }
}

void drawPhoneOrTablet(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  const bool dark = isDarkShell(style), phone = isPhoneShell(style);
  double R = (style == 1 || style == 2 || style == 5 || style == 6) ? 42
             : (style == 3 || style == 4)                            ? 36
             : (style == 9 || style == 10)                           ? 16
                                                                     : 18;
  // Keeps the corners from meeting on small frames: an outer width of 60 gives D = 29, so a radius
  // of 42 drops to 29.
  const double D = std::min(outer.width(), outer.height()) / 2 - 1;
  if (R > D && D > 1) R = D;
  R = std::max(R, 1.0);
  const QPainterPath body = roundedRectPath(outer, R);
  fillPath(p, body, dark ? rgb(36, 36, 40) : rgb(232, 232, 236));
  strokePath(p, body, dark ? rgb(72, 72, 78) : rgb(148, 148, 156), 1);

  // The gloss is clipped to roughly the top 36% of the body while its gradient runs to 38%, so it
  // has almost faded out where the clip ends and leaves no hard edge.
  p.save();
  p.setClipPath(roundedRectPath(QRectF(outer.x() + 2, outer.y() + 2, outer.width() - 4, 0.36 * outer.height()),
                                std::max(R - 2, 1.0)));
  QLinearGradient gloss(0, outer.top(), 0, outer.top() + 0.38 * outer.height());
  gloss.setColorAt(0, rgb(255, 255, 255, dark ? 70 : 110));
  gloss.setColorAt(1, rgb(255, 255, 255, 0));
  p.fillRect(outer, gloss);
  p.restore();

  // Inset and radius both shrink by 2, which keeps this inner line parallel to the body's outline
  // around the corners.
  strokePath(p, roundedRectPath(outer.adjusted(2, 2, -2, -2), std::max(R - 2, 1.0)),
             dark ? rgb(28, 28, 32) : rgb(120, 120, 128), 1);
  // The radii 12 and 8 are repeated in applyDeviceShell and shellPreviewImage; change them
  // together, or the picture and the black screen will have different corners.
  fillPath(p, roundedRectPath(screen, phone ? 12 : 8), Qt::black);
  drawSideButtons(p, style, outer, screen);
  drawTopFeature(p, style, outer, screen);
}

// Styles up to 14 get round buttons on the left and a 12 radius; 15 and 16 get line symbols on the
// right and a radius of 8.
void drawDesktopWindow(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  const bool dark = isDarkShell(style), mac = style <= 14;
  const double radius = mac ? 12 : 8;
  const QPainterPath shape = roundedRectPath(outer.adjusted(-0.25, -0.25, 0.25, 0.25), radius);
  fillPath(p, shape, mac ? (dark ? rgb(40, 40, 44) : rgb(236, 236, 236)) : (dark ? rgb(32, 32, 36) : rgb(243, 243, 243)));
  strokePath(p, roundedRectPath(outer, radius),
             mac ? (dark ? rgb(18, 18, 20) : rgb(150, 150, 154)) : (dark ? rgb(12, 12, 14) : rgb(100, 100, 105)), 1);
  const double topBezel = screen.top() - outer.top();
  // The title bar has a minimum height even when the geometry leaves less room above the screen.
  // The black screen is filled after the bar and covers whatever part of it reaches further down.
  const double Tb = std::max(topBezel, mac ? 30.0 : 32.0);
  // The bar is a plain rectangle; without the clip its top corners would show outside the rounded
  // window.
  p.save();
  p.setClipPath(shape);
  p.fillRect(QRectF(outer.x() + 1, outer.y() + 1, outer.width() - 2, Tb - 1),
             mac ? (dark ? rgb(48, 48, 52) : rgb(246, 246, 246)) : (dark ? rgb(28, 28, 32) : rgb(255, 255, 255)));
  p.restore();
  p.fillRect(screen, Qt::black);
  if (mac) {
    const QColor lights[] = {rgb(255, 95, 87), rgb(255, 189, 46), rgb(40, 200, 64)};
    for (int i = 0; i < 3; ++i) {
      // Circles start 8, 28 and 48 from the left edge and are centred in the bar: with Tb = 30
      // they begin 9 below the top.
      const QRectF circle(outer.x() + 8 + 20 * i, outer.y() + (Tb - 12) / 2, 12, 12);
      fillPath(p, ellipse(circle), lights[i]);
      strokePath(p, ellipse(circle), rgb(0, 0, 0, 60), 0.8);
      fillPath(p, ellipse(QRectF(circle.x() + 2.5, circle.y() + 2, 4, 2.5)), rgb(255, 255, 255, 120));
    }
    return;
  }
  p.save();
  p.setPen(QPen(dark ? rgb(230, 230, 230) : rgb(40, 40, 40), 1.15));
  p.setBrush(Qt::NoBrush);
  const double cy = outer.y() + Tb / 2, right = outer.right();
  // Each control has a slot 46 wide, counted from the right edge, with its symbol centred 23 into
  // the slot. With right = 400 the close slot is 354..400 and the cross is centred on 377.
  const double close = right - 46, maximise = right - 92, minimise = right - 138;
  p.drawLine(QPointF(close + 23 - 4.5, cy - 4.5), QPointF(close + 23 + 4.5, cy + 4.5));
  p.drawLine(QPointF(close + 23 - 4.5, cy + 4.5), QPointF(close + 23 + 4.5, cy - 4.5));
  p.drawRect(QRectF(maximise + 19, cy - 4, 8, 8));
  p.drawLine(QPointF(minimise + 16.1, cy), QPointF(minimise + 29.9, cy));
  p.restore();
}

// The shadow is ten equal shapes, from the most shifted (7 right, 9 down, alpha 90) to the least
// (0.7 right, 0.9 down, alpha 9). Where they overlap their alphas build up, so it is darkest close
// to the card, which is painted last on top.
void drawCard(QPainter& p, const QRectF& outer) {
  for (int k = 0; k < 10; ++k) {
    const int n = 10 - k;
    fillPath(p,
             roundedRectPath(QRectF(outer.x() + 6 + 0.7 * n, outer.y() + 8 + 0.9 * n, outer.width() - 12,
                                    outer.height() - 14),
                             22),
             rgb(0, 0, 0, 90 - 9 * k));
  }
  const QPainterPath card =
      roundedRectPath(QRectF(outer.x() + 8, outer.y() + 8, outer.width() - 16, outer.height() - 18), 22);
  fillPath(p, card, Qt::white);
  strokePath(p, card, rgb(228, 228, 232), 1);
}

}  // namespace

// Styles outside 1..17 draw nothing. The card ignores the screen rectangle.
void drawShellChrome(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (style >= 1 && style <= 12) drawPhoneOrTablet(p, style, outer, screen);
  else if (style >= 13 && style <= 16) drawDesktopWindow(p, style, outer, screen);
  else if (style == 17) drawCard(p, outer);
  p.restore();
}

void drawShellOverlay(QPainter& p, int64_t style, const QRectF& outer, const QRectF& screen) {
  if (style != 5 && style != 6 && style != 11 && style != 12) return;
  const bool phone = style <= 6;
  // The notch starts one pixel above the screen so that no seam shows at the bezel, and the 1
  // added to h makes up for it. A phone screen 300 wide gives C = 167.2 and h = 25.8, of which
  // 24.8 lies inside the screen.
  const double S = screen.width(), t = screen.top() - 1;
  double C, h, L, lensFactor, topRadius, speakerX, speakerW, speakerH;
  if (phone) {
    h = std::clamp(0.082666665 * S, 14.0, 42.0) + 1;
    C = 0.55733335 * S;
    L = std::min(0.46 * h, 10.5);
    lensFactor = 0.74;
    topRadius = std::clamp(0.26 * h, 4.0, 10.0);
    speakerX = 0.2, speakerW = 0.26 * C, speakerH = std::min(0.13 * h, 3.2);
  } else {
    // Tablets use a smaller share of the width, with limits: a screen 800 wide gives C = 124 and h
    // = 25.
    C = std::clamp(0.155 * S, 56.0, 150.0);
    h = std::clamp(0.03 * S, 12.0, 30.0) + 1;
    L = std::min(0.48 * h, 11.0);
    lensFactor = 0.7;
    topRadius = std::clamp(0.26 * h, 3.5, 9.0);
    speakerX = 0.18, speakerW = 0.3 * C, speakerH = std::min(0.14 * h, 3.0);
  }
  const double x = outer.x() + (outer.width() - C) / 2;
  // rt rounds the outward flare at the top, rb the lower corners. Together they stay below h,
  // which leaves a straight piece of side wall between the curves.
  const double rt = topRadius, rb = std::min(h / 2, 0.48 * h), k = kCircleControl;
  QPainterPath notch;
  // The outline begins rt to the left of the notch, curves in and down, runs along the bottom and
  // mirrors itself on the right; closing it draws the top edge. The flares make the notch appear
  // to grow out of the bezel.
  notch.moveTo(x - rt, t);
  notch.cubicTo(x - rt + k * rt, t, x, t + rt - k * rt, x, t + rt);
  notch.lineTo(x, t + h - rb);
  notch.cubicTo(x, t + h - rb + k * rb, x + rb - k * rb, t + h, x + rb, t + h);
  notch.lineTo(x + C - rb, t + h);
  notch.cubicTo(x + C - rb + k * rb, t + h, x + C, t + h - rb + k * rb, x + C, t + h - rb);
  notch.lineTo(x + C, t + rt);
  notch.cubicTo(x + C, t + rt - k * rt, x + C + rt - k * rt, t, x + C + rt, t);
  notch.closeSubpath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  fillPath(p, notch, Qt::black);
  const QRectF speaker(x + speakerX * C, t + 0.4 * h, speakerW, speakerH);
  if (speakerH / 2 > 0.5) fillPath(p, roundedRectPath(speaker, speakerH / 2), rgb(48, 52, 60));
  else p.fillRect(speaker, rgb(48, 52, 60));
  const QRectF lens(x + lensFactor * C - L / 2, t + 0.48 * (h - L), L, L);
  fillPath(p, ellipse(lens), rgb(28, 36, 48));
  fillPath(p, ellipse(QRectF(lens.x() + 0.28 * L, lens.y() + 0.22 * L, 0.28 * L, 0.22 * L)), rgb(180, 200, 255, 140));
  p.restore();
}

// Whenever no frame can be made, including a failed canvas allocation, the caller gets the input
// image back.
QImage applyDeviceShell(const QImage& image, int64_t style) {
  if (image.isNull() || style <= 0 || style >= kShellStyleCount) return image;
  const ShellGeometry g = shellFrameGeometry(style, image.width(), image.height());
  if (g.outerWidth <= 1 || g.outerHeight <= 1) return image;
  // Phones and tablets need the wider margin for their side buttons. The crop at the end removes 2
  // from every side, so they keep 7 and 2 extra pixels per side, while windows and the card come
  // out at exactly the outer size.
  const int mx = style <= 12 ? 9 : 2, my = style <= 12 ? 4 : 2;
  QImage canvas(g.outerWidth + 2 * mx, g.outerHeight + 2 * my, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return image;
  canvas.fill(Qt::transparent);
  const QRectF outer(mx, my, g.outerWidth, g.outerHeight);
  const QRectF screen(mx + g.screenX, my + g.screenY, g.screenWidth, g.screenHeight);
  QPainter p(&canvas);
  drawShellChrome(p, style, outer, screen);
  QPainterPath screenPath;
  if (style <= 12) screenPath = roundedRectPath(screen, style <= 6 ? 12 : 8);
  else screenPath.addRect(screen);
  // The card has no black backing, so its white surface shows in the gaps around a fitted image.
  if (style != 17) {
    p.setRenderHint(QPainter::Antialiasing, style <= 12);
    p.fillPath(screenPath, Qt::black);
  }
  // Fit keeping the aspect ratio, centred (odd gaps leave the extra pixel right/below).
  const double rw = double(g.screenWidth) / image.width(), rh = double(g.screenHeight) / image.height();
  int fittedW, fittedH;
  // The smaller ratio decides the fit. A 400 x 300 image in a 300 x 600 screen has ratios 0.75 and
  // 2, so it becomes 300 x 225 with gapY = 375: 187 above and 188 below. The min guards against
  // rounding past the screen.
  if (rw <= rh) {
    fittedW = g.screenWidth;
    fittedH = std::min<int>(int(std::lround(rw * image.height())), g.screenHeight);
  } else {
    fittedH = g.screenHeight;
    fittedW = std::min<int>(int(std::lround(rh * image.width())), g.screenWidth);
  }
  const int gapX = g.screenWidth - fittedW, gapY = g.screenHeight - fittedH;
  const int left = gapX / 2, top = gapY / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, style <= 12);
  p.setClipPath(screenPath);
  // Without smoothing, scaled pixels keep hard edges instead of being blended with their
  // neighbours.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(screen.x() + left, screen.y() + top, fittedW, fittedH), image);
  // Repaints the bars in Source mode without antialiasing, replacing what the image's edge may
  // have blended into them. A gap of 1 has left or top equal to 0, so just the trailing bar is
  // drawn. The clip still applies and keeps the screen's corners round.
  if (style != 17) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const double sx = screen.x(), sy = screen.y(), sw = g.screenWidth, sh = g.screenHeight;
    if (gapX > 1) p.fillRect(QRectF(sx, sy, left, sh), Qt::black);
    if (gapX - left > 0) p.fillRect(QRectF(sx + left + fittedW, sy, gapX - left, sh), Qt::black);
    if (gapY > 1) p.fillRect(QRectF(sx, sy, sw, top), Qt::black);
    if (gapY - top > 0) p.fillRect(QRectF(sx, sy + top + fittedH, sw, gapY - top), Qt::black);
  }
  p.restore();
  drawShellOverlay(p, style, outer, screen);
  p.end();
  return canvas.copy(2, 2, canvas.width() - 4, canvas.height() - 4);
}

}  // namespace vex::capture
